// Frames per second of the browser build in headless Chromium against the
// native program, side by side: each round runs every configuration once in
// both, taking turns, and each figure is the median over the rounds of the
// runs' median frame times.
//   node web/bench.js NATIVE DATA WEB_BUILD [FRAMES] [ROUNDS]
// SIZES and THREADS (comma-separated, "cores" for every core) narrow the
// table, e.g. SIZES=640x480 THREADS=1; SIMD (sse2, avx2 or avx512) holds the
// native program to that target, as a narrower processor would run it.
'use strict';

const {spawnSync} = require('node:child_process');
const os = require('node:os');
const {launchChromium, newPage, runDemo} = require('./headless-page');
const {startServer} = require('./local-server');

const [native, data, web, framesText = '300', roundsText = '3'] = process.argv.slice(2);
const frames = Number(framesText);
const rounds = Number(roundsText);
if (!native || !data || !web || !Number.isInteger(frames) || frames < 1 || !Number.isInteger(rounds) || rounds < 1) {
  console.error('bench-web: usage: bench.js NATIVE DATA WEB_BUILD [FRAMES] [ROUNDS] (whole numbers from 1 up)');
  process.exit(2);
}
const cores = os.availableParallelism ? os.availableParallelism() : os.cpus().length;
const sizes = (process.env.SIZES || '640x480,1280x720').split(',');
const threadCounts = (process.env.THREADS || '1,cores').split(',').map((t) => (t === 'cores' ? cores : Number(t)));
const simd = process.env.SIMD || '';
if (simd && !['auto', 'sse2', 'avx2', 'avx512'].includes(simd)) {
  console.error('bench-web: SIMD must be auto, sse2, avx2 or avx512, got \'' + simd + '\'');
  process.exit(2);
}
const simdArgs = simd ? ['--simd', simd] : [];
if (sizes.some((size) => !/^[0-9]+x[0-9]+$/.test(size)) ||
    threadCounts.some((count) => !Number.isInteger(count) || count < 1)) {
  console.error('bench-web: SIZES takes sizes like 640x480, THREADS whole numbers from 1 up or "cores"');
  process.exit(2);
}

function medianFrameMs(summary) {
  const found = /frame time median ([0-9.]+) ms/.exec(summary);
  if (!found) throw new Error('no frame time in: ' + summary);
  return Number(found[1]);
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

(async () => {
  const isolated = await startServer(web);
  const plain = await startServer(web, ['--no-isolation']);
  const browser = await launchChromium();
  const runs = new Map();
  const record = (key, ms) => {
    if (!runs.has(key)) runs.set(key, []);
    runs.get(key).push(ms);
  };
  async function inBrowser(server, size, threads) {
    const page = await newPage(browser, server === plain);
    const summary = await runDemo(page, server, size, threads, frames);
    await page.close();
    return medianFrameMs(summary);
  }
  for (let round = 0; round < rounds; ++round) {
    for (const size of sizes) {
      for (const threads of threadCounts) {
        const run = spawnSync(native, ['--headless', '--data', data, '--size', size, '--threads', String(threads),
                                       '--frames', String(frames), '--time-step', '0.02', ...simdArgs],
                             {encoding: 'utf8'});
        if (run.status !== 0) throw new Error('native run failed: ' + run.stderr);
        record(size + ' native ' + threads, medianFrameMs(run.stdout));
        record(size + ' threads-build ' + threads, await inBrowser(isolated, size, threads));
        if (threads === 1) record(size + ' single-build 1', await inBrowser(plain, size, 1));
      }
    }
    process.stderr.write('round ' + (round + 1) + ' of ' + rounds + ' done\n');
  }
  await browser.close();
  isolated.process.kill('SIGINT');
  plain.process.kill('SIGINT');

  console.log('size,program,threads,median_ms,fps');
  for (const [key, values] of runs) {
    const [size, program, threads] = key.split(' ');
    const ms = median(values);
    console.log([size, program, threads, ms.toFixed(2), (1000 / ms).toFixed(1)].join(','));
  }
})().catch((error) => {
  console.error('bench-web: ' + error.message);
  process.exit(1);
});
