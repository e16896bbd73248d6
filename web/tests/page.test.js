// The page as a visitor meets it, in headless Chromium: its text and
// controls, addresses people share (unknown names, flag spellings, bad
// values in the page's own words, a camera view), saving the picture, the
// canvas at phone width, and threads on a plain static host through the
// page's service worker, with its one-thread fallback.
'use strict';

const {describe, it, before, after} = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {
  NATIVE, DATA, WEB, TIMEOUT, temp, startServer, startStaticServer, stopServer, launchBrowser,
  launchFirefox,
  runNative, decodePng, differingPixels, query, commandLine, open, pageState, finished, running,
  settle, canvasPng,
} = require('./helpers.js');

// Messages in the page's words never speak of a command line (the value
// quoted aside).
function assertPageWords(text) {
  assert.doesNotMatch(text.replace(/"[^"]*"/, '""'), /--|kestonia:|kestonia --help|command line/, text);
}

// Waits, in bounded steps, until a file of this name is complete in the folder.
async function downloaded(folder, name) {
  const file = path.join(folder, name);
  for (let i = 0; i < 200; ++i) {
    if (fs.existsSync(file)) {
      try {
        return decodePng(fs.readFileSync(file));
      } catch (error) {
        // Still being written.
      }
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(name + ' was not downloaded into ' + folder + ' (has ' +
                  fs.readdirSync(folder).join(', ') + ')');
}

// A copy of the built page whose service worker is replaced (or left out),
// to see the page's answer when the worker cannot isolate it.
function siteWithWorker(name, worker) {
  const folder = fs.mkdtempSync(path.join(temp, name + '-'));
  for (const entry of fs.readdirSync(WEB)) {
    if (entry !== 'isolation-service-worker.js') fs.symlinkSync(path.join(WEB, entry), path.join(folder, entry));
  }
  if (worker !== null) fs.writeFileSync(path.join(folder, 'isolation-service-worker.js'), worker);
  return folder;
}

describe('the page as a place to visit', () => {
  let browser;
  let isolated;

  before(async () => {
    assert.ok(NATIVE && DATA && WEB, 'KESTONIA, KESTONIA_DATA and KESTONIA_WEB must be set');
    isolated = await startServer();
    browser = await launchBrowser();
  });

  after(async () => {
    if (browser) await browser.close();
    await stopServer(isolated);
    fs.rmSync(temp, {recursive: true, force: true});
  });

  it('explains itself and offers its controls and keys', {timeout: TIMEOUT}, async () => {
    const page = await open(browser, isolated, '?explore&size=160x120&time-step=0.02');
    await running(page);
    const text = await page.evaluate(() => ({
      heading: document.querySelector('h1').textContent,
      about: document.getElementById('about').textContent,
      controls: [...document.getElementById('controls').elements].map((e) => e.name).filter(Boolean),
      keys: document.getElementById('keys').textContent,
      buttons: [...document.querySelectorAll('#actions button:not([hidden])')].map((b) => b.textContent),
    }));
    assert.equal(text.heading, 'Kestonia I');
    for (const word of [/ray/, /adaptive sampling/, /SIMD/, /threads/]) assert.match(text.about, word);
    assert.deepEqual(text.controls, ['size', 'threads', 'view', 'trace-all', 'explore']);
    for (const word of [/forward/, /pause/, /save the picture/, /escape/]) assert.match(text.keys, word);
    assert.deepEqual(text.buttons, ['Save picture (p)', 'Fullscreen', 'Copy link to this view',
                                    'Run the benchmark']);
    // The frame rate is counted while it runs.
    await page.waitForFunction(() => [...document.querySelectorAll('#figures th')]
      .some((cell) => cell.textContent === 'Frame rate'), {timeout: TIMEOUT});
    const result = await pageState(page);
    assert.match(result.figures['Frame rate'], /^[0-9.]+ frames a second$/);
    assert.match(result.status, /explorer/);
    assert.equal(result.figures['Build'], 'threads');
    assert.match(result.figures['Threads in use'], /^[0-9]+$/);
    assert.match(result.figures['SIMD'], /WebAssembly/);
    assert.match(result.buildText, /^Threaded build: [0-9]+ workers, one per core the browser reports, because the server sends/);
    // Where the server isolates, no service worker is installed and nothing reloads.
    assert.equal(page.navigations, 1);
    assert.equal(await page.evaluate(async () => (await navigator.serviceWorker.getRegistrations()).length), 0);
    await page.keyboard.press('Escape');
    const ended = await finished(page);
    assert.equal(ended.state, 'ended', ended.message);
    assert.match(ended.figures['Frame rate'], /frames a second/);
    assert.match(ended.figures['Pixels traced'], /^[0-9.]+ % /);
    await page.close();
  });

  // By the keyboard alone: Tab leaves the picture without ending the demo,
  // and typing a setting and Enter restart it with the address rewritten.
  it('takes its settings from the keyboard and rewrites the address', {timeout: TIMEOUT}, async () => {
    const page = await open(browser, isolated, '?size=160x120&time-step=0.05&utm_source=news');
    await running(page);
    await page.focus('#control-threads');
    await page.keyboard.type('2');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Space');  // trace every pixel
    assert.equal(await page.evaluate(() => document.body.dataset.state), 'running',
                 'keys in the controls do not end the demo');
    await page.focus('#control-size');
    await page.evaluate(() => { document.getElementById('control-size').value = ''; });
    // A size it cannot take is said at the field, and nothing restarts.
    await page.keyboard.type('200y100');
    await page.keyboard.press('Enter');
    assert.match(await page.$eval('#control-size', (field) => field.validationMessage),
                 /^size "200y100" is not allowed: it takes WIDTHxHEIGHT/);
    assert.equal(await page.evaluate(() => document.body.dataset.state), 'running');
    await page.evaluate(() => { document.getElementById('control-size').value = ''; });
    await page.keyboard.type('200x100');
    await Promise.all([page.waitForNavigation(), page.keyboard.press('Enter')]);
    const address = new URL(page.url());
    assert.equal(address.search, '?time-step=0.05&utm_source=news&size=200x100&threads=2&trace-all');
    await running(page);
    assert.deepEqual(await page.evaluate(() => [document.getElementById('screen').width,
                                                 document.getElementById('screen').height]), [200, 100]);
    await page.close();
  });

  it('still renders with parameters it does not know, and says it ignored them', {timeout: TIMEOUT}, async () => {
    const page = await open(browser, isolated, '?frames=3&time-step=0.05&utm_source=news&fbclid=abc&fullscreen');
    const result = await finished(page);
    assert.equal(result.state, 'ended', result.message);
    assert.equal(result.message, '');
    assert.equal(result.note, '');
    assert.equal(result.quiet, 'Not used by this page, so ignored: "utm_source", "fbclid", "fullscreen".');
    assert.match(result.summary, /^3 frames in /);
    await page.close();
  });

  // Each spelling of a flag, seen in what the run does: the explorer's
  // summary says where its camera ended.
  const flags = [['', true], ['1', true], ['true', true], ['TRUE', true], ['0', false], ['false', false]];
  for (const [spelling, on] of flags) {
    it('reads explore' + (spelling === '' ? '' : '=' + spelling) + ' as ' + (on ? 'on' : 'off'), {timeout: TIMEOUT}, async () => {
      const flag = spelling === '' ? 'explore' : 'explore=' + spelling;
      const page = await open(browser, isolated, '?size=64x48&time-step=0.05&frames=2&' + flag);
      const result = await finished(page);
      assert.equal(result.state, 'ended', result.message);
      assert.equal(/\[camera at /.test(result.summary), on, result.summary);
      await page.close();
    });
  }

  // A bad value is named as the address spells it, with the value and what
  // is allowed, before anything is drawn.
  const badValues = [
    ['?size=12x', /^size "12x" is not allowed: it takes WIDTHxHEIGHT in pixels, each side 1 to 16384, such as 640x480\.$/],
    ['?Size=0x480', /^Size "0x480" is not allowed: it takes WIDTHxHEIGHT/],
    ['?size=64x48%00junk', /^size "64x48\\u0000junk" is not allowed/],
    ['?size=', /^size has no value in the address: it takes WIDTHxHEIGHT/],
    ['?size=--data', /^size "--data" is not allowed/],
    ['?size=' + 'x'.repeat(5000), /^size "x{37}\.\.\." is not allowed/],
    ['?frames=0', /^frames "0" is not allowed: it takes a whole number of frames from 1 to 1000000000\.$/],
    ['?frames=--trace-all', /^frames "--trace-all" is not allowed/],
    ['?threads=many', /^threads "many" is not allowed: it takes a whole number from 0/],
    ['?threads=0x10', /^threads "0x10" is not allowed/],
    ['?time-step=-1', /^time-step "-1" is not allowed: it takes seconds per frame/],
    ['?time-step=0x10', /^time-step "0x10" is not allowed/],
    ['?start-time=1&frames=3', /^start-time needs time-step too/],
    ['?trace_all=maybe', /^trace_all "maybe" is not allowed: it takes no value, or 1, true, 0 or false\.$/],
    ['?view=pictures', /^view "pictures" is not allowed: it takes picture, samples or difference\.$/],
    ['?camera=1,2,3', /^camera "1,2,3" is not allowed: it takes five numbers X,Y,Z,YAW,PITCH/],
    ['?camera=0,0,300,0,0', /^camera "0,0,300,0,0" is not allowed/],
    // Only the program can tell what fits in the page's memory; its line is
    // put in the page's words.
    ['?size=16384x16384', /^size: '16384x16384' would need [0-9.]+ GiB for its pixels and samples, more than half of the [0-9.]+ GiB the page's memory can grow to$/],
  ];
  for (const [search, expected] of badValues) {
    it('refuses ' + search.slice(0, 40) + ' in its own words', {timeout: TIMEOUT}, async () => {
      const page = await open(browser, isolated, search);
      const result = await finished(page);
      assert.equal(result.state, 'failed');
      assert.match(result.message, expected);
      assertPageWords(result.message);
      assert.equal(result.summaryShown, false);
      // The setting's field shows the value to mend.
      const given = new URLSearchParams(search).get('size');
      if (given !== null) assert.equal(await page.$eval('#control-size', (field) => field.value), given);
      const canvas = await canvasPng(page);
      assert.ok(canvas.data.every((byte) => byte === 0), 'the canvas stays blank');
      await page.close();
    });
  }

  // A link shared from a phone with fewer cores than the threads it names.
  it('runs with the workers it has when a link asks for more threads', {timeout: TIMEOUT}, async () => {
    const page = await open(browser, isolated, '?size=160x120&threads=1000&frames=3&time-step=0.05');
    const result = await finished(page);
    assert.equal(result.state, 'ended', result.message);
    const workers = Number(/([0-9]+) workers/.exec(result.buildText)[1]);
    assert.equal(result.note, 'threads 1000 asks for more threads than the ' + workers +
                 ' workers of this page (one per core the browser reports): running ' + workers + '.');
    assert.equal(result.figures['Threads in use'], String(workers));
    await page.close();
  });

  // The view a camera names is the one the native program shows there, and
  // the explorer's link to its view names the same camera.
  it('starts the explorer at ?camera= with the native --camera picture, and links to the view', {timeout: TIMEOUT}, async () => {
    const camera = '100.000,-120.500,60.000,135.000,-12.000';
    const options = [['size', '320x240'], ['time-step', '0.05'], ['frames', '3']];
    const screenshot = path.join(temp, 'camera.png');
    const native = runNative([...commandLine(options), '--explore', '--camera', camera], screenshot);
    assert.equal(native.status, 0, native.stderr);
    const page = await open(browser, isolated, query(options) + '&camera=' + camera);
    const result = await finished(page);
    assert.equal(result.state, 'ended', result.message);
    assert.equal(differingPixels(await canvasPng(page), decodePng(fs.readFileSync(screenshot))), 0);
    await page.close();

    const explorer = await open(browser, isolated, '?size=160x120&time-step=0.05&camera=' + camera);
    await running(explorer);
    await explorer.click('#copy-view');
    await explorer.waitForFunction(() => document.getElementById('view-link').value !== '', {timeout: TIMEOUT});
    const link = new URL(await explorer.$eval('#view-link', (field) => field.value));
    assert.equal(link.searchParams.get('camera'), camera);
    assert.ok(link.searchParams.has('explore'));
    assert.equal(link.searchParams.get('size'), '160x120');
    assert.equal(await explorer.evaluate(() => document.body.dataset.state), 'running');
    await explorer.close();
  });

  // p and the button save the canvas through the browser's download, in
  // the explorer (where p is a key of its own) and without ending it.
  it('saves the picture with p and the button as kestonia-NNNN.png', {timeout: TIMEOUT}, async () => {
    const folder = fs.mkdtempSync(path.join(temp, 'downloads-'));
    const session = await browser.target().createCDPSession();
    await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: folder});
    const page = await open(browser, isolated, '?explore&size=160x120&time-step=0.02');
    await running(page);
    await page.keyboard.press('Space');  // a still picture
    await settle();
    await page.keyboard.press('p');
    const first = await downloaded(folder, 'kestonia-0001.png');
    assert.equal(differingPixels(first, await canvasPng(page)), 0);
    await page.click('#save');
    const second = await downloaded(folder, 'kestonia-0002.png');
    assert.equal(differingPixels(second, await canvasPng(page)), 0);
    const result = await pageState(page);
    assert.equal(result.state, 'running');
    assert.equal(result.message, '');
    await page.keyboard.press('h');
    await settle();
    assert.ok(differingPixels(await canvasPng(page), first) > 0, 'the help is shown');
    await page.keyboard.press('Escape');
    assert.equal((await finished(page)).state, 'ended');
    await session.detach();
    await page.close();
  });

  // At phone width the picture is scaled down smoothly to fit, and its text
  // drawn larger so that it stays readable: the same pixels as the native
  // program's with that text scale.
  it('fits a phone\'s width with its text drawn larger', {timeout: TIMEOUT}, async () => {
    const options = [['size', '1280x720'], ['time-step', '0.05'], ['frames', '2']];
    const page = await browser.newPage();
    await page.setViewport({width: 390, height: 800, deviceScaleFactor: 1});
    await page.goto(isolated.url + 'index.html' + query(options));
    const result = await finished(page);
    assert.equal(result.state, 'ended', result.message);
    const layout = await page.evaluate(() => {
      const canvas = document.getElementById('screen');
      return {overflow: document.documentElement.scrollWidth, shown: canvas.getBoundingClientRect().width,
              smooth: canvas.classList.contains('smooth'), textScale: canvas.dataset.textScale,
              letter: 10 * Number(canvas.dataset.textScale) * Number(canvas.dataset.scale)};
    });
    assert.ok(layout.overflow <= 390, 'nothing wider than the phone: ' + layout.overflow);
    assert.ok(layout.shown <= 390 && layout.shown > 300, String(layout.shown));
    assert.ok(layout.smooth);
    assert.ok(layout.letter >= 8, 'a letter ' + layout.letter + ' pixels wide');
    assert.equal(layout.textScale, '3');
    const screenshot = path.join(temp, 'phone.png');
    const native = runNative([...commandLine(options), '--text-scale', '3'], screenshot);
    assert.equal(native.status, 0, native.stderr);
    assert.equal(differingPixels(await canvasPng(page), decodePng(fs.readFileSync(screenshot))), 0);
    // Without a size, a phone gets the one that fits one to one.
    await page.goto(isolated.url + 'index.html?frames=2&time-step=0.05');
    const plain = await finished(page);
    assert.equal(plain.state, 'ended', plain.message);
    assert.equal(plain.figures['Size'], '320 x 240 pixels');
    assert.deepEqual(await page.evaluate(() => {
      const canvas = document.getElementById('screen');
      return [canvas.width, canvas.dataset.scale, canvas.classList.contains('whole')];
    }), [320, '1', true]);
    await page.close();
  });

  it('shows a small picture at a whole multiple, and fullscreen from its button', {timeout: TIMEOUT}, async () => {
    const page = await open(browser, isolated, '?size=320x240&time-step=0.05');
    await running(page);
    const before = await page.evaluate(() => {
      const canvas = document.getElementById('screen');
      return {scale: Number(canvas.dataset.scale), whole: canvas.classList.contains('whole')};
    });
    assert.ok(before.whole && Number.isInteger(before.scale) && before.scale >= 2, JSON.stringify(before));
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement !== null, {timeout: TIMEOUT});
    const full = await page.evaluate(() => {
      const box = document.getElementById('screen').getBoundingClientRect();
      return {id: document.fullscreenElement.id, width: box.width, height: box.height,
              screen: [window.innerWidth, window.innerHeight]};
    });
    assert.equal(full.id, 'stage');
    assert.ok(full.width <= full.screen[0] && full.height <= full.screen[1], JSON.stringify(full));
    assert.equal(await page.evaluate(() => document.body.dataset.state), 'running');
    await page.close();
  });

  it('runs the one-thread build in a browser without threads, and says so', {timeout: TIMEOUT}, async () => {
    const page = await open(browser, isolated, '?frames=3&time-step=0.05&size=160x120',
                            () => { delete window.SharedArrayBuffer; });
    const result = await finished(page);
    assert.equal(result.state, 'ended', result.message);
    assert.equal(result.build, 'single');
    assert.equal(result.note, 'Running the one-thread build: this browser has no WebAssembly threads, ' +
                              'although the page is isolated.');
    assert.equal(page.navigations, 1);
    await page.close();
  });

  describe('on a static host without isolation headers', () => {
    const frame = [['size', '320x240'], ['start-time', '29'], ['time-step', '0.05'], ['frames', '3'], ['trace-all']];
    let screenshot;

    before(() => {
      screenshot = path.join(temp, 'static.png');
      const native = runNative(commandLine(frame), screenshot);
      assert.equal(native.status, 0, native.stderr);
    });

    // Each case in a browser context of its own, so that no service worker
    // from another carries over.
    async function visit(owner, server, search) {
      const context = await owner.createBrowserContext();
      const page = await open(context, server, search);
      const result = await finished(page);
      await settle();
      result.navigations = page.navigations;
      result.canvas = await canvasPng(page);
      result.isolated = await page.evaluate(() => window.crossOriginIsolated);
      await context.close();
      return result;
    }

    it('runs threaded after the service worker\'s one reload, with the same pixels', {timeout: TIMEOUT}, async () => {
      const server = await startStaticServer();
      try {
        const result = await visit(browser, server, query([...frame, ['threads', '2']]));
        assert.equal(result.state, 'ended', result.message);
        assert.equal(result.navigations, 2, 'one reload');
        assert.equal(result.build, 'threads');
        assert.ok(result.isolated);
        const workers = Number(/([0-9]+) workers/.exec(result.buildText)[1]);
        assert.equal(result.figures['Threads in use'], String(Math.min(2, workers)));
        assert.match(result.buildText, /the page's own service worker adds them/);
        assert.doesNotMatch(result.note, /one-thread/);
        assert.equal(differingPixels(result.canvas, decodePng(fs.readFileSync(screenshot))), 0);
      } finally {
        await stopServer(server);
      }
    });

    it('does the same in Firefox', {timeout: TIMEOUT, skip: !process.env.FIREFOX && 'Firefox is not installed'}, async () => {
      const server = await startStaticServer();
      const firefox = await launchFirefox();
      try {
        const result = await visit(firefox, server, query([...frame, ['threads', '4']]));
        assert.equal(result.state, 'ended', result.message);
        assert.equal(result.navigations, 2, 'one reload');
        assert.equal(result.build, 'threads');
        assert.ok(result.isolated);
        assert.equal(differingPixels(result.canvas, decodePng(fs.readFileSync(screenshot))), 0);
      } finally {
        await firefox.close();
        await stopServer(server);
      }
    });

    // A worker that adds nothing, and none at all: one reload at most, then
    // the one-thread build with a note that says why, and its pixels.
    const failures = [
      {name: 'a worker that does not isolate', worker: "self.addEventListener('fetch', () => {});",
       navigations: 2, note: /still not isolated/},
      {name: 'no worker to install', worker: null, navigations: 1, note: /could not be installed/},
    ];
    for (const {name, worker, navigations, note} of failures) {
      it('falls back to one thread, with its note and no loop, for ' + name, {timeout: TIMEOUT}, async () => {
        const server = await startStaticServer(siteWithWorker('site', worker));
        try {
          const result = await visit(browser, server, query([...frame, ['threads', '4']]));
          assert.equal(result.state, 'ended', result.message);
          assert.equal(result.navigations, navigations);
          assert.equal(result.build, 'single');
          assert.match(result.note, /^Running the one-thread build: /);
          assert.match(result.note, note);
          assert.match(result.note, /threads 4 asks for more threads than this build has: it runs one\./);
          assert.equal(result.figures['Threads in use'], '1');
          assert.equal(differingPixels(result.canvas, decodePng(fs.readFileSync(screenshot))), 0);
        } finally {
          await stopServer(server);
        }
      });
    }
  });
});
