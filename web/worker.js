// The playground's runner: a Web Worker that holds the host runner compiled to WebAssembly
// (createPc98, from pc98gfx.js) and runs one call script per message, so that a long run never
// blocks the page. The page stops a run by terminating the worker and starting a new one.
//
//   page -> worker   { script, name }                  run `script`, naming it `name`
//   worker -> page   { ready: true, maxScriptBytes }    once the module is loaded
//                    { failed: 'why' }                  the module could not be loaded
//                    { status, elapsed, results, notice, state, diagnostics, rgba, planes }
//
// status is the exit status the command line would give (0 ran, 2 refused, 3 a call failed,
// 1 the run could not be made: the module's memory was exhausted or the script too large).
// rgba (640 x 400 x 4 bytes) and planes are null when nothing was drawn.
//
// In the served page this file loads pc98gfx.js beside it; the single-file page prepends the
// module's code to this file and starts the worker from that text.
'use strict';

// The largest script the module takes: its memory holds at most 2 GiB, and a run keeps the
// script's text, its parsed calls and their result lines at the same time.
const maxScriptBytes = 64 * 1024 * 1024;

const runFailed = 1;
let wasm = null;

// Copies a string into the module's memory as NUL-terminated UTF-8; null when the module's
// allocator has no room for it (nothing is written then).
function toWasm(text) {
  const length = wasm.lengthBytesUTF8(text);
  const ptr = wasm._malloc(length + 1);
  if (!ptr) return null;
  wasm.stringToUTF8(text, ptr, length + 1);
  return { ptr, length };
}

// Copies `size` bytes at `ptr` out of the module's memory; null for a null pointer.
function fromWasm(ptr, size) {
  return ptr ? wasm.HEAPU8.slice(ptr, ptr + size) : null;
}

function failure(name, why) {
  return { status: runFailed, elapsed: 0, results: '', notice: '', state: '',
           diagnostics: name + ': ' + why + '\n', rgba: null, planes: null };
}

function megabytes(bytes) {
  return (bytes / (1024 * 1024)).toFixed(1) + ' MB';
}

function run(script, name) {
  const length = wasm.lengthBytesUTF8(script);
  if (length > maxScriptBytes) {
    return failure(name, 'the script is ' + megabytes(length) + ', more than the ' +
                   megabytes(maxScriptBytes) + ' the playground runs; nothing was called');
  }
  const text = toWasm(script);
  const file = text && toWasm(name);
  if (!text || !file) {
    if (text) wasm._free(text.ptr);
    return failure(name, 'out of memory: the module has no room for the script (' +
                   megabytes(length) + '); nothing was called');
  }
  const started = performance.now();
  let status;
  try {
    status = wasm._pc98_run(text.ptr, text.length, file.ptr);
  } finally {
    wasm._free(text.ptr);
    wasm._free(file.ptr);
  }
  const elapsed = performance.now() - started;
  return {
    status,
    elapsed,
    results: wasm.UTF8ToString(wasm._pc98_results()),
    notice: wasm.UTF8ToString(wasm._pc98_notice()),
    state: wasm.UTF8ToString(wasm._pc98_state()),
    diagnostics: wasm.UTF8ToString(wasm._pc98_diagnostics()),
    rgba: fromWasm(wasm._pc98_rgba(), 640 * 400 * 4),
    planes: fromWasm(wasm._pc98_planes(), wasm._pc98_planes_size()),
  };
}

self.onmessage = (event) => {
  const { script, name } = event.data;
  let reply;
  try {
    reply = run(script, name);
  } catch (err) {
    // The module itself failed (it aborted): this worker is of no further use.
    reply = failure(name, 'the module failed: ' + err);
    reply.broken = true;
  }
  const transfer = [reply.rgba, reply.planes].filter(Boolean).map((a) => a.buffer);
  self.postMessage(reply, transfer);
};

if (typeof createPc98 === 'undefined') importScripts('pc98gfx.js');
createPc98().then((module) => {
  wasm = module;
  // For the browser test, which makes the allocator fail from outside to check the paths above.
  self.pc98Module = module;
  self.postMessage({ ready: true, maxScriptBytes });
}, (err) => {
  self.postMessage({ failed: String(err) });
});
