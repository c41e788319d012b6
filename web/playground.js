// The playground page: runs the call script of the editor through the host runner compiled to
// WebAssembly, in a Web Worker (worker.js), and shows what the driver left: the screen, the
// result lines, the text printed through DOS and the driver state. The examples come from
// examples.js (window.PC98_EXAMPLES, generated from examples/*.calls when the page is built).
//
// The editor's script is kept in the browser's local storage and can be shared as a link that
// carries it in the URL fragment (#script=...). A run can be stopped, and stops by itself after
// the time limit.
(function () {
  'use strict';

  const $ = (id) => document.getElementById(id);
  const editor = $('script');
  const gutter = $('gutter');
  const gutterLines = $('gutter-lines');
  const errorBand = $('error-line');
  const canvas = $('screen');
  const ctx = canvas.getContext('2d');
  const menu = $('examples');
  const examples = window.PC98_EXAMPLES || [];
  const ownName = 'playground.calls';
  const storageKey = 'pc98gfx.playground';
  // Result lines shown on the page at most; all of them can be downloaded.
  const shownResultLines = 5000;
  // The window width from which the doubled screen fits beside the editor.
  const twoTimesWidth = 1800;

  let worker = null;
  let ready = false;
  let running = null;       // the run in flight: { timer, limit, started }
  let scriptName = ownName; // the name diagnostics give the script, as the tool gives its path
  let planes = null;        // the plane dump of the last run that drew, for the download
  let results = '';         // every result line of the last run, for the download
  let runs = 0;
  let lineCount = 1;
  let errorLine = 0;        // the line a diagnostic names, marked in the editor; 0 for none
  let menuValue = '';       // the menu's choice before the user changed it
  let loaded = false;       // the page has chosen its first script

  const utf8 = new TextEncoder();

  function setStatus(text) {
    $('status').textContent = text;
  }

  function show(id, text) {
    $(id).textContent = text;
  }

  // ---- The editor: line numbers and the marked line -------------------------------------------

  // The numbers of the lines in view only, so that a script of any length costs the same.
  function lineHeight() {
    return parseFloat(getComputedStyle(editor).lineHeight);
  }

  function paddingTop() {
    return parseFloat(getComputedStyle(editor).paddingTop);
  }

  function countLines(text) {
    let n = 1;
    for (let i = text.indexOf('\n'); i !== -1; i = text.indexOf('\n', i + 1)) ++n;
    return n;
  }

  function renderGutter() {
    const h = lineHeight(), top = paddingTop(), scroll = editor.scrollTop;
    const first = Math.max(0, Math.floor((scroll - top) / h));
    const last = Math.min(lineCount, first + Math.ceil(editor.clientHeight / h) + 2);
    let html = '';
    for (let n = first + 1; n <= last; ++n) {
      html += (n === errorLine ? '<div class="error">' : '<div>') + n + '</div>';
    }
    gutterLines.innerHTML = html;
    gutterLines.style.transform = 'translateY(' + (top + first * h - scroll) + 'px)';
    gutter.style.width = String(lineCount).length + 1 + 'ch';
    errorBand.hidden = errorLine === 0;
    errorBand.style.top = top + (errorLine - 1) * h - scroll + 'px';
    errorBand.style.height = h + 'px';
  }

  function markLine(line) {
    errorLine = line;
    if (line > 0) {
      // Bring the line into view when it is not.
      const h = lineHeight(), y = paddingTop() + (line - 1) * h;
      if (y < editor.scrollTop || y + h > editor.scrollTop + editor.clientHeight) {
        editor.scrollTop = Math.max(0, y - editor.clientHeight / 2);
      }
    }
    renderGutter();
  }

  function textChanged() {
    lineCount = countLines(editor.value);
    errorLine = 0;
    renderGutter();
  }

  // The line (and column, for a refusal) that a diagnostic names, as the tool names them:
  // "NAME:LINE:COLUMN: ..." or "NAME:LINE: ...".
  function diagnosticPlace(diagnostics) {
    const prefix = scriptName + ':';
    if (!diagnostics.startsWith(prefix)) return null;
    const m = /^(\d+)(?::(\d+))?:/.exec(diagnostics.slice(prefix.length));
    return m ? { line: Number(m[1]), column: m[2] ? Number(m[2]) : 0 } : null;
  }

  // The source line of a diagnostic with a caret under its column. The tool counts columns in
  // bytes of the script; the caret is placed under the character that holds that byte.
  function errorContext(text, place) {
    const lines = text.split('\n');
    if (place.line < 1 || place.line > lines.length || place.column < 1) return null;
    const source = lines[place.line - 1].replace(/\r$/, '');
    let chars = 0, bytes = 0;
    for (const ch of source) {
      const n = utf8.encode(ch).length;
      if (bytes + n >= place.column) break;
      bytes += n;
      chars += ch.length;
    }
    let offset = 0;
    for (let i = 0; i < place.line - 1; ++i) offset += lines[i].length + 1;
    const pad = source.slice(0, chars).replace(/[^\t]/g, ' ');
    return { excerpt: source + '\n' + pad + '^', offset: offset + chars };
  }

  // ---- Keeping and sharing the script ---------------------------------------------------------

  let saveTimer = 0;

  function save() {
    clearTimeout(saveTimer);
    saveTimer = 0;
    let kept = true;
    try {
      localStorage.setItem(storageKey, JSON.stringify({ script: editor.value, name: scriptName }));
    } catch {
      kept = false; // no storage, or the script is larger than the browser keeps
      try {
        localStorage.removeItem(storageKey);
      } catch {}
    }
    $('not-kept').hidden = kept;
  }

  function saveSoon() {
    clearTimeout(saveTimer);
    saveTimer = setTimeout(save, 300);
  }

  function restore() {
    try {
      const kept = JSON.parse(localStorage.getItem(storageKey) || 'null');
      if (kept && typeof kept.script === 'string') {
        return { script: kept.script, name: typeof kept.name === 'string' ? kept.name : ownName };
      }
    } catch {}
    return null;
  }

  function toBase64Url(bytes) {
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(s).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function fromBase64Url(text) {
    const s = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    const bytes = new Uint8Array(s.length);
    for (let i = 0; i < s.length; ++i) bytes[i] = s.charCodeAt(i);
    return bytes;
  }

  async function pipe(bytes, stream) {
    const out = new Response(new Blob([bytes]).stream().pipeThrough(stream));
    return new Uint8Array(await out.arrayBuffer());
  }

  // The fragment of a link to the script: "script=" and its UTF-8 text compressed (raw
  // deflate) in base64url, or "text=" and the text percent-encoded where the browser cannot
  // compress; "&name=" follows for a script that is not the user's own.
  async function fragmentOf(text, name) {
    let fragment;
    if (typeof CompressionStream === 'function') {
      const packed = await pipe(utf8.encode(text), new CompressionStream('deflate-raw'));
      fragment = 'script=' + toBase64Url(packed);
    } else {
      fragment = 'text=' + encodeURIComponent(text);
    }
    return name === ownName ? fragment : fragment + '&name=' + encodeURIComponent(name);
  }

  // The script a link carries, or null when the fragment holds none (or cannot be read).
  async function fromFragment(hash) {
    const params = new URLSearchParams(hash.replace(/^#/, ''));
    const name = params.get('name') || ownName;
    try {
      if (params.has('script')) {
        const bytes = await pipe(fromBase64Url(params.get('script')),
                                 new DecompressionStream('deflate-raw'));
        return { script: new TextDecoder().decode(bytes), name };
      }
      if (params.has('text')) return { script: params.get('text'), name };
    } catch {
      setStatus('the link holds no readable script');
    }
    return null;
  }

  async function share() {
    const link = location.href.replace(/#.*$/, '') + '#' +
                 await fragmentOf(editor.value, scriptName);
    history.replaceState(null, '', link);
    const field = $('share-link');
    field.value = link;
    field.hidden = false;
    field.select();
    try {
      await navigator.clipboard.writeText(link);
      setStatus('link copied');
    } catch {
      setStatus('link in the address bar and beside the button');
    }
  }

  // ---- Examples -------------------------------------------------------------------------------

  // Text that choosing an example would lose: anything but an empty editor or an example as
  // it came.
  function hasEdits() {
    const text = editor.value;
    return text.trim() !== '' && !examples.some((example) => example.text === text);
  }

  function setScript(text, name) {
    scriptName = name;
    editor.value = text;
    editor.setSelectionRange(0, 0);
    editor.scrollTop = 0;
    textChanged();
    save();
    const index = examples.findIndex((example) => example.name === name);
    menu.value = menuValue = index < 0 ? '' : String(index);
  }

  function chooseExample() {
    const index = menu.value === '' ? -1 : Number(menu.value);
    const example = examples[index];
    if (!example) {
      scriptName = ownName;
      menuValue = menu.value;
      save();
      return;
    }
    if (hasEdits() && !confirm('Replace your script with ' + example.name + '? ' +
                               'Your changes to it are lost.')) {
      menu.value = menuValue;
      return;
    }
    setScript(example.text, example.name);
    run();
  }

  // ---- Running --------------------------------------------------------------------------------

  function setRunning(on) {
    $('run').disabled = on || !ready;
    $('stop').disabled = !on;
    document.body.dataset.running = on ? '1' : '0';
  }

  function finished(status) {
    document.body.dataset.runs = String(++runs);
    document.body.dataset.status = String(status);
    document.body.dataset.ready = '1';
  }

  function showResults(text) {
    results = text;
    let cut = -1;
    for (let i = 0, n = 0; n < shownResultLines; ++n) {
      i = text.indexOf('\n', i) + 1;
      if (i === 0) break;
      cut = i;
    }
    const all = countLines(text) - 1;
    const more = cut > 0 && cut < text.length;
    show('results', more ? text.slice(0, cut) : text);
    $('results-more').hidden = !more;
    show('results-more', 'The first ' + shownResultLines + ' of ' + all + ' lines are shown.');
    $('download-results').disabled = text === '';
  }

  function showScreen(rgba) {
    if (rgba) ctx.putImageData(new ImageData(new Uint8ClampedArray(rgba.buffer), 640, 400), 0, 0);
    canvas.classList.toggle('stale', !rgba);
  }

  function showRun(reply, text) {
    const refused = reply.status === 2;
    showResults(reply.results);
    show('notice', reply.notice);
    show('state', reply.state);
    $('errors').hidden = reply.diagnostics === '';
    $('errors').classList.toggle('warning', !refused && reply.status !== 1);
    show('errors', reply.diagnostics);
    const place = diagnosticPlace(reply.diagnostics);
    const context = refused && place ? errorContext(text, place) : null;
    $('error-context').hidden = !context;
    show('error-context', context ? context.excerpt : '');

    showScreen(reply.rgba);
    planes = reply.planes;
    $('download-png').disabled = !planes;
    $('download-planes').disabled = !planes;

    const ms = reply.elapsed.toFixed(1) + ' ms';
    if (refused) {
      setStatus('refused: nothing was called');
      if (context) {
        editor.focus();
        editor.setSelectionRange(context.offset, context.offset + 1);
      }
    } else if (reply.status === 0) {
      setStatus('ran in ' + ms);
    } else if (reply.status === 3) {
      setStatus('ran in ' + ms + '; some calls failed');
    } else {
      setStatus('stopped: ' + reply.diagnostics.trim());
    }
    markLine(place && reply.status !== 1 ? place.line : 0);
    finished(reply.status);
  }

  function run() {
    if (!ready || running) return;
    const text = editor.value;
    const limit = Math.max(1, Number($('time-limit').value) || 30);
    running = { text, limit, started: performance.now() };
    running.timer = setTimeout(() => stop('the time limit of ' + limit + ' s was reached'),
                               limit * 1000);
    worker.postMessage({ script: text, name: scriptName });
    setRunning(true);
    setStatus('running…');
  }

  // Ends the run in flight: the worker is dropped with the run, and a fresh one loaded.
  function stop(why) {
    if (!running) return;
    const seconds = ((performance.now() - running.started) / 1000).toFixed(1);
    clearTimeout(running.timer);
    running = null;
    ready = false;
    worker.terminate();
    worker = null;
    setRunning(false);
    showResults('');
    show('notice', '');
    show('state', '');
    show('errors', 'stopped after ' + seconds + ' s (' + why + '): the screen and the lines ' +
                   'above are those of no finished run');
    $('errors').hidden = false;
    $('errors').classList.add('warning');
    $('error-context').hidden = true;
    showScreen(null);
    planes = null;
    $('download-png').disabled = true;
    $('download-planes').disabled = true;
    markLine(0);
    setStatus('stopped: ' + why);
    finished('stopped');
    startWorker();
  }

  function onWorkerMessage(from, reply) {
    if (from !== worker) return;
    if (reply.ready) {
      ready = true;
      setRunning(false);
      // A worker started after a stop leaves the stop's message in view.
      if (!loaded) {
        loaded = true;
        firstLoad();
      }
      return;
    }
    if (reply.failed !== undefined) {
      setStatus('the driver could not be loaded: ' + reply.failed);
      return;
    }
    if (!running) return;
    clearTimeout(running.timer);
    const { text } = running;
    running = null;
    setRunning(false);
    showRun(reply, text);
    if (reply.broken) {
      ready = false;
      worker.terminate();
      startWorker();
    }
  }

  // The worker's code: worker.js beside the page, or, in the single-file page, the text of the
  // element that holds the module and worker.js together.
  function workerUrl() {
    const inline = $('worker-source');
    if (!inline) return 'worker.js';
    return URL.createObjectURL(new Blob([inline.textContent], { type: 'text/javascript' }));
  }

  function startWorker() {
    setRunning(false);
    if (location.protocol === 'file:' && !$('worker-source')) {
      setStatus('index.html runs only when served over http (web/build.sh --serve); ' +
                'to open the playground from disk, open playground.html beside it');
      document.body.dataset.failed = '1';
      return;
    }
    let w;
    try {
      w = new Worker(workerUrl());
    } catch (err) {
      setStatus('the driver could not be loaded: ' + err);
      return;
    }
    worker = w;
    w.onmessage = (event) => onWorkerMessage(w, event.data);
    w.onerror = (event) => {
      event.preventDefault();
      if (w !== worker) return;
      setStatus('the driver could not be loaded: ' + (event.message || 'the worker failed'));
      if (running) {
        clearTimeout(running.timer);
        running = null;
        setRunning(false);
        finished(1);
      }
    };
  }

  // ---- The screen's scale ---------------------------------------------------------------------

  function scaleChoice() {
    const checked = document.querySelector('input[name=scale]:checked');
    return checked ? checked.value : 'fit';
  }

  // "fit": 2x where the doubled screen fits beside the editor, 1x where the screen fits the
  // window, and smaller than 1x on a narrower window.
  function applyScale() {
    const choice = scaleChoice();
    let scale = Number(choice);
    if (choice === 'fit') {
      const width = document.documentElement.clientWidth;
      const room = width - 2 * parseFloat(getComputedStyle(document.querySelector('main')).paddingLeft) - 2;
      scale = width >= twoTimesWidth ? 2 : Math.min(1, room / canvas.width);
    }
    canvas.style.width = Math.floor(canvas.width * scale) + 'px';
    canvas.style.height = Math.floor(canvas.height * scale) + 'px';
    canvas.dataset.scale = String(scale);
  }

  // ---- Downloads ------------------------------------------------------------------------------

  function baseName() {
    return scriptName.replace(/\.calls$/, '');
  }

  function download(blob, fileName) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = fileName;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  }

  // ---- Wiring ---------------------------------------------------------------------------------

  examples.forEach((example, i) => {
    const option = document.createElement('option');
    option.value = String(i);
    option.textContent = example.name + (example.title ? ' (' + example.title + ')' : '');
    menu.appendChild(option);
  });
  menu.addEventListener('change', chooseExample);

  $('run').addEventListener('click', run);
  $('stop').addEventListener('click', () => stop('stopped by you'));
  $('share').addEventListener('click', share);
  editor.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) {
      e.preventDefault();
      run();
    }
  });
  editor.addEventListener('input', () => {
    textChanged();
    saveSoon();
  });
  editor.addEventListener('scroll', renderGutter);
  new ResizeObserver(renderGutter).observe(editor);
  addEventListener('pagehide', () => saveTimer && save());

  for (const radio of document.querySelectorAll('input[name=scale]')) {
    radio.addEventListener('change', applyScale);
  }
  addEventListener('resize', applyScale);
  applyScale();

  $('download-png').addEventListener('click', () => {
    canvas.toBlob((blob) => download(blob, baseName() + '.png'), 'image/png');
  });
  $('download-planes').addEventListener('click', () => {
    if (planes) download(new Blob([planes], { type: 'application/octet-stream' }),
                        baseName() + '.planes');
  });
  $('download-results').addEventListener('click', () => {
    download(new Blob([results], { type: 'text/plain' }), baseName() + '.txt');
  });

  // A link opened while the page is open loads its script as a link opened anew would.
  addEventListener('hashchange', async () => {
    const shared = await fromFragment(location.hash);
    if (!shared || shared.script === editor.value) return;
    if (hasEdits() && !confirm('Replace your script with the one of the link? ' +
                               'Your changes to it are lost.')) return;
    setScript(shared.script, shared.name);
    run();
  });

  // What the page opens with: the script of the link, else the one kept from the last visit,
  // else the first example (the demo).
  async function firstLoad() {
    const shared = await fromFragment(location.hash);
    const start = shared || restore() ||
                  (examples.length > 0 ? { script: examples[0].text, name: examples[0].name }
                                       : null);
    if (start) {
      setScript(start.script, start.name);
      run();
    } else {
      setStatus('ready');
      document.body.dataset.ready = '1';
    }
  }

  textChanged();
  startWorker();
})();
