// The benchmark in the page, in headless Chromium: ?benchmark runs it and
// shows the summary line the native program prints, with the same checksum
// (for a named workload, the one the program carries), its JSON behind a
// copy button, and the page's button that starts it.
'use strict';

const {describe, it, before, after} = require('node:test');
const assert = require('node:assert/strict');
const {NATIVE, DATA, WEB, TIMEOUT, startServer, stopServer, launchBrowser, runNative, open, finished} =
  require('./helpers.js');

const LINE = /^kestonia-benchmark 1: ([^ ,]+), ([0-9]+) threads?, (sse2|avx2|avx512): [0-9.]+ fps, [0-9.]+ Mrays\/s \(median of 3, 1 % low [0-9.]+ fps, cv [0-9.]+ %\), checksum ([0-9a-f]{16}) (valid|invalid|unverified)(; warning: [^;]+)*$/;

function nativeChecksum(args) {
  const run = runNative(args);
  assert.equal(run.status, 0, run.stderr);
  const found = LINE.exec(run.stdout.trim());
  assert.ok(found, run.stdout);
  return found[4];
}

describe('the benchmark in the page', () => {
  let browser;
  let server;

  before(async () => {
    assert.ok(NATIVE && DATA && WEB, 'KESTONIA, KESTONIA_DATA and KESTONIA_WEB must be set');
    server = await startServer();
    browser = await launchBrowser();
  });

  after(async () => {
    if (browser) await browser.close();
    await stopServer(server);
  });

  it('shows the line, the checksum of the native program and the JSON', {timeout: TIMEOUT}, async () => {
    const page = await open(browser, server, '?benchmark=640x480&size=64x48&threads=2');
    const result = await finished(page);
    assert.equal(result.state, 'ended', result.message);
    assert.equal(result.exitCode, '0', result.message);
    const found = LINE.exec(result.summary);
    assert.ok(found, result.summary);
    assert.deepEqual([found[1], found[2], found[3], found[5]], ['64x48-custom', '2', 'sse2', 'unverified']);
    assert.equal(found[4], nativeChecksum(['--benchmark', '640x480', '--size', '64x48', '--threads', '3']));
    assert.match(result.figures.Checksum, new RegExp('^' + found[4] + ' \\(unverified\\)$'));
    assert.equal(result.message, '');

    const shown = await page.evaluate(() => ({
      json: document.getElementById('benchmark-json').textContent,
      resultShown: !document.getElementById('benchmark-result').hidden,
      copyShown: !document.getElementById('copy-json').hidden,
      benchmarkButtonShown: !document.getElementById('run-benchmark').hidden,
    }));
    assert.ok(shown.resultShown && shown.copyShown && !shown.benchmarkButtonShown);
    const json = JSON.parse(shown.json);
    assert.equal(json.format, 'kestonia-benchmark');
    assert.equal(json.version, 1);
    assert.equal(json.workload.name, '64x48-custom');
    assert.equal(json.machine.kernel, 'browser');
    assert.equal(json.runs[0].checksum, found[4]);
    assert.equal(json.runs[0].summary, result.summary);
    assert.equal(json.runs[0].repetitions.length, 3);

    // The copy button puts exactly that JSON on the clipboard (the
    // browser's own clipboard needs a focused window, which a headless one
    // has not: its writer is watched instead).
    await page.evaluate(() => {
      Object.defineProperty(navigator, 'clipboard', {configurable: true, value: {
        writeText: (text) => {
          window.copiedText = text;
          return Promise.resolve();
        },
      }});
    });
    await page.click('#copy-json');
    await page.waitForFunction(() => document.getElementById('status').dataset.copiedJson === 'yes',
                               {timeout: 10000});
    assert.equal(await page.evaluate(() => window.copiedText), shown.json);
    await page.close();
  });

  it('draws a named workload\'s pictures exactly, as the checksum the program carries says',
     {timeout: TIMEOUT * 3}, async () => {
       const page = await open(browser, server, '?benchmark=640x480');
       await page.waitForFunction(() => ['ended', 'failed'].includes(document.body.dataset.state),
                                  {timeout: TIMEOUT * 3});
       const result = await finished(page);
       assert.equal(result.exitCode, '0', result.message + ' ' + result.summary);
       const found = LINE.exec(result.summary);
       assert.ok(found, result.summary);
       assert.equal(found[1], '640x480');
       assert.equal(found[5], 'valid', result.summary);
       await page.close();
     });

  it('starts from the page\'s button, without the settings it excludes', {timeout: TIMEOUT}, async () => {
    const page = await open(browser, server, '?size=64x48&frames=3&time-step=0.02');
    await finished(page);
    await Promise.all([page.waitForNavigation(), page.click('#run-benchmark')]);
    const search = new URLSearchParams(await page.evaluate(() => window.location.search));
    assert.ok(search.has('benchmark'));
    assert.equal(search.get('size'), '64x48');
    assert.ok(!search.has('frames') && !search.has('time-step'));
    const result = await finished(page);
    assert.equal(result.exitCode, '0', result.message);
    assert.match(result.summary, /^kestonia-benchmark 1: 64x48-custom, /);
    await page.close();
  });

  it('refuses a workload it does not have, in its own words', {timeout: TIMEOUT}, async () => {
    const page = await open(browser, server, '?benchmark=800x600');
    const result = await finished(page);
    assert.equal(result.state, 'failed');
    assert.match(result.message, /benchmark "800x600" is not allowed: it takes no value \(1920x1080\) or one of 640x480, 1920x1080 or 3840x2160/);
    await page.close();
  });
});
