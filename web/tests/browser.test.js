// The browser build in headless Chromium, served by web/serve.py: the page
// runs the program, its canvas holds the native program's frame pixel for
// pixel, and it reports runs, keys, bad addresses and missing features.
'use strict';

const {describe, it, before, after} = require('node:test');
const assert = require('node:assert/strict');
const {spawn, spawnSync} = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');
const {PNG} = require('pngjs');

const NATIVE = process.env.KESTONIA;
const DATA = process.env.KESTONIA_DATA;
const WEB = process.env.KESTONIA_WEB;
const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';
const SERVER = path.join(__dirname, '..', 'serve.py');
const TIMEOUT = 120000;

// Starts the server on a free port; resolves with its address and process.
function startServer(extra = [], directory = WEB) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', [SERVER, '--directory', directory, '--port', '0', ...extra],
                         {stdio: ['ignore', 'pipe', 'inherit']});
    let text = '';
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const found = /at (http:\/\/[^ ]+\/)/.exec(text);
      if (found) resolve({url: found[1], process: server, line: text.split('\n')[0]});
    });
    server.on('exit', (code) => reject(new Error('server ended with ' + code + ': ' + text)));
  });
}

// Ctrl-C, as a user stops it; resolves with its exit code.
function stopServer(server) {
  if (!server) return Promise.resolve(null);
  if (server.process.exitCode !== null) return Promise.resolve(server.process.exitCode);
  return new Promise((resolve) => {
    server.process.removeAllListeners('exit');
    server.process.on('exit', (code) => resolve(code));
    server.process.kill('SIGINT');
  });
}

// A GET with the path exactly as written (no normalising of "..").
function rawGet(url, rawPath) {
  const {hostname, port} = new URL(url);
  return new Promise((resolve, reject) => {
    const socket = net.connect(Number(port), hostname, () => {
      socket.write('GET ' + rawPath + ' HTTP/1.0\r\nHost: ' + hostname + '\r\n\r\n');
    });
    let reply = '';
    socket.on('data', (chunk) => { reply += chunk; });
    socket.on('end', () => resolve(reply));
    socket.on('error', reject);
  });
}

function get(url) {
  return new Promise((resolve, reject) => {
    http.get(url, (response) => {
      response.resume();
      response.on('end', () => resolve(response));
    }).on('error', reject);
  });
}

const temp = fs.mkdtempSync(path.join(os.tmpdir(), 'kestonia-web-'));

// The native program's frame and its messages, for the same options.
function runNative(args, screenshot) {
  const full = ['--headless', '--data', DATA, ...args];
  if (screenshot) full.push('--screenshot', screenshot);
  return spawnSync(NATIVE, full, {encoding: 'utf8'});
}

function decodePng(bytes) {
  return PNG.sync.read(bytes);
}

// Pixels whose red, green or blue differ (the canvas adds an opaque alpha).
function differingPixels(a, b) {
  assert.equal(a.width, b.width);
  assert.equal(a.height, b.height);
  let count = 0;
  for (let i = 0; i < a.width * a.height; ++i) {
    if (a.data[4 * i] !== b.data[4 * i] || a.data[4 * i + 1] !== b.data[4 * i + 1] ||
        a.data[4 * i + 2] !== b.data[4 * i + 2]) {
      ++count;
    }
  }
  return count;
}

// The query string for the options, as a page address takes them.
function query(options) {
  return '?' + options.map(([name, value]) => value === undefined ? name : name + '=' + encodeURIComponent(value)).join('&');
}

// The command-line arguments for the same options.
function commandLine(options) {
  return options.flatMap(([name, value]) => value === undefined ? ['--' + name] : ['--' + name, value]);
}

