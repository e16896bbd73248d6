// The one-thread build (with its functions' names) in headless Chromium
// under the DevTools profiler: FRAMES frames at SIZE, then each function's
// share of the samples in which it was running itself, highest first.
//   node web/profile.js WEB_BUILD [FRAMES] [SIZE]
'use strict';

const {launchChromium, newPage, runDemo} = require('./headless-page');
const {startServer} = require('./local-server');

const [web, framesText = '1000', size = '640x480'] = process.argv.slice(2);
const frames = Number(framesText);
if (!web || !Number.isInteger(frames) || frames < 1 || !/^[0-9]+x[0-9]+$/.test(size)) {
  console.error('profile-web: usage: profile.js WEB_BUILD [FRAMES] [SIZE] (frames a whole number from 1 up)');
  process.exit(2);
}
// The rows printed.
const shown = 30;

(async () => {
  const server = await startServer(web, ['--no-isolation']);
  const browser = await launchChromium();
  try {
    const page = await newPage(browser, true);
    const session = await page.target().createCDPSession();
    await session.send('Profiler.enable');
    // A sample every 100 µs.
    await session.send('Profiler.setSamplingInterval', {interval: 100});
    await session.send('Profiler.start');
    const summary = await runDemo(page, server, size, 1, frames);
    const {profile} = await session.send('Profiler.stop');
    console.log(summary);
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
