// web/serve.py against hostile clients, with real sockets on the loopback
// address: idle and slow connections, bursts, a link swapped while it is
// requested, hard links, undecodable paths, IPv6. Needs no browser build: it
// serves a small folder of its own.
'use strict';

const {describe, it, before, after} = require('node:test');
const assert = require('node:assert/strict');
const {spawn, spawnSync} = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');

const SERVER = path.join(__dirname, '..', 'serve.py');

// Every server started, so that none outlives the suite when a test times out.
const started = new Set();

// Starts the server; resolves with its port, process and what it wrote on stderr.
function startServer(directory, extra = []) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', [SERVER, '--directory', directory, '--port', '0', ...extra],
                         {stdio: ['ignore', 'pipe', 'pipe']});
    started.add(server);
    server.on('exit', () => started.delete(server));
    const state = {process: server, stderr: ''};
    server.stderr.on('data', (chunk) => { state.stderr += chunk; });
    let text = '';
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const found = /at http:\/\/(\[[^\]]+\]|[^:/]+):([0-9]+)\//.exec(text);
      if (found) resolve({...state, host: found[1].replace(/^\[|\]$/g, ''), port: Number(found[2]),
                          get stderrText() { return state.stderr; }});
    });
    server.on('exit', (code) => reject(new Error('server ended with ' + code + ': ' + state.stderr)));
  });
}

// SIGINT as a person would stop it; SIGKILL if it has not ended a few
// seconds later (a loaded machine), so a stop never hangs the suite.
function stopProcess(process) {
  if (process.exitCode !== null || process.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    const timer = setTimeout(() => process.kill('SIGKILL'), 5000);
    process.on('exit', () => { clearTimeout(timer); resolve(); });
    process.kill('SIGINT');
  });
}

function stopServer(server) {
  return server ? stopProcess(server.process) : Promise.resolve();
}

// One raw request; resolves with the whole reply, or 'TIMEOUT' after `ms`.
function request(server, rawPath, ms = 8000) {
  return new Promise((resolve) => {
    const socket = net.connect(server.port, server.host, () => {
      socket.write('GET ' + rawPath + ' HTTP/1.0\r\nHost: x\r\n\r\n');
    });
    let reply = '';
    const timer = setTimeout(() => { socket.destroy(); resolve('TIMEOUT'); }, ms);
    socket.on('data', (chunk) => { reply += chunk; });
    socket.on('close', () => { clearTimeout(timer); resolve(reply); });
    socket.on('error', () => {});
  });
}

// A connection that sends the start of a request and then nothing; resolves
// when the server closes it (true) or after `ms` (false).
function idleClient(server, ms) {
  return new Promise((resolve) => {
    const socket = net.connect(server.port, server.host, () => {
      socket.write('GET /index.html HTTP/1.1\r\n');
    });
    const timer = setTimeout(() => { socket.destroy(); resolve(false); }, ms);
    socket.on('close', () => { clearTimeout(timer); resolve(true); });
    socket.on('error', () => {});
    socket.on('data', () => {});
  });
}

function threadsOf(pid) {
  const status = fs.readFileSync('/proc/' + pid + '/status', 'utf8');
  return Number(/^Threads:\s+([0-9]+)/m.exec(status)[1]);
}

