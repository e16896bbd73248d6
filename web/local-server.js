// The project's own server (serve.py, on 127.0.0.1) on a free port, for the
// tools that drive the page in a browser: resolves with the address it
// prints and its process, which the caller ends.
'use strict';

const {spawn} = require('node:child_process');
const path = require('node:path');

function startServer(directory, extra = []) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', [path.join(__dirname, 'serve.py'), '--directory', directory, '--port', '0', ...extra],
                         {stdio: ['ignore', 'pipe', 'inherit']});
    let text = '';
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const found = /at (http:\/\/[^ ]+\/)/.exec(text);
      if (found) resolve({url: found[1], process: server});
    });
    server.on('exit', (code) => reject(new Error('server ended with ' + code)));
  });
}

module.exports = {startServer};
