// The one-thread build (with its functions' names) in headless Chromium
// under the DevTools profiler: FRAMES frames at SIZE, then each function's
// share of the samples in which it was running itself, highest first.
//   node web/profile.js WEB_BUILD [FRAMES] [SIZE]
'use strict';

const puppeteer = require('puppeteer-core');
const {startServer} = require('./local-server');

const [web, framesText = '1000', size = '640x480'] = process.argv.slice(2);
const frames = Number(framesText);
if (!web || !Number.isInteger(frames) || frames < 1 || !/^[0-9]+x[0-9]+$/.test(size)) {
  console.error('profile-web: usage: profile.js WEB_BUILD [FRAMES] [SIZE] (frames a whole number from 1 up)');
  process.exit(2);
}
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
// The rows printed.
const shown = 30;

(async () => {
  const server = await startServer(web, ['--no-isolation']);
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  const browser = await puppeteer.launch({executablePath: chromium, headless: true, args,
                                          defaultViewport: {width: 2400, height: 1500}});
  try {
    const page = await browser.newPage();
    // Without service workers the page runs the one-thread build.
    await page.evaluateOnNewDocument(() => Object.defineProperty(navigator, 'serviceWorker', {value: undefined}));
    const session = await page.target().createCDPSession();
    await session.send('Profiler.enable');
    // A sample every 100 µs.
    await session.send('Profiler.setSamplingInterval', {interval: 100});
    await session.send('Profiler.start');
    await page.goto(server.url + 'index.html?size=' + size + '&threads=1&frames=' + frames + '&time-step=0.02');
    await page.waitForFunction(() => ['ended', 'failed'].includes(document.body.dataset.state), {timeout: 600000});
    const {profile} = await session.send('Profiler.stop');
    console.log(await page.evaluate(() => document.getElementById('summary').textContent ||
                                          document.getElementById('message').textContent));
    const nodes = new Map(profile.nodes.map((node) => [node.id, node]));
    const shares = new Map();
    for (const id of profile.samples) {
      const frame = nodes.get(id).callFrame;
      const name = frame.functionName || '(' + (frame.url.split('/').pop() || 'browser') + ')';
      shares.set(name, (shares.get(name) || 0) + 1);
    }
    const total = profile.samples.length;
    for (const [name, count] of [...shares].sort((a, b) => b[1] - a[1]).slice(0, shown)) {
      console.log((100 * count / total).toFixed(1).padStart(5) + ' %  ' + name);
    }
  } finally {
    await browser.close();
    server.process.kill('SIGINT');
  }
})().catch((error) => {
  console.error('profile-web: ' + error.message);
  process.exit(1);
});
