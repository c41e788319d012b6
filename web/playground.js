// The playground page: runs the call script of the editor through the host runner compiled to
// WebAssembly (createPc98, from pc98gfx.js) and shows what the driver left: the screen, the
// result lines, the text printed through DOS and the driver state. The examples come from
// examples.js (window.PC98_EXAMPLES, generated from examples/*.calls when the page is built).
(function () {
  'use strict';

  const $ = (id) => document.getElementById(id);
  const editor = $('script');
  const canvas = $('screen');
  const ctx = canvas.getContext('2d');
  const examples = window.PC98_EXAMPLES || [];
  const ownName = 'playground.calls';

  let wasm = null;
  let scriptName = ownName; // the name diagnostics give the script, as the tool gives its path
  let planes = null;        // the plane dump of the last run that drew, for the download
  let runs = 0;

  const utf8 = new TextEncoder();

  function setStatus(text) {
    $('status').textContent = text;
  }

  function show(id, text) {
    $(id).textContent = text;
  }

  // Copies a JavaScript string into wasm memory as NUL-terminated UTF-8.
  function toWasm(text) {
    const length = wasm.lengthBytesUTF8(text);
    const ptr = wasm._malloc(length + 1);
    wasm.stringToUTF8(text, ptr, length + 1);
    return { ptr, length };
  }

  // The source line of a diagnostic with a caret under its column. The tool counts columns in
  // bytes of the script; the caret is placed under the character that holds that byte.
  function errorContext(text, diagnostics) {
    const prefix = scriptName + ':';
    if (!diagnostics.startsWith(prefix)) return null;
    const m = /^(\d+):(\d+):/.exec(diagnostics.slice(prefix.length));
    if (!m) return null;
    const line = Number(m[1]), column = Number(m[2]);
    const lines = text.split('\n');
    if (line < 1 || line > lines.length) return null;
    const source = lines[line - 1].replace(/\r$/, '');
    let chars = 0, bytes = 0;
    for (const ch of source) {
      const n = utf8.encode(ch).length;
      if (bytes + n >= column) break;
      bytes += n;
      chars += ch.length;
    }
    let offset = 0;
    for (let i = 0; i < line - 1; ++i) offset += lines[i].length + 1;
    const pad = source.slice(0, chars).replace(/[^\t]/g, ' ');
    return { excerpt: source + '\n' + pad + '^', offset: offset + chars };
  }

  function run() {
    if (!wasm) return;
    const text = editor.value;
    const script = toWasm(text);
    const name = toWasm(scriptName);
    const started = performance.now();
    let status;
    try {
      status = wasm._pc98_run(script.ptr, script.length, name.ptr);
    } finally {
      wasm._free(script.ptr);
      wasm._free(name.ptr);
    }
    const elapsed = performance.now() - started;

    const diagnostics = wasm.UTF8ToString(wasm._pc98_diagnostics());
    const refused = status === 2;
    show('results', wasm.UTF8ToString(wasm._pc98_results()));
    show('notice', wasm.UTF8ToString(wasm._pc98_notice()));
    show('state', wasm.UTF8ToString(wasm._pc98_state()));
    $('errors').hidden = diagnostics === '';
    $('errors').classList.toggle('warning', !refused);
    show('errors', diagnostics);
    const context = refused ? errorContext(text, diagnostics) : null;
    $('error-context').hidden = !context;
    show('error-context', context ? context.excerpt : '');

    const rgba = wasm._pc98_rgba();
    if (rgba) {
      const w = canvas.width, h = canvas.height;
      const pixels = new Uint8ClampedArray(wasm.HEAPU8.buffer, rgba, w * h * 4).slice();
      ctx.putImageData(new ImageData(pixels, w, h), 0, 0);
      const p = wasm._pc98_planes();
      planes = wasm.HEAPU8.slice(p, p + wasm._pc98_planes_size());
    } else {
      planes = null;
    }
    canvas.classList.toggle('stale', !rgba);
    $('download-png').disabled = !planes;
    $('download-planes').disabled = !planes;

    if (refused) {
      setStatus('refused: nothing was called');
      if (context) {
        editor.focus();
        editor.setSelectionRange(context.offset, context.offset + 1);
      }
    } else if (status === 0) {
      setStatus('ran in ' + elapsed.toFixed(1) + ' ms');
    } else if (status === 3) {
      setStatus('ran in ' + elapsed.toFixed(1) + ' ms; some calls failed');
    } else {
      setStatus('stopped: ' + diagnostics.trim());
    }
    document.body.dataset.runs = String(++runs);
    document.body.dataset.status = String(status);
  }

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

  function setScale(scale) {
    canvas.style.width = canvas.width * scale + 'px';
    canvas.style.height = canvas.height * scale + 'px';
  }

  function loadExample(index) {
    const example = examples[index];
    if (!example) {
      scriptName = ownName;
      return;
    }
    scriptName = example.name;
    editor.value = example.text;
    editor.setSelectionRange(0, 0);
    editor.scrollTop = 0;
    run();
  }

  // The menu: every example under its file name; the demo comes first.
  const menu = $('examples');
  examples.forEach((example, i) => {
    const option = document.createElement('option');
    option.value = String(i);
    option.textContent = example.name + (example.title ? ' (' + example.title + ')' : '');
    menu.appendChild(option);
  });
  menu.addEventListener('change', () => loadExample(menu.value === '' ? -1 : Number(menu.value)));

  $('run').addEventListener('click', run);
  editor.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) {
      e.preventDefault();
      run();
    }
  });
  for (const radio of document.querySelectorAll('input[name=scale]')) {
    radio.addEventListener('change', () => setScale(Number(radio.value)));
  }
  // 2x when the window has room for the doubled screen beside the editor, else 1x.
  const scale = window.innerWidth >= 1800 ? 2 : 1;
  $('scale-' + scale).checked = true;
  setScale(scale);

  $('download-png').addEventListener('click', () => {
    canvas.toBlob((blob) => download(blob, baseName() + '.png'), 'image/png');
  });
  $('download-planes').addEventListener('click', () => {
    if (planes) download(new Blob([planes], { type: 'application/octet-stream' }),
                        baseName() + '.planes');
  });

  createPc98().then((module) => {
    wasm = module;
    $('run').disabled = false;
    setStatus('ready');
    if (examples.length > 0) {
      menu.value = '0';
      loadExample(0);
    }
    document.body.dataset.ready = '1';
  }, (err) => {
    setStatus('the driver could not be loaded: ' + err);
  });
})();
