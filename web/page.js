// The page around the program: it turns the address's query into the
// program's arguments, picks the build the browser can run, loads it with
// progress, and shows what the program prints.
'use strict';

(function () {
  // The options the page passes on, by their names on the command line.
  // Flags take no value; the others need one.
  const FLAGS = new Set(['trace-all', 'explore', 'stats']);
  const VALUED = new Set(['size', 'threads', 'time-step', 'start-time', 'frames', 'view']);

  const element = (id) => document.getElementById(id);
  const status = element('status');
  const progress = element('progress');

  function setState(state) {
    document.body.dataset.state = state;
  }

  function showMessage(text) {
    const message = element('message');
    message.textContent = message.textContent ? message.textContent + '\n' + text : text;
    message.hidden = false;
  }

  function showNote(text) {
    const note = element('note');
    note.textContent = text;
    note.hidden = false;
  }

  function offerAgain() {
    const again = element('again');
    again.hidden = false;
    again.onclick = () => window.location.reload();
  }

  function fail(text) {
    status.textContent = 'Stopped.';
    progress.hidden = true;
    showMessage(text);
    setState('failed');
  }

  // The query as the program's arguments: "?size=640x480&trace-all" gives
  // "--size=640x480 --trace-all". Each value is joined to its name, so that
  // one that looks like an option ("?size=--data") stays a value and cannot
  // pass the program an option the page does not take. A flag given a value
  // is passed on with it, so that the program's own parser names the fault,
  // as it would on the command line. Returns the arguments, or a message for
  // a name the page does not know.
  function argumentsFromQuery(query) {
    const args = [];
    for (const [name, value] of new URLSearchParams(query)) {
      if (FLAGS.has(name) && value === '') {
        args.push('--' + name);
      } else if (FLAGS.has(name) || VALUED.has(name)) {
        args.push('--' + name + '=' + value);
      } else {
        const known = [...VALUED, ...FLAGS].join(', ');
        return {error: 'kestonia: the page takes no option "' + name + '" (it takes ' + known + ')'};
      }
    }
    // The images are packed into the program at this path.
    args.push('--data', '/data');
    return {args};
  }

  // The smallest module using a 128-bit SIMD instruction.
  const SIMD_PROBE = new Uint8Array([
    0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65, 0,
    253, 15, 253, 98, 11]);

  function threadsAvailable() {
    return typeof SharedArrayBuffer === 'function' && window.crossOriginIsolated === true;
  }

  // Fetches the program's code with a progress bar.
  async function fetchWithProgress(url) {
    const response = await fetch(url);
    if (!response.ok) throw new Error('cannot load ' + url + ': ' + response.status + ' ' + response.statusText);
    const total = Number(response.headers.get('Content-Length')) || 0;
    if (!response.body || total === 0) return new Uint8Array(await response.arrayBuffer());
    const reader = response.body.getReader();
    const bytes = new Uint8Array(total);
    let received = 0;
    for (;;) {
      const {done, value} = await reader.read();
      if (done) break;
      if (received + value.length > total) throw new Error('cannot load ' + url + ': longer than announced');
      bytes.set(value, received);
      received += value.length;
      progress.value = received / total;
      status.textContent = 'Loading... ' + Math.round((100 * received) / total) + ' %';
    }
    return received === total ? bytes : bytes.slice(0, received);
  }

  function loadScript(url) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = url;
      script.onload = resolve;
      script.onerror = () => reject(new Error('cannot load ' + url));
      document.head.appendChild(script);
    });
  }

  async function start() {
    setState('loading');
    const parsed = argumentsFromQuery(window.location.search);
    if (parsed.error) {
      fail(parsed.error);
      return;
    }
    if (typeof WebAssembly !== 'object') {
      fail('This browser cannot run WebAssembly, which Kestonia I is made of.');
      return;
    }
    if (!WebAssembly.validate(SIMD_PROBE)) {
      fail('This browser cannot run WebAssembly SIMD (128-bit vector instructions), which ' +
           'Kestonia I needs. A current Chrome, Firefox or Safari can.');
      return;
    }
    const threads = threadsAvailable();
    const folder = threads ? 'threads/' : 'single/';
    document.body.dataset.build = threads ? 'threads' : 'single';
    if (!threads) {
      showNote('WebAssembly threads are not available here (the browser lacks them, or the page ' +
               'is served without cross-origin isolation): running the one-thread build.');
    }

    let wasmBinary;
    try {
      wasmBinary = await fetchWithProgress(folder + 'kestonia.wasm');
      status.textContent = 'Starting...';
      await loadScript(folder + 'kestonia.js');
    } catch (error) {
      fail(String(error.message || error));
      return;
    }

    const output = [];
    let stopped = false;
    // The program takes a flag with no value or with its own ("=true"), and
    // refuses any other value before it runs.
    const explore = parsed.args.some((arg) => arg === '--explore' || arg.startsWith('--explore='));
    const stop = (text) => {
      if (stopped) return;
      stopped = true;
      fail(text);
      offerAgain();
    };
    const settings = {
      wasmBinary,
      noInitialRun: true,
      print: (line) => {
        output.push(line);
        console.log(line);
      },
      printErr: (line) => {
        showMessage(line);
        console.warn(line);
      },
      locateFile: (path) => folder + path,
      // The worker threads load the same script.
      mainScriptUrlOrBlob: new URL(folder + 'kestonia.js', window.location.href).href,
      onAbort: (what) => stop('kestonia: the program stopped: ' + what),
    };
    let program;
    try {
      program = await window.createKestonia(settings);
    } catch (error) {
      stop('kestonia: the program cannot start: ' + String((error && error.message) || error));
      return;
    }
    status.textContent = explore ? 'Running.' : 'Running. Any key ends it.';
    progress.hidden = true;
    setState('running');
    element('screen').focus();

    let code;
    try {
      code = await program.ccall('main', 'number', ['number', 'number'],
                                 argumentVector(program, ['kestonia', ...parsed.args]), {async: true});
    } catch (error) {
      stop('kestonia: the program stopped: ' + String((error && error.message) || error));
      return;
    }
    if (stopped) return;
    document.body.dataset.exitCode = String(code);
    if (code === 0) {
      status.textContent = 'Ended.';
      const summary = element('summary');
      summary.textContent = output.length ? output[output.length - 1] : '';
      summary.hidden = false;
      setState('ended');
    } else {
      status.textContent = 'Stopped.';
      setState('failed');
    }
    offerAgain();
  }

  // argc and argv in the program's memory; they live as long as the program.
  function argumentVector(program, args) {
    const argv = program._malloc(4 * (args.length + 1));
    const words = new Uint32Array(args.length + 1);
    args.forEach((arg, i) => {
      const size = program.lengthBytesUTF8(arg) + 1;
      const text = program._malloc(size);
      program.stringToUTF8(arg, text, size);
      words[i] = text;
    });
    words[args.length] = 0;
    program.HEAPU32.set(words, argv / 4);
    return [args.length, argv];
  }

  start();
})();
