// The page around the program: it reads the address's settings in its own
// words, offers them as controls, picks the build the browser can run (with
// the isolation service worker where the server sends no isolation headers),
// loads it with progress, fits the canvas to the room there is, and shows
// what the program reports.
'use strict';

(function () {
  const element = (id) => document.getElementById(id);
  const canvas = element('screen');
  const status = element('status');
  const progress = element('progress');

  const MAX_SIDE = 16384;
  const MAX_THREADS = 1024;
  const MAX_FRAMES = 1000000000;
  const VIEWS = ['picture', 'samples', 'difference'];
  // The benchmark's named workloads, and the one it runs when none is named.
  const WORKLOADS = ['640x480', '1920x1080', '3840x2160'];
  const DEFAULT_WORKLOAD = '1920x1080';
  const SERVICE_WORKER = 'isolation-service-worker.js';
  // Set while the page reloads once to come back under its service worker.
  const RELOAD_GUARD = 'kestonia-isolation-reload';

  // A number as a person writes one: decimal, with an optional exponent.
  const DECIMAL = /^[-+]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][-+]?[0-9]+)?$/;
  const WHOLE = /^[0-9]+$/;

  function decimal(text, lowest, highest) {
    if (!DECIMAL.test(text)) return null;
    const value = Number(text);
    return Number.isFinite(value) && value >= lowest && value <= highest ? value : null;
  }

  function whole(text, lowest, highest) {
    if (!WHOLE.test(text)) return null;
    const value = Number(text);
    return value >= lowest && value <= highest ? value : null;
  }

  // What the address can say, by name. `read` gives the value the program
  // takes, or null when the text is not allowed; `allowed` says what is, in
  // the words of the page. A flag reads as true or false.
  const PARAMETERS = [
    {name: 'size', allowed: 'WIDTHxHEIGHT in pixels, each side 1 to ' + MAX_SIDE + ', such as 640x480',
     read: (text) => {
       const parts = /^([0-9]+)[xX]([0-9]+)$/.exec(text);
       if (!parts) return null;
       const width = whole(parts[1], 1, MAX_SIDE);
       const height = whole(parts[2], 1, MAX_SIDE);
       return width && height ? width + 'x' + height : null;
     }},
    {name: 'threads', allowed: 'a whole number from 0 (one per core) to ' + MAX_THREADS,
     read: (text) => whole(text, 0, MAX_THREADS)},
    {name: 'trace-all', flag: true},
    {name: 'view', allowed: VIEWS.join(', ').replace(/, ([a-z]+)$/, ' or $1'),
     read: (text) => VIEWS.includes(text.toLowerCase()) ? text.toLowerCase() : null},
    {name: 'explore', flag: true},
    {name: 'camera', allowed: 'five numbers X,Y,Z,YAW,PITCH: X and Y -248 to 248 and Z 8 to 248 ' +
                              '(inside the room), YAW and PITCH in degrees, PITCH -85 to 85, such ' +
                              'as 0,-150,40,90,-10 (the explorer\'s c gives them)',
     read: (text) => {
       const numbers = text.split(',').map((part) => decimal(part, -1e6, 1e6));
       if (numbers.length !== 5 || numbers.includes(null)) return null;
       const [x, y, z, , pitch] = numbers;
       const inside = Math.abs(x) <= 248 && Math.abs(y) <= 248 && z >= 8 && z <= 248;
       return inside && Math.abs(pitch) <= 85 ? text : null;
     }},
    {name: 'time-step', allowed: 'seconds per frame of a fixed clock, 0 to 1e20, such as 0.02',
     read: (text) => decimal(text, 0, 1e20)},
    {name: 'start-time', allowed: 'the fixed clock\'s first reading in seconds, -1e9 to 1e9',
     read: (text) => decimal(text, -1e9, 1e9)},
    {name: 'frames', allowed: 'a whole number of frames from 1 to ' + MAX_FRAMES,
     read: (text) => whole(text, 1, MAX_FRAMES)},
    {name: 'stats', flag: true},
    // No value: the default workload, as on the command line.
    {name: 'benchmark', allowed: 'no value (' + DEFAULT_WORKLOAD + ') or one of ' +
                                 WORKLOADS.join(', ').replace(/, ([0-9x]+)$/, ' or $1'),
     read: (text) => text === '' || WORKLOADS.includes(text.toLowerCase()) ? text.toLowerCase() : null},
  ];
  const BY_NAME = new Map(PARAMETERS.map((parameter) => [parameter.name, parameter]));

  // Names as a person may type them: any case, "_" for "-".
  const canonicalName = (name) => name.trim().toLowerCase().replace(/_/g, '-');

  // A value as a message quotes it: shortened, and with control characters
  // made visible rather than cutting the line.
  function shown(text) {
    const visible = text.replace(/[\u0000-\u001f\u007f]/g,
                                 (c) => '\\u' + c.charCodeAt(0).toString(16).padStart(4, '0'));
    return '"' + (visible.length > 40 ? visible.slice(0, 37) + '...' : visible) + '"';
  }

  function refusal(spelled, text, allowed) {
    return text === ''
      ? spelled + ' has no value in the address: it takes ' + allowed + '.'
      : spelled + ' ' + shown(text) + ' is not allowed: it takes ' + allowed + '.';
  }

  const FLAG_ALLOWED = 'no value, or 1, true, 0 or false';

  function readFlag(text) {
    const lower = text.toLowerCase();
    if (lower === '' || lower === '1' || lower === 'true') return true;
    if (lower === '0' || lower === 'false') return false;
    return null;
  }

  // The address's settings: each known name with its value (the last one
  // given wins, as on any form), the names the page does not use, and a
  // message for the first value it cannot take.
  // The text as given is kept too, for the controls to show what is to be
  // mended.
  function readAddress(search) {
    const settings = new Map();
    const spelling = new Map();
    const given = new Map();
    const ignored = [];
    let error = null;
    for (const [name, text] of new URLSearchParams(search)) {
      const canonical = canonicalName(name);
      const parameter = BY_NAME.get(canonical);
      if (!parameter) {
        if (name !== '' && !ignored.includes(name)) ignored.push(name);
        continue;
      }
      given.set(canonical, text);
      const value = parameter.flag ? readFlag(text) : parameter.read(text);
      if (value === null) {
        error = error || refusal(name, text, parameter.flag ? FLAG_ALLOWED : parameter.allowed);
        continue;
      }
      settings.set(canonical, value);
      spelling.set(canonical, name);
    }
    if (!error && settings.has('start-time') && !settings.has('time-step')) {
      error = spelling.get('start-time') + ' needs time-step too: the start time is the ' +
              'fixed clock\'s, which time-step turns on.';
    }
    if (error) return {error, settings, given};
    // A view given as a camera is a place in the explorer, unless the
    // address turns the explorer off.
    if (settings.has('camera') && !settings.has('explore')) settings.set('explore', true);
    return {settings, spelling, given, ignored};
  }

  // The program's arguments for the settings: each value is joined to its
  // name, so that a value can never be read as an option of its own.
  function programArguments(settings, threads) {
    const args = [];
    for (const [name, value] of settings) {
      if (name === 'threads' || name === 'stats') continue;
      // The whole result comes as JSON on stdout, the summary line on stderr.
      if (name === 'benchmark') {
        args.push(value === '' ? '--benchmark' : '--benchmark=' + value, '--format=json');
        continue;
      }
      if (value === true) args.push('--' + name);
      else if (value !== false) args.push('--' + name + '=' + value);
    }
    if (threads !== null) args.push('--threads=' + threads);
    // The figures below the picture come from the summary's statistics
    // (the benchmark's own line has them); the images are packed into the
    // program at /data.
    if (!settings.has('benchmark')) args.push('--stats');
    args.push('--data', '/data');
    return args;
  }

  // The program speaks of its options as a command line does; the page
  // names them as its address does.
  function inPageWords(line, spelling) {
    return line
      .replace(/^kestonia: /, '')
      .replace(/ \(see kestonia --help\)$/, '')
      .replace(/--([a-z][a-z-]*)/g, (whole, name) => spelling.get(name) || name);
  }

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
    note.textContent = note.textContent ? note.textContent + '\n' + text : text;
    note.hidden = false;
  }

  // The figures table: label and value pairs, replaced or added by label.
  function setFigures(rows) {
    const body = element('figures').tBodies[0];
    for (const [label, value] of rows) {
      let row = [...body.rows].find((r) => r.cells[0].textContent === label);
      if (!row) {
        row = body.insertRow();
        row.insertCell().outerHTML = '<th scope="row"></th>';
        row.cells[0].textContent = label;
        row.insertCell();
      }
      row.cells[1].textContent = value;
    }
    element('figures').hidden = body.rows.length === 0;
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

  // ---- The controls: each rewrites its name in the address and restarts.

  const CONTROLS = [
    {name: 'size', label: 'Size', type: 'text', hint: 'e.g. 1280x720',
     suggestions: ['320x240', '640x480', '1280x720', '1920x1080']},
    {name: 'threads', label: 'Threads', type: 'number', hint: 'empty: one per core'},
    {name: 'view', label: 'View', type: 'select', choices: VIEWS},
    {name: 'trace-all', label: 'Trace every pixel', type: 'checkbox'},
    {name: 'explore', label: 'Explore (fly the camera)', type: 'checkbox'},
  ];

  function buildControls(settings, given) {
    const form = element('controls');
    const submit = form.querySelector('button[type=submit]');
    for (const control of CONTROLS) {
      const id = 'control-' + control.name;
      const label = document.createElement('label');
      label.htmlFor = id;
      label.textContent = control.label;
      let input;
      if (control.type === 'select') {
        input = document.createElement('select');
        for (const choice of control.choices) input.add(new Option(choice, choice));
        input.value = settings.get(control.name) || control.choices[0];
      } else {
        input = document.createElement('input');
        input.type = control.type;
        if (control.type === 'checkbox') {
          input.checked = settings.get(control.name) === true;
        } else {
          const value = given.has(control.name) ? given.get(control.name) : settings.get(control.name);
          input.value = value === undefined ? '' : String(value);
          if (control.type === 'number') input.min = '0';
          if (control.hint) input.placeholder = control.hint;
        }
        if (control.suggestions) {
          const list = document.createElement('datalist');
          list.id = id + '-list';
          for (const suggestion of control.suggestions) list.append(new Option(suggestion));
          input.setAttribute('list', list.id);
          form.append(list);
        }
      }
      input.id = id;
      input.name = control.name;
      if (control.type === 'checkbox') {
        const wrap = document.createElement('div');
        wrap.className = 'whole-row';
        wrap.append(input, ' ', label);
        form.insertBefore(wrap, submit);
      } else {
        form.insertBefore(label, submit);
        form.insertBefore(input, submit);
      }
    }
    // A value the page would refuse is said at the field, before restarting.
    form.addEventListener('input', (event) => event.target.setCustomValidity(''));
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      for (const control of CONTROLS) {
        const input = form.elements[control.name];
        if (control.type !== 'text' && control.type !== 'number') continue;
        const text = input.value.trim();
        if (text !== '' && BY_NAME.get(control.name).read(text) === null) {
          input.setCustomValidity(refusal(control.name, text, BY_NAME.get(control.name).allowed));
          input.reportValidity();
          return;
        }
      }
      const values = new Map();
      for (const control of CONTROLS) {
        const input = form.elements[control.name];
        if (control.type === 'checkbox') values.set(control.name, input.checked);
        else if (control.type === 'select') values.set(control.name, input.value === control.choices[0] ? '' : input.value);
        else values.set(control.name, input.value.trim());
      }
      // Leaving the explorer leaves its view too.
      if (values.get('explore') === false) values.set('camera', '');
      window.location.search = addressWith(values);
    });
  }

  // The address's query with these names replaced (true: a flag, false or
  // '': left out); everything else in it stays as it was.
  function addressWith(values) {
    const parts = [];
    for (const [name, text] of new URLSearchParams(window.location.search)) {
      if (values.has(canonicalName(name))) continue;
      parts.push(text === '' ? encode(name) : encode(name) + '=' + encode(text));
    }
    for (const [name, value] of values) {
      if (value === true) parts.push(name);
      else if (value !== false && value !== '') parts.push(name + '=' + encode(String(value)));
    }
    return parts.length ? '?' + parts.join('&') : '';
  }

  // Commas stay readable in a shared link.
  const encode = (text) => encodeURIComponent(text).replace(/%2C/gi, ',');

  // ---- The keys, beside the canvas.

  const EXPLORER_KEYS = [
    ['w s, up down', 'forward, back'],
    ['a d', 'left, right'],
    ['r f', 'up, down'],
    ['left right', 'turn'],
    ['drag', 'turn and tilt (left button, over the picture)'],
    ['shift', 'four times faster'],
    ['space', 'pause the clock'],
    ['.', 'step (paused)'],
    ['t', 'adaptive / trace every pixel'],
    ['v', 'next view'],
    ['[ ]', 'exposure'],
    ['c', 'the camera, for a link to this view'],
    ['p', 'save the picture'],
    ['h', 'the keys on the picture'],
    ['escape, q', 'end'],
  ];
  const DEMO_KEYS = [
    ['p', 'save the picture'],
    ['any other', 'end'],
  ];

  function listKeys(explore) {
    element('keys-title').textContent = explore ? 'Explorer keys' : 'Keys';
    const list = element('keys');
    list.textContent = '';
    for (const [keys, what] of explore ? EXPLORER_KEYS : DEMO_KEYS) {
      const term = document.createElement('dt');
      term.textContent = keys;
      const description = document.createElement('dd');
      description.textContent = what;
      list.append(term, description);
    }
    if (!explore) {
      const more = document.createElement('dd');
      more.className = 'hint';
      more.style.gridColumn = '1 / -1';
      more.textContent = 'With explore on, the keys fly the camera.';
      list.append(more);
    }
  }

  // ---- The canvas at a readable size.

  // Whole multiples of the canvas's pixels (in the screen's own pixels)
  // where one fits, else scaled down smoothly to the room there is. Returns
  // the scale, in page pixels per canvas pixel.
  function fitCanvas() {
    const stage = element('stage');
    const full = document.fullscreenElement === stage;
    const room = {
      width: full ? window.innerWidth : stage.clientWidth,
      height: full ? window.innerHeight : Math.max(160, window.innerHeight - 24),
    };
    const ratio = window.devicePixelRatio || 1;
    const fit = Math.min(room.width / canvas.width, room.height / canvas.height);
    const multiple = Math.floor(fit * ratio + 1e-9);
    const scale = multiple >= 1 ? multiple / ratio : fit;
    canvas.classList.toggle('whole', multiple >= 1);
    canvas.classList.toggle('smooth', multiple < 1);
    canvas.style.width = canvas.width * scale + 'px';
    canvas.style.height = canvas.height * scale + 'px';
    canvas.dataset.scale = String(scale);
    return scale;
  }

  // The text the program draws on the picture is made this many times its
  // size when the picture is shown much smaller than its pixels, so that a
  // letter stays at least 8 of the page's pixels wide, as far as its longest
  // line (the help's, about 36 letters of 10 pixels) still fits the picture.
  function textScaleFor(width, height) {
    canvas.width = width;
    canvas.height = height;
    const scale = fitCanvas();
    const readable = Math.ceil(0.8 / scale - 1e-9);
    const fits = Math.max(1, Math.floor(width / 360));
    return Math.max(1, Math.min(readable, fits, 8));
  }

  // Without a size in the address, the default where it fits one to one,
  // else a quarter of it (a phone), which then does.
  function defaultSize() {
    canvas.width = 640;
    canvas.height = 480;
    return fitCanvas() >= 1 ? '640x480' : '320x240';
  }

  // ---- Saving the picture, fullscreen, and the link to a view.

  let pictures = 0;
  function nextPictureName() {
    try {
      pictures = Number(window.sessionStorage.getItem('kestonia-pictures')) || pictures;
      window.sessionStorage.setItem('kestonia-pictures', String(pictures + 1));
    } catch (error) {
      // Without storage the count starts again with the page.
    }
    pictures += 1;
    return 'kestonia-' + String(Math.min(pictures, 9999)).padStart(4, '0') + '.png';
  }

  function savePicture() {
    const name = nextPictureName();
    canvas.toBlob((blob) => {
      if (!blob) {
        showNote('The picture could not be saved: the browser made no image of the canvas.');
        return;
      }
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = name;
      document.body.append(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
      status.dataset.saved = name;
    }, 'image/png');
  }

  function toggleFullscreen() {
    const stage = element('stage');
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().then(() => canvas.focus(), (error) => {
        showNote('Fullscreen is not available here: ' + error.message);
      });
    }
  }

  // Camera lines the program prints (its c key) become a link to that view.
  let cameraWaiter = null;
  function cameraLine(line) {
    const found = /--camera[ =]([-+0-9.eE,]+)/.exec(line);
    if (!found) return false;
    const settings = new Map([['camera', found[1]], ['explore', true]]);
    const url = new URL(window.location.href);
    url.search = addressWith(settings);
    const field = element('view-link');
    field.value = url.href;
    field.hidden = false;
    if (cameraWaiter) {
      cameraWaiter(url.href);
      cameraWaiter = null;
    }
    return true;
  }

  // Asks the program for its camera, as its c key does.
  function copyViewLink() {
    const field = element('view-link');
    const asked = new Promise((resolve) => {
      cameraWaiter = resolve;
      setTimeout(() => resolve(null), 3000);
    });
    for (const type of ['keydown', 'keyup']) {
      window.dispatchEvent(new KeyboardEvent(type, {key: 'c', code: 'KeyC', bubbles: true}));
    }
    asked.then((link) => {
      if (!link) {
        showNote('This build cannot tell where its camera is.');
        return;
      }
      field.focus();
      field.select();
      if (navigator.clipboard && navigator.clipboard.writeText) {
        // Where the browser refuses the clipboard, the link stays selected
        // in its field, to be copied by hand.
        navigator.clipboard.writeText(link).then(() => {
          const button = element('copy-view');
          button.textContent = 'Link copied';
          setTimeout(() => { button.textContent = 'Copy link to this view'; }, 2000);
        }, () => {});
      }
    });
  }

  // Keys reach the program only when the picture (or nothing) has the
  // focus: typing in a setting, Tab between controls and the browser's own
  // shortcuts are the page's. p saves the picture here, in any mode.
  function routeKeys() {
    window.addEventListener('keydown', (event) => keyFilter(event, true));
    window.addEventListener('keyup', (event) => keyFilter(event, false));
    // Keys let go while the focus was elsewhere never reach the program:
    // losing the picture's focus lets go of all of them, as losing the
    // window's does.
    canvas.addEventListener('blur', () => window.dispatchEvent(new Event('blur')));
  }

  function keyFilter(event, down) {
    const target = event.target;
    const onPicture = target === canvas || target === window || target === document ||
                      target === document.body || target === document.documentElement;
    // The browser's own shortcuts: function keys, and keys with Ctrl, Alt
    // or the system key held.
    const shortcut = /^F[0-9]+$/.test(event.key) || event.ctrlKey || event.altKey || event.metaKey;
    const pageKey = !onPicture || event.key === 'Tab' || shortcut;
    const save = onPicture && !pageKey && (event.key === 'p' || event.key === 'P');
    if (!pageKey && !save) {
      // The program's keys (space, the arrows) do not also scroll the page.
      if (document.body.dataset.state === 'running') event.preventDefault();
      return;
    }
    event.stopImmediatePropagation();
    if (save) {
      event.preventDefault();
      if (down && !event.repeat) savePicture();
    }
  }

  // ---- Which build runs.

  const SIMD_PROBE = new Uint8Array([
    0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65, 0,
    253, 15, 253, 98, 11]);

  function storage() {
    try {
      const store = window.sessionStorage;
      store.getItem(RELOAD_GUARD);
      return store;
    } catch (error) {
      return null;
    }
  }

  // Whether this page's own service worker added the isolation headers.
  async function isolatedByServiceWorker() {
    if (!navigator.serviceWorker || !navigator.serviceWorker.controller) return false;
    try {
      const response = await fetch(window.location.pathname, {method: 'HEAD', cache: 'no-store'});
      return response.headers.get('Kestonia-Isolation') === 'service-worker';
    } catch (error) {
      return false;
    }
  }

  // Resolves with {threads, why}; or reloads the page once, under the
  // service worker, and never resolves.
  async function chooseBuild() {
    const store = storage();
    if (typeof SharedArrayBuffer === 'function' && window.crossOriginIsolated === true) {
      if (store) store.removeItem(RELOAD_GUARD);
      return {threads: true, why: await isolatedByServiceWorker()
        ? 'the server sends no isolation headers, so the page\'s own service worker adds them'
        : 'the server sends the cross-origin isolation headers that WebAssembly threads need'};
    }
    const single = (why) => ({threads: false, why});
    if (window.crossOriginIsolated === true) {
      return single('this browser has no WebAssembly threads, although the page is isolated');
    }
    if (!window.isSecureContext || !navigator.serviceWorker) {
      return single('the server sends no cross-origin isolation headers, and the page cannot add ' +
                    'them here: service workers need https (or this computer\'s own address)');
    }
    if (!store) {
      return single('the server sends no cross-origin isolation headers, and without the ' +
                    'browser\'s session storage the page cannot add them safely');
    }
    if (store.getItem(RELOAD_GUARD)) {
      return single('the page\'s service worker was installed to add the cross-origin isolation ' +
                    'headers the server does not send, but after a reload the page is still not ' +
                    'isolated (the browser may not allow it here)');
    }
    try {
      store.setItem(RELOAD_GUARD, String(Date.now()));
      await navigator.serviceWorker.register(SERVICE_WORKER);
      // A worker that installs but never becomes active must not leave the
      // page waiting.
      await Promise.race([navigator.serviceWorker.ready, new Promise((resolve, reject) => {
        setTimeout(() => reject(new Error('it did not become active within 10 s')), 10000);
      })]);
    } catch (error) {
      return single('the server sends no cross-origin isolation headers, and the page\'s service ' +
                    'worker that would add them could not be installed (' +
                    String((error && error.message) || error) + ')');
    }
    status.textContent = 'Reloading once to run with threads...';
    window.location.reload();
    return new Promise(() => {});
  }

  // ---- Loading and running the program.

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

  // The frame rate while the program runs, from the frames it has
  // presented by each of the browser's turns, over the last half second.
  function watchFrameRate(program) {
    let frames = 0;
    let time = performance.now();
    return setInterval(() => {
      const now = performance.now();
      const presented = Number(program.kestoniaFramesPresented) || 0;
      if (presented > frames && now > time) {
        const rate = ((presented - frames) * 1000) / (now - time);
        setFigures([['Frame rate', (rate >= 100 ? rate.toFixed(0) : rate.toFixed(1)) + ' frames a second']]);
      }
      frames = presented;
      time = now;
    }, 500);
  }

  // The summary line's figures, for the table.
  function summaryFigures(line) {
    const rows = [];
    const run = /^([0-9]+) frames? in ([0-9.]+) s: ([0-9.]+) fps \(frame time median ([0-9.]+) ms/.exec(line);
    if (run) {
      rows.push(['Frames', run[1] + ' in ' + run[2] + ' s']);
      rows.push(['Frame rate', run[3] + ' frames a second (median frame ' + run[4] + ' ms)']);
    }
    const points = /\[per frame: ([0-9]+) traced, ([0-9]+) interpolated/.exec(line);
    if (points) {
      const traced = Number(points[1]);
      const all = traced + Number(points[2]);
      const share = all > 0 ? (100 * traced) / all : 0;
      rows.push(['Pixels traced', share.toFixed(1) + ' % (' + points[1] + ' a frame; the rest interpolated)']);
    }
    return rows;
  }

  // The benchmark's result: its summary line, its figures, and its JSON
  // behind a copy button. Exit code 3 says the pictures were wrong.
  function showBenchmark(line, json, code) {
    const summary = element('summary');
    summary.textContent = line;
    summary.hidden = false;
    const found = /: ([0-9.]+) fps, ([0-9.]+) Mrays\/s .*, checksum ([0-9a-f]{16}) ([a-z]+)/.exec(line);
    if (found) {
      setFigures([['Benchmark', found[1] + ' frames a second, ' + found[2] + ' million rays a second'],
                  ['Checksum', found[3] + ' (' + found[4] + ')']]);
      document.body.dataset.benchmark = found[4];
    }
    element('benchmark-json').textContent = json;
    element('benchmark-result').hidden = json === '';
    const copy = element('copy-json');
    copy.hidden = json === '';
    copy.onclick = () => {
      if (!navigator.clipboard || !navigator.clipboard.writeText) {
        showNote('This browser does not let the page copy; the JSON is below the picture.');
        return;
      }
      navigator.clipboard.writeText(json).then(() => {
        status.dataset.copiedJson = 'yes';
        status.textContent = 'The result is copied as JSON.';
      }, (error) => showNote('The JSON could not be copied: ' + String((error && error.message) || error)));
    };
    status.textContent = code === 0
      ? 'Benchmark done.'
      : 'Benchmark done, but its pictures were not the ones this program draws: the result is invalid.';
    setState('ended');
  }

  async function start() {
    setState('loading');
    routeKeys();
    // The buttons hand the keys back to the picture.
    element('save').onclick = () => {
      savePicture();
      canvas.focus();
    };
    element('fullscreen').onclick = toggleFullscreen;
    // The benchmark at the size and threads set, without what it excludes.
    element('run-benchmark').onclick = () => {
      const values = new Map([['benchmark', true]]);
      for (const name of ['explore', 'camera', 'view', 'frames', 'time-step', 'start-time', 'stats']) {
        values.set(name, '');
      }
      window.location.search = addressWith(values);
    };
    element('fullscreen').hidden = !document.fullscreenEnabled;
    document.addEventListener('fullscreenchange', fitCanvas);
    window.addEventListener('resize', fitCanvas);

    const address = readAddress(window.location.search);
    buildControls(address.settings, address.given);
    listKeys(address.settings.get('explore') === true);
    fitCanvas();
    if (address.error) {
      fail(address.error);
      return;
    }
    const {settings, spelling, ignored} = address;
    if (ignored.length) {
      // A shared link often carries a tracker's names: worth a word, no more.
      const quiet = element('quiet');
      quiet.textContent = 'Not used by this page, so ignored: ' + ignored.map((name) => shown(name)).join(', ') + '.';
      quiet.hidden = false;
    }
    if (window.location.protocol === 'file:') {
      fail('The page needs to be served by a web server (any static host will do): browsers do ' +
           'not load its program from a file opened directly.');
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

    const build = await chooseBuild();
    const folder = build.threads ? 'threads/' : 'single/';
    document.body.dataset.build = build.threads ? 'threads' : 'single';
    const workers = build.threads ? Math.max(1, navigator.hardwareConcurrency || 1) : 0;
    let threads = settings.has('threads') ? settings.get('threads') : null;
    const asked = threads;
    if (!build.threads) {
      threads = 1;
      showNote('Running the one-thread build: ' + build.why + '.');
      if (asked !== null && asked > 1) {
        showNote(spelling.get('threads') + ' ' + asked + ' asks for more threads than this build has: it runs one.');
      }
    } else if (asked !== null && asked > workers) {
      threads = workers;
      showNote(spelling.get('threads') + ' ' + asked + ' asks for more threads than the ' + workers +
               ' workers of this page (one per core the browser reports): running ' + workers + '.');
    }
    const inUse = !build.threads ? 1 : threads === null || threads === 0 ? workers : threads;
    element('build').textContent = build.threads
      ? 'Threaded build: ' + workers + ' workers, one per core the browser reports, because ' + build.why + '.'
      : 'One-thread build.';
    setFigures([['Build', build.threads ? 'threads' : 'one thread'],
                ['Threads in use', String(inUse)],
                ['SIMD', 'WebAssembly 128-bit']]);

    const benchmark = settings.has('benchmark');
    const workload = benchmark ? settings.get('benchmark') || DEFAULT_WORKLOAD : null;
    element('run-benchmark').hidden = benchmark;
    // The benchmark's picture is its workload's size.
    if (!benchmark && !settings.has('size') && defaultSize() !== '640x480') {
      settings.set('size', defaultSize());
      spelling.set('size', 'size');
    }
    const [width, height] = (settings.get('size') || workload || '640x480').split('x').map(Number);
    setFigures([['Size', width + ' x ' + height + ' pixels']]);
    const textScale = textScaleFor(width, height);
    canvas.dataset.textScale = String(textScale);
    const args = programArguments(settings, threads);
    if (textScale > 1) args.push('--text-scale=' + textScale);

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
    const report = [];
    let benchmarkLine = '';
    let stopped = false;
    const explore = settings.get('explore') === true;
    const stop = (text) => {
      if (stopped) return;
      stopped = true;
      fail(text);
      offerAgain();
    };
    const programSettings = {
      wasmBinary,
      noInitialRun: true,
      print: (line) => {
        console.log(line);
        if (benchmark) {
          report.push(line);
          return;
        }
        if (cameraLine(line)) return;
        output.push(line);
      },
      printErr: (line) => {
        // The benchmark's summary line is its result, not a complaint.
        if (benchmark && line.startsWith('kestonia-benchmark ')) {
          benchmarkLine = line;
          console.log(line);
          return;
        }
        showMessage(inPageWords(line, spelling));
        console.warn(line);
      },
      locateFile: (path) => folder + path,
      // The worker threads load the same script.
      mainScriptUrlOrBlob: new URL(folder + 'kestonia.js', window.location.href).href,
      onAbort: (what) => stop('The program stopped: ' + what),
    };
    let program;
    try {
      program = await window.createKestonia(programSettings);
    } catch (error) {
      stop('The program cannot start: ' + String((error && error.message) || error));
      return;
    }
    status.textContent = benchmark
      ? 'Running the benchmark (' + workload + '): the demo\'s flight three times, after a few ' +
        'frames to warm up. It runs to its end; keys do not stop it.'
      : explore
      ? 'Running the explorer: the keys beside the picture fly the camera (h shows them on it), escape or q ends it.'
      : settings.has('frames')
        ? 'Running ' + settings.get('frames') + ' frames. Any key but p ends it sooner.'
        : 'Running. Any key but p ends it.';
    progress.hidden = true;
    element('copy-view').hidden = !explore;
    element('copy-view').onclick = copyViewLink;
    setState('running');
    canvas.focus();
    const watch = watchFrameRate(program);

    let code;
    try {
      code = await program.ccall('main', 'number', ['number', 'number'],
                                 argumentVector(program, ['kestonia', ...args]), {async: true});
    } catch (error) {
      stop('The program stopped: ' + String((error && error.message) || error));
      return;
    }
    clearInterval(watch);
    if (stopped) return;
    document.body.dataset.exitCode = String(code);
    element('copy-view').hidden = true;
    if (benchmark && benchmarkLine !== '') {
      showBenchmark(benchmarkLine, report.join('\n'), code);
    } else if (code === 0) {
      status.textContent = 'Ended.';
      const line = output.filter((text) => / frames? in /.test(text)).pop() || '';
      const summary = element('summary');
      summary.textContent = line;
      summary.hidden = line === '';
      setFigures(summaryFigures(line));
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
