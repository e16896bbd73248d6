// What the browser tests share: the servers, the browser, the native
// program's frames and the page's state.
'use strict';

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

// Wide enough that every size the tests render is shown one to one or
// larger, so the page draws its text at its own size, as the native
// program does.
const VIEWPORT = {width: 2400, height: 1500};

function waitForLine(child, pattern, what) {
  return new Promise((resolve, reject) => {
    let text = '';
    child.stdout.on('data', (chunk) => {
      text += chunk;
      const found = pattern.exec(text);
      if (found) resolve({found, text});
    });
    child.on('exit', (code) => reject(new Error(what + ' ended with ' + code + ': ' + text)));
  });
}

// Our own server on a free port; resolves with its address and process.
async function startServer(extra = [], directory = WEB) {
  const server = spawn('python3', [SERVER, '--directory', directory, '--port', '0', ...extra],
                       {stdio: ['ignore', 'pipe', 'inherit']});
  const {found, text} = await waitForLine(server, /at (http:\/\/[^ ]+\/)/, 'server');
  return {url: found[1], process: server, line: text.split('\n')[0]};
}

// A plain static host: Python's own server, which sends no isolation headers.
async function startStaticServer(directory = WEB) {
  const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1',
                                   '--directory', directory],
                       {stdio: ['ignore', 'pipe', 'ignore']});
  const {found} = await waitForLine(server, /port ([0-9]+)/, 'http.server');
  return {url: 'http://127.0.0.1:' + found[1] + '/', process: server};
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

function launchBrowser() {
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  return puppeteer.launch({executablePath: CHROMIUM, headless: true, args, defaultViewport: VIEWPORT});
}

function launchFirefox() {
  return puppeteer.launch({browser: 'firefox', executablePath: process.env.FIREFOX, headless: true,
                           defaultViewport: VIEWPORT});
}

// The native program's frame and its messages, for the same options.
function runNative(args, screenshot) {
  const full = ['--headless', '--data', DATA, ...args];
  if (screenshot) full.push('--screenshot', screenshot);
  return spawnSync(NATIVE, full, {encoding: 'utf8'});
}

const decodePng = (bytes) => PNG.sync.read(bytes);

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

// A page of the browser (or of a context of its own) at this address; it
// counts its main frame's navigations.
async function open(owner, server, search, prepare) {
  const page = await owner.newPage();
  page.errors = [];
  page.navigations = 0;
  page.on('pageerror', (error) => page.errors.push(error.message));
  page.on('framenavigated', (frame) => { if (frame === page.mainFrame()) page.navigations += 1; });
  if (prepare) await page.evaluateOnNewDocument(prepare);
  await page.goto(server.url + 'index.html' + search);
  return page;
}

function pageState(page) {
  return page.evaluate(() => ({
    state: document.body.dataset.state,
    build: document.body.dataset.build,
    exitCode: document.body.dataset.exitCode,
    status: document.getElementById('status').textContent,
    summary: document.getElementById('summary').textContent,
    summaryShown: !document.getElementById('summary').hidden,
    message: document.getElementById('message').textContent,
    note: document.getElementById('note').textContent,
    quiet: document.getElementById('quiet').textContent,
    buildText: document.getElementById('build').textContent,
    figures: Object.fromEntries([...document.querySelectorAll('#figures tr')]
      .map((row) => [row.cells[0].textContent, row.cells[1].textContent])),
    againShown: !document.getElementById('again').hidden,
  }));
}

async function finished(page) {
  await page.waitForFunction(() => ['ended', 'failed'].includes(document.body.dataset.state),
                             {timeout: TIMEOUT});
  return pageState(page);
}

function running(page) {
  return page.waitForFunction(() => document.body.dataset.state === 'running', {timeout: TIMEOUT});
}

// Long enough for several of the browser's turns, at 4 ms apart at most.
const settle = () => new Promise((resolve) => setTimeout(resolve, 300));

async function canvasPng(page) {
  const url = await page.evaluate(() => document.getElementById('screen').toDataURL('image/png'));
  return decodePng(Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'));
}

const temp = fs.mkdtempSync(path.join(os.tmpdir(), 'kestonia-web-'));

module.exports = {
  NATIVE, DATA, WEB, TIMEOUT, VIEWPORT, temp,
  startServer, startStaticServer, stopServer, rawGet, get, launchBrowser, launchFirefox, runNative, decodePng,
  differingPixels, query, commandLine, open, pageState, finished, running, settle, canvasPng,
};
