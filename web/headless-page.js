// Headless Chromium for the tools that drive the page (the benchmark and the
// profile): the browser, a page for either build, and a run of the demo to
// its end.
'use strict';

const puppeteer = require('puppeteer-core');

// Wide enough that every size is shown one to one, with the program's text
// at its own size.
const viewport = {width: 2400, height: 1500};

function launchChromium() {
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  return puppeteer.launch({executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, args,
                           defaultViewport: viewport});
}

// A new page. Served without isolation headers the page would install its
// service worker and run the threaded build; without service workers it runs
// the one-thread build, which oneThreadBuild asks for.
async function newPage(browser, oneThreadBuild) {
  const page = await browser.newPage();
  if (oneThreadBuild) {
    await page.evaluateOnNewDocument(() => Object.defineProperty(navigator, 'serviceWorker', {value: undefined}));
  }
  return page;
}

// The demo at `size` on `threads` threads for `frames` frames of the fixed
// clock, from `server`, run to its end on `page`: its summary line (or its
// message, where it failed).
async function runDemo(page, server, size, threads, frames) {
  await page.goto(server.url + 'index.html?size=' + size + '&threads=' + threads + '&frames=' + frames +
                  '&time-step=0.02');
  await page.waitForFunction(() => ['ended', 'failed'].includes(document.body.dataset.state), {timeout: 600000});
  return page.evaluate(() => document.getElementById('summary').textContent ||
                             document.getElementById('message').textContent);
}

module.exports = {launchChromium, newPage, runDemo};
