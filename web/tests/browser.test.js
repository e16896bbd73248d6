// The browser build in headless Chromium, served by web/serve.py: the page
// runs the program, its canvas holds the native program's frame pixel for
// pixel, keys and the mouse reach it, and the server keeps to its folder.
// The page's own features are in page.test.js.
'use strict';

const {describe, it, before, after} = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {
  NATIVE, DATA, WEB, TIMEOUT, temp, startServer, stopServer, rawGet, get, launchBrowser,
  runNative, decodePng, differingPixels, query, commandLine, open: openIn, finished, settle,
  canvasPng,
} = require('./helpers.js');

describe('the page in headless Chromium', () => {
  let browser;
  let isolated;
  let plain;

  before(async () => {
    assert.ok(NATIVE && DATA && WEB, 'KESTONIA, KESTONIA_DATA and KESTONIA_WEB must be set');
    isolated = await startServer();
    plain = await startServer(['--no-isolation']);
    browser = await launchBrowser();
  });

  after(async () => {
    if (browser) await browser.close();
    await stopServer(isolated);
    await stopServer(plain);
    fs.rmSync(temp, {recursive: true, force: true});
  });

  const open = (server, search, prepare) => openIn(browser, server, search, prepare);

  // A small explorer on the fixed clock, once its loop runs.
  async function openExplorer() {
    const page = await open(isolated, '?explore&size=160x120&time-step=0.02');
    await page.waitForFunction(() => document.body.dataset.state === 'running', {timeout: TIMEOUT});
    return page;
  }

  it('renders the frames asked for with threads and shows the summary line', {timeout: TIMEOUT}, async () => {
    const page = await open(isolated, '?frames=7&time-step=0.05');
    const result = await finished(page);
    assert.equal(result.state, 'ended', result.message);
    assert.equal(result.build, 'threads');
    assert.equal(result.exitCode, '0');
    assert.ok(result.summaryShown);
    assert.match(result.summary, /^7 frames in [0-9.]+ s: [0-9.]+ fps \(frame time median/);
    // The renderer's threads end with the run, and nothing is said of them.
    assert.equal(result.message, '');
    assert.ok(result.againShown, 'a button to run again');
    await Promise.all([page.waitForNavigation(), page.click('#again')]);
    const again = await finished(page);
    assert.equal(again.state, 'ended', again.message);
    assert.match(again.summary, /^7 frames in /);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  // Several times and sizes, adaptive and tracing every pixel, in both builds
  // and with several threads.
  const frames = [
    {options: [['size', '640x480'], ['time-step', '0.05'], ['frames', '3']]},
    {options: [['size', '1280x720'], ['start-time', '52'], ['time-step', '0.02'], ['frames', '2'], ['threads', '4']]},
    {options: [['size', '320x240'], ['start-time', '13'], ['time-step', '0.05'], ['frames', '4'], ['trace-all']]},
    {options: [['size', '203x97'], ['start-time', '300'], ['time-step', '0.1'], ['frames', '2'], ['threads', '3']]},
  ];
  for (const {options} of frames) {
    it('shows the native frame byte for byte: ' + query(options), {timeout: TIMEOUT}, async () => {
      const screenshot = path.join(temp, 'native.png');
      const native = runNative(commandLine(options), screenshot);
      assert.equal(native.status, 0, native.stderr);
      const page = await open(isolated, query(options));
      const result = await finished(page);
      assert.equal(result.state, 'ended', result.message);
      assert.equal(result.build, 'threads');
      const web = await canvasPng(page);
      assert.equal(differingPixels(web, decodePng(fs.readFileSync(screenshot))), 0);
      await page.close();
    });
  }

  it('ends a run on a key press', {timeout: TIMEOUT}, async () => {
    const page = await open(isolated, '?size=320x240&time-step=0.05');
    await page.waitForFunction(() => document.body.dataset.state === 'running', {timeout: TIMEOUT});
    // Some frames first, so that the key comes while the loop runs.
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.equal(await page.evaluate(() => document.body.dataset.state), 'running');
    await page.keyboard.press('q');
    const result = await finished(page);
    assert.equal(result.state, 'ended', result.message);
    assert.match(result.summary, /^[0-9]+ frames in /);
    assert.ok(Number(result.summary.split(' ')[0]) >= 2);
    await page.close();
  });

  // The explorer's keys and mouse reach the program: a paused scene shows
  // the same frame until a held key or a drag moves the camera, and only the
  // explorer's own keys end it.
  it('flies the explorer by keys and mouse', {timeout: TIMEOUT}, async () => {
    const page = await openExplorer();
    await page.keyboard.press('Space');
    // A paused picture is refined for 16 frames, then stays as it is.
    for (let i = 0; i < 4; ++i) await settle();
    const paused = await canvasPng(page);
    await settle();
    assert.equal(differingPixels(await canvasPng(page), paused), 0, 'a paused scene is still');
    await page.keyboard.press('KeyX');
    await page.keyboard.down('KeyW');
    await settle();
    await page.keyboard.up('KeyW');
    await settle();
    const flown = await canvasPng(page);
    assert.ok(differingPixels(flown, paused) > 0, 'holding w moved the camera');
    const box = await (await page.$('#screen')).boundingBox();
    await page.mouse.move(box.x + 80, box.y + 60);
    await page.mouse.down();
    await page.mouse.move(box.x + 120, box.y + 60, {steps: 5});
    await page.mouse.up();
    await settle();
    assert.ok(differingPixels(await canvasPng(page), flown) > 0, 'a drag turned the camera');
    assert.equal(await page.evaluate(() => document.body.dataset.state), 'running',
                 'a key of its own does not end the explorer');
    await page.keyboard.press('Escape');
    const result = await finished(page);
    assert.equal(result.state, 'ended', result.message);
    assert.equal(result.exitCode, '0');
    await page.close();
  });

  // A page that loses the focus hears no key-up, so the keys held then are
  // let go: the camera stops, as it does when the desktop window loses it.
  it('lets go of the keys held when the page loses the focus', {timeout: TIMEOUT}, async () => {
    const page = await openExplorer();
    await page.keyboard.press('Space');
    // A paused picture is refined for 16 frames, then stays as it is.
    for (let i = 0; i < 4; ++i) await settle();
    const paused = await canvasPng(page);
    await page.keyboard.down('KeyW');
    await settle();
    assert.ok(differingPixels(await canvasPng(page), paused) > 0, 'holding w moves the camera');
    await page.evaluate(() => window.dispatchEvent(new Event('blur')));
    await settle();
    const first = await canvasPng(page);
    await settle();
    assert.equal(differingPixels(await canvasPng(page), first), 0, 'the camera stopped');
    await page.keyboard.press('Escape');
    const result = await finished(page);
    assert.equal(result.state, 'ended', result.message);
    assert.equal(result.exitCode, '0');
    await page.keyboard.up('KeyW');
    await page.close();
  });

  // On an AZERTY keyboard the key marked Q is where QWERTY has A: it quits,
  // and the key marked A, at QWERTY's Q, moves the camera instead.
  it('names the letter keys by the layout', {timeout: TIMEOUT}, async () => {
    const page = await openExplorer();
    const session = await page.target().createCDPSession();
    const press = async (key, code, keyCode) => {
      for (const type of ['keyDown', 'keyUp']) {
        await session.send('Input.dispatchKeyEvent',
                           {type, key, code, text: type === 'keyDown' ? key : undefined,
                            windowsVirtualKeyCode: keyCode});
      }
    };
    await press('a', 'KeyQ', 65);
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal(await page.evaluate(() => document.body.dataset.state), 'running',
                 'the key marked A does not quit');
    await press('q', 'KeyA', 81);
    const result = await finished(page);
    assert.equal(result.state, 'ended', result.message);
    assert.equal(result.exitCode, '0');
    await session.detach();
    await page.close();
  });

  it('says so when the browser has no WebAssembly SIMD', {timeout: TIMEOUT}, async () => {
    const page = await open(isolated, '?frames=3', () => {
      const validate = WebAssembly.validate;
      // The page's probe is the only module this small.
      WebAssembly.validate = (bytes) => bytes.length > 64 && validate(bytes);
    });
    const result = await finished(page);
    assert.equal(result.state, 'failed');
    assert.match(result.message, /cannot run WebAssembly SIMD/);
    await page.close();
  });

  it('serves with the isolation headers on the loopback address only', async () => {
    assert.match(isolated.url, /^http:\/\/127\.0\.0\.1:[0-9]+\/$/);
    const response = await get(isolated.url + 'threads/kestonia.wasm');
    assert.equal(response.statusCode, 200);
    assert.equal(response.headers['content-type'], 'application/wasm');
    assert.equal(response.headers['cross-origin-opener-policy'], 'same-origin');
    assert.equal(response.headers['cross-origin-embedder-policy'], 'require-corp');
    const bare = await get(plain.url + 'index.html');
    assert.equal(bare.headers['cross-origin-embedder-policy'], undefined);
  });

  it('serves nothing outside its folder', async () => {
    // A file beside the served folder, and a link inside it that leads out.
    const folder = fs.mkdtempSync(path.join(temp, 'site-'));
    const served = path.join(folder, 'served');
    fs.mkdirSync(served);
    fs.writeFileSync(path.join(served, 'index.html'), 'inside');
    fs.writeFileSync(path.join(folder, 'secret.txt'), 'outside');
    fs.symlinkSync(path.join(folder, 'secret.txt'), path.join(served, 'link.txt'));
    const server = await startServer([], served);
    try {
      assert.match(await rawGet(server.url, '/index.html'), /^HTTP\/1\.0 200[^]*inside$/);
      for (const climb of ['/../secret.txt', '/a/../../secret.txt', '/%2e%2e/secret.txt',
                           '/..%2fsecret.txt', '/link.txt', '//../secret.txt']) {
        const reply = await rawGet(server.url, climb);
        assert.match(reply, /^HTTP\/1\.0 404/, climb);
        assert.doesNotMatch(reply, /outside/, climb);
      }
    } finally {
      assert.equal(await stopServer(server), 0, 'Ctrl-C stops the server cleanly');
    }
  });
});