describe('the web server', () => {
  let temp;
  let site;
  let server;

  before(async () => {
    temp = fs.mkdtempSync(path.join(os.tmpdir(), 'kestonia-serve-'));
    site = path.join(temp, 'site');
    fs.mkdirSync(site);
    fs.writeFileSync(path.join(site, 'index.html'), 'inside');
    fs.writeFileSync(path.join(temp, 'secret.txt'), 'outside-secret');
    server = await startServer(site);
  });

  after(async () => {
    await Promise.all([...started].map(stopProcess));
    fs.rmSync(temp, {recursive: true, force: true});
  });

  it('closes idle connections and keeps serving others meanwhile', {timeout: 60000}, async () => {
    const idle = [];
    for (let i = 0; i < 200; i++) idle.push(idleClient(server, 20000));
    // Give them time to connect, then ask as a normal client would.
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.ok(threadsOf(server.process.pid) <= 80, 'threads: ' + threadsOf(server.process.pid));
    const during = await request(server, '/index.html');
    assert.match(during, /^HTTP\/1\.0 (200|503)/, 'a reply, not a hang, while idle clients wait');
    const closed = await Promise.all(idle);
    assert.equal(closed.filter((c) => !c).length, 0, 'every idle connection is closed by the server');
    assert.match(await request(server, '/index.html'), /^HTTP\/1\.0 200[^]*inside$/);
  });

  it('answers a burst of connections, each with a reply', {timeout: 60000}, async () => {
    const replies = await Promise.all(Array.from({length: 200}, () => request(server, '/index.html', 20000)));
    const statuses = replies.map((r) => (/^HTTP\/1\.0 ([0-9]+)/.exec(r) || [null, r.slice(0, 20)])[1]);
    assert.deepEqual(statuses.filter((s) => s !== '200' && s !== '503'), []);
    assert.ok(statuses.includes('200'));
    // The listening socket's backlog, as the kernel reports it.
    const ss = spawnSync('ss', ['-ltnH', 'sport = :' + server.port], {encoding: 'utf8'});
    if (ss.status === 0 && ss.stdout.trim() !== '') {
      const backlog = Number(ss.stdout.trim().split(/\s+/)[2]);
      assert.ok(backlog >= 128, 'backlog ' + backlog);
    }
  });

  it('never serves what a link swapped in while requesting leads to', {timeout: 120000}, async () => {
    const secret = path.join(temp, 'secret.txt');
    const race = path.join(site, 'race.txt');
    fs.writeFileSync(race, 'plain');
    // Swaps race.txt between a link leading out and a plain file, as fast as it can.
    const swapper = spawn('python3', ['-c', `
import os, sys
secret, race = sys.argv[1], sys.argv[2]
for i in range(2000000):
    tmp = race + '.new'
    if i % 2:
        os.symlink(secret, tmp)
    else:
        with open(tmp, 'w') as f:
            f.write('plain')
    os.replace(tmp, race)
`, secret, race], {stdio: 'ignore'});
    try {
      let served = 0;
      for (let round = 0; round < 300; round++) {
        const replies = await Promise.all(Array.from({length: 8}, () => request(server, '/race.txt')));
        for (const reply of replies) {
          assert.doesNotMatch(reply, /outside-secret/);
          if (/^HTTP\/1\.0 200/.test(reply)) served++;
        }
      }
      assert.ok(served > 0, 'the plain file is served between swaps');
    } finally {
      swapper.kill();
    }
  });

  it('refuses hard links, FIFOs and undecodable paths without a traceback', {timeout: 30000}, async () => {
    let linked = true;
    try {
      fs.linkSync(path.join(temp, 'secret.txt'), path.join(site, 'hard.txt'));
    } catch {
      linked = false;
    }
    if (linked) assert.match(await request(server, '/hard.txt'), /^HTTP\/1\.0 404/);
    if (spawnSync('mkfifo', [path.join(site, 'fifo')]).status === 0) {
      assert.match(await request(server, '/fifo'), /^HTTP\/1\.0 404/);
    }
    for (const bad of ['/%ed%a0%80', '/%ff', '/%c3']) {
      assert.match(await request(server, bad), /^HTTP\/1\.0 400/, bad);
    }
    assert.match(await request(server, '/index.html'), /^HTTP\/1\.0 200/);
    assert.doesNotMatch(server.stderrText, /Traceback|Error/);
  });

  it('listens on an IPv6 address', {timeout: 30000}, async (t) => {
    const probe = net.createServer();
    const available = await new Promise((resolve) => {
      probe.once('error', () => resolve(false));
      probe.listen(0, '::1', () => probe.close(() => resolve(true)));
    });
    if (!available) return t.skip('no IPv6 loopback here');
    const six = await startServer(site, ['--bind', '::1']);
    try {
      assert.equal(six.host, '::1');
      assert.match(await request(six, '/index.html'), /^HTTP\/1\.0 200[^]*inside$/);
    } finally {
      await stopServer(six);
    }
  });
});