describe('the page in headless Chromium', () => {
  let browser;
  let isolated;
  let plain;

  before(async () => {
    assert.ok(NATIVE && DATA && WEB, 'KESTONIA, KESTONIA_DATA and KESTONIA_WEB must be set');
    isolated = await startServer();
    plain = await startServer(['--no-isolation']);
    const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
    browser = await puppeteer.launch({executablePath: CHROMIUM, headless: true, args});
  });

  after(async () => {
    if (browser) await browser.close();
    await stopServer(isolated);
    await stopServer(plain);
    fs.rmSync(temp, {recursive: true, force: true});
  });

  async function open(server, search, prepare) {
    const page = await browser.newPage();
    page.errors = [];
    page.on('pageerror', (error) => page.errors.push(error.message));
    if (prepare) await page.evaluateOnNewDocument(prepare);
    await page.goto(server.url + 'index.html' + search);
    return page;
  }

  async function finished(page) {
    await page.waitForFunction(() => ['ended', 'failed'].includes(document.body.dataset.state),
                               {timeout: TIMEOUT});
    return page.evaluate(() => ({
      state: document.body.dataset.state,
      build: document.body.dataset.build,
      exitCode: document.body.dataset.exitCode,
      summary: document.getElementById('summary').textContent,
      summaryShown: !document.getElementById('summary').hidden,
      message: document.getElementById('message').textContent,
      note: document.getElementById('note').textContent,
      againShown: !document.getElementById('again').hidden,
    }));
  }

  // A small explorer on the fixed clock, once its loop runs.
  async function openExplorer() {
    const page = await open(isolated, '?explore&size=160x120&time-step=0.02');
    await page.waitForFunction(() => document.body.dataset.state === 'running', {timeout: TIMEOUT});
    return page;
  }

  // Long enough for several of the browser's turns, at 4 ms apart at most.
  const settle = () => new Promise((resolve) => setTimeout(resolve, 300));

  async function canvasPng(page) {
    const url = await page.evaluate(() => document.getElementById('screen').toDataURL('image/png'));
    return decodePng(Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'));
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
    {server: 'isolated', options: [['size', '640x480'], ['time-step', '0.05'], ['frames', '3']]},
    {server: 'isolated', options: [['size', '1280x720'], ['start-time', '52'], ['time-step', '0.02'], ['frames', '2'], ['threads', '4']]},
    {server: 'isolated', options: [['size', '320x240'], ['start-time', '13'], ['time-step', '0.05'], ['frames', '4'], ['trace-all']]},
    {server: 'isolated', options: [['size', '203x97'], ['start-time', '300'], ['time-step', '0.1'], ['frames', '2'], ['threads', '3']]},
    {server: 'plain', options: [['size', '640x480'], ['start-time', '29'], ['time-step', '0.05'], ['frames', '3'], ['trace-all']]},
  ];
  for (const {server, options} of frames) {
    it('shows the native frame byte for byte: ' + query(options) + ' (' + server + ')', {timeout: TIMEOUT}, async () => {
      const screenshot = path.join(temp, 'native.png');
      const native = runNative(commandLine(options), screenshot);
      assert.equal(native.status, 0, native.stderr);
      const page = await open(server === 'plain' ? plain : isolated, query(options));
      const result = await finished(page);
      assert.equal(result.state, 'ended', result.message);
      assert.equal(result.build, server === 'plain' ? 'single' : 'threads');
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

  // The page starts one worker per core; asking for more threads than that
  // gets one line saying so, instead of a hang.
  it('says so when more threads are asked for than the browser has workers', {timeout: TIMEOUT}, async () => {
    const page = await open(isolated, '?size=160x120&threads=1000&frames=3');
    const result = await finished(page);
    assert.equal(result.state, 'failed');
    assert.match(result.message, /^kestonia: cannot start 1000 threads to share the frames \(only [0-9]+ could be started: .*\); try fewer --threads$/);
    await page.close();
  });

  // A bad value gets the program's own line, and nothing is drawn.
  const badValues = [
    [['size', '12x']],
    [['size', '0x480']],
    [['frames', '0']],
    [['threads', 'many']],
    [['time-step', '-1']],
    [['start-time', '1'], ['frames', '3']],
    [['trace-all', 'maybe']],
    [['explore', '1']],
    [['stats', '0']],
    // A value that looks like an option stays a value.
    [['size', '--data']],
    [['frames', '--trace-all']],
  ];
  for (const options of badValues) {
    it('shows the program\'s message for ' + query(options), {timeout: TIMEOUT}, async () => {
      // Each value reaches the parser joined to its name, as in --size=12x.
      const native = runNative(options.map(([name, value]) => '--' + name + '=' + value));
      assert.equal(native.status, 2, 'the native program refuses it too');
      const line = native.stderr.trim();
      assert.equal(line.split('\n').length, 1);
      const page = await open(isolated, query(options));
      const result = await finished(page);
      assert.equal(result.state, 'failed');
      assert.equal(result.exitCode, '2');
      assert.equal(result.message, line);
      assert.equal(result.summaryShown, false);
      const canvas = await canvasPng(page);
      assert.ok(canvas.data.every((byte) => byte === 0), 'the canvas stays blank');
      await page.close();
    });
  }

  it('names an option the page does not take', {timeout: TIMEOUT}, async () => {
    const page = await open(isolated, '?frames=3&fullscreen');
    const result = await finished(page);
    assert.equal(result.state, 'failed');
    assert.match(result.message, /^kestonia: the page takes no option "fullscreen" \(it takes size, /);
    await page.close();
  });

  it('runs the one-thread build when served without isolation, and says so', {timeout: TIMEOUT}, async () => {
    const page = await open(plain, '?frames=3&time-step=0.05');
    const result = await finished(page);
    assert.equal(result.state, 'ended', result.message);
    assert.equal(result.build, 'single');
    assert.match(result.note, /one-thread build/);
    assert.match(result.summary, /^3 frames in /);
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
