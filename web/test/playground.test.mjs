// End-to-end test of the playground in headless Chromium: scripts typed into the page must give
// the screen, the result lines and the diagnostics that the native host tool gives for the same
// script, pixel for pixel and byte for byte. Then the page around the runner: runs in a worker
// that can be stopped, limits and failed allocations, the editor, the kept and shared script,
// the layout at any width, and serving.
//
//   node --test web/test/playground.test.mjs
//
// PC98_WEB_SITE  the built site (default build-web/site, from web/build.sh)
// PC98_TOOL      the native host tool (default build/pc98gfx)
// PC98_CHROMIUM  the browser (default: chromium found on PATH)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync,
         existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';
import { launchChromium } from './browser.mjs';
import { decodePng } from './png.mjs';
import { serve } from '../serve.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const site = resolve(process.env.PC98_WEB_SITE || join(root, 'build-web/site'));
const tool = resolve(process.env.PC98_TOOL || join(root, 'build/pc98gfx'));
const examplesDir = join(root, 'examples');
const W = 640, H = 400;


// The native tool's answer for a script saved as `name` in a fresh folder, so that its
// diagnostics name the script exactly as the page does.
const work = mkdtempSync(join(tmpdir(), 'pc98web-'));
function native(name, text) {
  const dir = mkdtempSync(join(work, 'run-'));
  writeFileSync(join(dir, name), text);
  const r = spawnSync(tool, ['run', name, '--png', 'out.png', '--planes', 'out.planes'],
                      { cwd: dir, encoding: 'utf8', timeout: 60000 });
  if (r.error) throw r.error;
  const drew = existsSync(join(dir, 'out.png'));
  return {
    status: r.status,
    stdout: r.stdout,
    stderr: r.stderr,
    rgba: drew ? decodePng(readFileSync(join(dir, 'out.png'))).rgba : null,
    planes: drew ? readFileSync(join(dir, 'out.planes')) : null,
  };
}

function assertSamePixels(actual, expected, what) {
  assert.equal(actual.length, W * H * 4, `${what}: canvas size`);
  let differ = 0, first = -1;
  for (let i = 0; i < W * H; ++i) {
    for (let c = 0; c < 4; ++c) {
      if (actual[4 * i + c] !== expected[4 * i + c]) {
        if (first < 0) first = i;
        ++differ;
        break;
      }
    }
  }
  if (differ > 0) {
    const px = (a, i) => `rgba(${Array.from(a.subarray(4 * i, 4 * i + 4)).join(',')})`;
    assert.fail(`${what}: ${differ} pixels differ from the native PNG; the first at ` +
                `(${first % W}, ${Math.floor(first / W)}): page ${px(actual, first)}, ` +
                `native ${px(expected, first)}`);
  }
}

let browser, server, base;

before(async () => {
  for (const f of ['index.html', 'playground.html', 'pc98gfx.wasm'])
    assert.ok(existsSync(join(site, f)), `${join(site, f)} missing: run web/build.sh first`);
  assert.ok(existsSync(tool), `${tool} missing: build the native tool first`);
  server = await serve(site, 0);
  base = `http://127.0.0.1:${server.address().port}/`;
  browser = await launchChromium(chromium);
});

after(async () => {
  await browser?.close();
  await new Promise((done) => (server ? server.close(done) : done()));
  rmSync(work, { recursive: true, force: true });
});

async function openPage(url = base) {
  const page = await browser.newPage({ acceptDownloads: true });
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  page.on('console', (m) => m.type() === 'error' && problems.push(m.text()));
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.ready === '1', null, { timeout: 30000 });
  page.problems = problems;
  return page;
}

async function runs(page) {
  return Number(await page.evaluate(() => document.body.dataset.runs || 0));
}

async function waitForRun(page, before) {
  await page.waitForFunction((n) => Number(document.body.dataset.runs || 0) > n, before,
                             { timeout: 30000 });
}

// Puts a script into the editor as the user's own (not an example) and presses Run.
async function runOwnScript(page, text) {
  await page.selectOption('#examples', '');
  await page.fill('#script', text);
  const n = await runs(page);
  await page.click('#run');
  await waitForRun(page, n);
}

async function canvasPixels(page) {
  const b64 = await page.evaluate(() => {
    const c = document.getElementById('screen');
    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < data.length; i += 0x8000)
      s += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return btoa(s);
  });
  return new Uint8Array(Buffer.from(b64, 'base64'));
}

const examples = readdirSync(examplesDir).filter((n) => n.endsWith('.calls')).sort();

test('there are examples, the demo among them', () => {
  assert.ok(examples.includes('demo.calls'), `examples: ${examples.join(' ')}`);
});

test('every example typed into the page draws the native screen and prints its results',
     { timeout: 300000 }, async () => {
  const page = await openPage();
  for (const name of examples) {
    const text = readFileSync(join(examplesDir, name), 'utf8');
    const expected = native('playground.calls', text);
    assert.ok(expected.rgba, `${name}: the native tool drew nothing:\n${expected.stderr}`);
    await runOwnScript(page, text);
    assertSamePixels(await canvasPixels(page), expected.rgba, name);
    assert.equal(await page.textContent('#results'), expected.stdout, `${name}: result lines`);
    assert.equal(await page.evaluate(() => Number(document.body.dataset.status)),
                 expected.status, `${name}: status`);
  }
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('the menu loads an example and runs it under its file name', { timeout: 120000 },
     async () => {
  const page = await openPage();
  // The page opens with the demo loaded and run.
  const demo = readFileSync(join(examplesDir, 'demo.calls'), 'utf8');
  assert.equal(await page.inputValue('#script'), demo);
  assertSamePixels(await canvasPixels(page), native('demo.calls', demo).rgba, 'demo on load');

  const name = examples.find((n) => n !== 'demo.calls') || 'demo.calls';
  const text = readFileSync(join(examplesDir, name), 'utf8');
  const n = await runs(page);
  const value = await page.evaluate((file) => Array.from(
    document.querySelectorAll('#examples option')).find((o) => o.textContent.split(' ')[0] === file)
    .value, name);
  await page.selectOption('#examples', value);
  await waitForRun(page, n);
  assert.equal(await page.inputValue('#script'), text);
  const expected = native(name, text);
  assertSamePixels(await canvasPixels(page), expected.rgba, name);
  assert.equal(await page.textContent('#results'), expected.stdout);
  if (expected.status === 0) assert.ok(await page.isHidden('#errors'));
  await page.close();
});

test('a script typed key by key runs with Ctrl+Enter', { timeout: 120000 }, async () => {
  const page = await openPage();
  await page.selectOption('#examples', '');
  const text = 'open_display @ 2 @\nset_clip_window 0 0 639 399\nset_color 12\n' +
               'line_abs 10 10 600 380\nget_color\n';
  await page.fill('#script', '');
  await page.click('#script');
  await page.keyboard.type(text);
  const n = await runs(page);
  await page.keyboard.press('Control+Enter');
  await waitForRun(page, n);
  const expected = native('playground.calls', text);
  assertSamePixels(await canvasPixels(page), expected.rgba, 'typed script');
  assert.equal(await page.textContent('#results'), expected.stdout);
  await page.close();
});

// Malformed scripts: the page shows the tool's diagnostic exactly, line and column included.
const malformed = [
  { what: 'an unknown entry', text: 'open_display @ 2 @\n\n  draw_everything 1 2\n', at: '3:3' },
  { what: 'a missing argument', text: 'open_display @ 2 @\nline_abs 0 0 10\n', at: '2:16' },
  { what: 'a number out of range', text: 'open_display @ 2 @\nset_color 70000\n', at: '2:11' },
  { what: 'an unclosed text', text: '# text\nopen_display @ 2 @\ntext_cstr_abs 255 "abc\n',
    at: '3:23' },
  // The tool counts columns in bytes: the caret must still stand under the '1x'.
  { what: 'a bad number after non-ASCII text',
    text: 'open_display @ 2 @\ntext_cstr_abs 255 "\u00e9" 1x 0\n', at: '2:24' },
];
test('a malformed script shows the error line and column as the tool reports them',
     { timeout: 120000 }, async () => {
  const page = await openPage();
  // A good run first, so that the refusal must also take the downloads away.
  await runOwnScript(page, 'open_display @ 2 @\nset_clip_window 0 0 639 399\nline_abs 0 0 9 9\n');
  for (const c of malformed) {
    const expected = native('playground.calls', c.text);
    assert.equal(expected.status, 2, `${c.what}: the native tool refuses it`);
    assert.match(expected.stderr, new RegExp('^playground\\.calls:' + c.at), c.what);
    await runOwnScript(page, c.text);
    assert.equal(await page.textContent('#errors'), expected.stderr, c.what);
    assert.ok(await page.isVisible('#errors'), c.what);
    assert.equal(await page.textContent('#results'), '', c.what);
    assert.ok(await page.isDisabled('#download-planes'), c.what);
    assert.match(await page.textContent('#status'), /refused/, c.what);
    // The caret line points at the reported column.
    const [line, column] = expected.stderr.split(':').slice(1, 3).map(Number);
    const source = c.text.split('\n')[line - 1];
    const context = await page.textContent('#error-context');
    const caret = context.split('\n')[1];
    assert.equal(context.split('\n')[0], source, c.what);
    assert.equal(Buffer.byteLength(source.slice(0, caret.length - 1)) + 1, column, c.what);
  }
  await page.close();
});

test('the downloads are the native PNG and plane dump', { timeout: 120000 }, async () => {
  const page = await openPage();
  const demo = readFileSync(join(examplesDir, 'demo.calls'), 'utf8');
  const expected = native('demo.calls', demo);
  const take = async (button) => {
    const [download] = await Promise.all([page.waitForEvent('download'), page.click(button)]);
    return { name: download.suggestedFilename(), bytes: readFileSync(await download.path()) };
  };
  const planes = await take('#download-planes');
  assert.equal(planes.name, 'demo.planes');
  assert.equal(planes.bytes.length, 98304);
  assert.ok(planes.bytes.equals(expected.planes), 'plane dump equals the native --planes file');
  const png = await take('#download-png');
  assert.equal(png.name, 'demo.png');
  const picture = decodePng(png.bytes);
  assert.deepEqual([picture.width, picture.height], [W, H]);
  assertSamePixels(picture.rgba, expected.rgba, 'downloaded PNG');
  await page.close();
});

test('the screen shows at 1x and 2x without changing its pixels', { timeout: 60000 },
     async () => {
  const page = await openPage();
  const before = await canvasPixels(page);
  const width = () => page.evaluate(() => document.getElementById('screen').clientWidth);
  await page.check('#scale-1');
  assert.equal(await width(), W);
  await page.check('#scale-2');
  assert.equal(await width(), 2 * W);
  assertSamePixels(await canvasPixels(page), before, 'after scaling');
  await page.close();
});

test('the single-file page opens from disk and draws the demo', { timeout: 120000 },
     async () => {
  const page = await openPage(pathToFileURL(join(site, 'playground.html')).href);
  const demo = readFileSync(join(examplesDir, 'demo.calls'), 'utf8');
  assertSamePixels(await canvasPixels(page), native('demo.calls', demo).rgba, 'single file');
  assert.deepEqual(page.problems, []);
  await page.close();
});

// ---- Long runs, the worker and the module's memory ---------------------------------------------

// A script of about `bytes` bytes that keeps the runner busy for minutes: each call is a dot
// grid of step 2 over the whole screen, 64,000 dots that all land, so no shortcut for work that
// cannot be seen makes it quick.
function heavyScript(bytes) {
  const head = 'open_display @ 2 @\nset_clip_window 0 0 639 399\n';
  const call = 'draw_grid 2\n';
  return head + call.repeat(Math.ceil((bytes - head.length) / call.length));
}

// Puts a long script into the editor as a program would, in one assignment: Playwright's fill
// inserts text as typed, which takes Chromium minutes for thousands of lines.
async function putScript(page, text) {
  await page.selectOption('#examples', '');
  await page.evaluate((t) => {
    const editor = document.getElementById('script');
    editor.value = t;
    editor.dispatchEvent(new Event('input'));
  }, text);
}

async function state(page) {
  return page.evaluate(() => ({ ...document.body.dataset }));
}

// The worker the page runs its scripts in (the newest, after a stop replaced one).
async function moduleWorker(page) {
  await page.waitForFunction(() => document.getElementById('run').disabled === false);
  const workers = page.workers();
  assert.ok(workers.length > 0, 'the page runs its scripts in a worker');
  return workers[workers.length - 1];
}

test('a 3.5 MB script runs in a worker: the page stays usable, Stop ends the run, the next ' +
     'run draws', { timeout: 180000 }, async () => {
  const page = await openPage();
  const n = await runs(page);
  await putScript(page, heavyScript(3.5 * 1024 * 1024));
  await page.click('#run');
  await page.waitForFunction(() => document.body.dataset.running === '1');
  // The page takes input while the run goes on: a run on the page's own thread would only let
  // these through after it ended.
  await page.fill('#time-limit', '600');
  await page.click('#script');
  await page.keyboard.press('Control+End');
  await page.keyboard.type('# typed\n');
  assert.match(await page.inputValue('#script'), /# typed\n$/);
  assert.equal((await state(page)).running, '1', 'the run is still going');
  assert.equal(await runs(page), n);
  assert.match(await page.textContent('#status'), /running/);

  await page.click('#stop');
  await waitForRun(page, n);
  assert.equal((await state(page)).status, 'stopped');
  assert.match(await page.textContent('#status'), /stopped by you/);
  assert.match(await page.textContent('#errors'), /^stopped after [\d.]+ s/);
  assert.ok(await page.isDisabled('#download-planes'), 'nothing of the stopped run to download');
  assert.ok(await page.isDisabled('#stop'));

  // A fresh worker takes the next run.
  const text = 'open_display @ 2 @\nset_clip_window 0 0 639 399\nfill_rect 5 5 300 200\n';
  await moduleWorker(page);
  await putScript(page, text); // replacing 3.5 MB as typed would take Chromium minutes
  const m = await runs(page);
  await page.click('#run');
  await waitForRun(page, m);
  assertSamePixels(await canvasPixels(page), native('playground.calls', text).rgba,
                   'after the stop');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('a run still going at the time limit is stopped', { timeout: 120000 }, async () => {
  const page = await openPage();
  await page.fill('#time-limit', '1');
  await putScript(page, heavyScript(1024 * 1024));
  const n = await runs(page);
  await page.click('#run');
  await waitForRun(page, n);
  assert.equal((await state(page)).status, 'stopped');
  assert.match(await page.textContent('#status'), /time limit of 1 s/);
  assert.ok(await page.evaluate(() =>
    document.getElementById('screen').classList.contains('stale')), 'the screen is marked stale');
  await page.close();
});

test('a script larger than the module takes is refused with a message', { timeout: 120000 },
     async () => {
  const page = await openPage();
  const n = await runs(page);
  await page.selectOption('#examples', '');
  // Built in the page: 65 MB of comment lines.
  await page.evaluate(() => {
    const editor = document.getElementById('script');
    editor.value = ('#' + 'x'.repeat(1022) + '\n').repeat(65 * 1024);
    editor.dispatchEvent(new Event('input'));
  });
  await page.click('#run');
  await waitForRun(page, n);
  assert.equal((await state(page)).status, '1');
  assert.match(await page.textContent('#errors'),
               /^playground\.calls: the script is 65\.0 MB, more than the 64\.0 MB the playground runs; nothing was called\n$/);
  assert.match(await page.textContent('#status'), /^stopped: /);
  await page.close();
});

// The bridge copies the script, then its name, into the module's memory: either allocation may
// fail (as after large runs), and then nothing may be written through the null pointer.
const failedAllocations = [
  { what: 'the script', fail: 1 },
  { what: 'the file name', fail: 2 },
];
test('a failed allocation in the bridge is reported and leaves the module working',
     { timeout: 120000 }, async () => {
  const page = await openPage();
  const text = 'open_display @ 2 @\nset_clip_window 0 0 639 399\nline_abs 0 0 639 399\nget_color\n';
  const expected = native('playground.calls', text);
  for (const c of failedAllocations) {
    const worker = await moduleWorker(page);
    await worker.evaluate((fail) => {
      const module = self.pc98Module, malloc = module._malloc;
      let calls = 0;
      module._malloc = (size) => (++calls === fail ? 0 : malloc(size));
      self.restoreMalloc = () => { module._malloc = malloc; };
      // Whatever is written at address 0 would show that the bridge wrote through it.
      module.HEAPU8.fill(0, 0, 64);
    }, c.fail);
    await runOwnScript(page, text);
    assert.equal((await state(page)).status, '1', c.what);
    assert.match(await page.textContent('#errors'),
                 /^playground\.calls: out of memory: the module has no room for the script/,
                 c.what);
    assert.ok(await page.isDisabled('#download-planes'), c.what);
    assert.ok(await worker.evaluate(() => {
      self.restoreMalloc();
      return self.pc98Module.HEAPU8.subarray(0, 64).every((b) => b === 0);
    }), `${c.what}: nothing was written through the null pointer`);
    // The same module runs the script as the tool does.
    await runOwnScript(page, text);
    assertSamePixels(await canvasPixels(page), expected.rgba, `${c.what}: the next run`);
    assert.equal(await page.textContent('#results'), expected.stdout, c.what);
  }
  await page.close();
});

test('a run of many result lines shows the first of them and downloads them all',
     { timeout: 120000 }, async () => {
  const page = await openPage();
  const text = 'open_display @ 2 @\n' + 'get_color\nset_color 3\n'.repeat(6000);
  const expected = native('playground.calls', text);
  const lines = expected.stdout.split('\n').slice(0, -1);
  assert.equal(lines.length, 6001);
  await putScript(page, text);
  const n = await runs(page);
  await page.click('#run');
  await waitForRun(page, n);
  assert.equal(await page.textContent('#results'), lines.slice(0, 5000).join('\n') + '\n');
  assert.match(await page.textContent('#results-more'), /of 6001 lines/);
  const [download] = await Promise.all([page.waitForEvent('download'),
                                        page.click('#download-results')]);
  assert.equal(download.suggestedFilename(), 'playground.txt');
  assert.equal(readFileSync(await download.path(), 'utf8'), expected.stdout);
  // A short run shows every line and no note.
  await runOwnScript(page, 'open_display @ 2 @\nget_color\n');
  assert.ok(await page.isHidden('#results-more'));
  await page.close();
});

// ---- The editor -----------------------------------------------------------------------------

test('the editor numbers its lines and marks the line a diagnostic names', { timeout: 120000 },
     async () => {
  const page = await openPage();
  const lines = Array.from({ length: 1000 }, (_, i) => `set_color ${i % 16}`);
  lines[899] = 'set_color 1 2';
  await putScript(page, lines.join('\n') + '\n');
  const n = await runs(page);
  await page.click('#run');
  await waitForRun(page, n);
  assert.match(await page.textContent('#errors'), /^playground\.calls:900:13:/);
  // The marked line is brought into view, its number marked beside it.
  const marks = await page.evaluate(() => {
    const box = (id) => document.getElementById(id).getBoundingClientRect();
    const number = document.querySelector('#gutter .error');
    return { number: number?.textContent, numberBox: number?.getBoundingClientRect().toJSON(),
             band: box('error-line').toJSON(), editor: box('script').toJSON(),
             bandShown: !document.getElementById('error-line').hidden };
  });
  assert.equal(marks.number, '900');
  assert.ok(marks.bandShown);
  assert.ok(marks.band.top >= marks.editor.top && marks.band.bottom <= marks.editor.bottom,
            'the marked line is in view');
  assert.ok(Math.abs(marks.band.top - marks.numberBox.top) < 1, 'the number stands beside it');
  // The numbers in view are those of the lines in view, 900 among them.
  const numbers = await page.$$eval('#gutter-lines div', (ds) => ds.map((d) => Number(d.textContent)));
  assert.ok(numbers.includes(900) && numbers.every((v, i) => i === 0 || v === numbers[i - 1] + 1));
  // An edit takes the mark away: the diagnostic no longer describes the text.
  await page.keyboard.type(' ');
  assert.equal(await page.$('#gutter .error'), null);
  assert.ok(await page.isHidden('#error-line'));
  // Scrolled to the top, the numbers start at 1.
  await page.evaluate(() => { document.getElementById('script').scrollTop = 0; });
  await page.waitForFunction(() =>
    document.querySelector('#gutter-lines div')?.textContent === '1');
  await page.close();
});

test('the script is kept across a reload and travels in a shared link', { timeout: 120000 },
     async () => {
  const page = await openPage();
  const text = 'open_display @ 2 @\nset_clip_window 0 0 639 399\n# caf\u00e9 \u2603\n' +
               'oval_abs 320 200 100 80 1\nget_color\n';
  const expected = native('playground.calls', text);
  await runOwnScript(page, text);
  await page.reload();
  await page.waitForFunction(() => document.body.dataset.ready === '1');
  assert.equal(await page.inputValue('#script'), text, 'kept across the reload');
  assertSamePixels(await canvasPixels(page), expected.rgba, 'run again after the reload');

  await page.click('#share');
  await page.waitForFunction(() => document.getElementById('share-link').value !== '');
  const link = await page.inputValue('#share-link');
  assert.ok(link.startsWith(base + '#script='), link);
  assert.equal(await page.evaluate(() => location.href), link, 'the address bar holds the link');
  // A browser that has never seen the script (a fresh context: no storage) opens the link.
  const other = await openPage(link);
  assert.equal(await other.inputValue('#script'), text, 'the script of the link');
  assertSamePixels(await canvasPixels(other), expected.rgba, 'the link run');
  assert.equal(await other.textContent('#results'), expected.stdout);
  await other.close();
  await page.close();
});

test('choosing an example asks before it replaces edits', { timeout: 120000 }, async () => {
  const page = await openPage();
  const dialogs = [];
  let answer = false;
  page.on('dialog', (d) => {
    dialogs.push(d.message());
    (answer ? d.accept() : d.dismiss());
  });
  const option = (file) => page.evaluate((f) => Array.from(
    document.querySelectorAll('#examples option')).find((o) => o.textContent.startsWith(f)).value,
    file);
  const lines = await option('lines.calls');
  const shapes = await option('shapes.calls');
  // The demo as it came is replaced without a question.
  let n = await runs(page);
  await page.selectOption('#examples', lines);
  await waitForRun(page, n);
  assert.deepEqual(dialogs, []);
  const own = 'open_display @ 2 @\nline_abs 0 0 5 5\n';
  await page.fill('#script', own);
  // Declined: the edits and the menu stay.
  await page.selectOption('#examples', shapes);
  assert.equal(dialogs.length, 1);
  assert.match(dialogs[0], /shapes\.calls/);
  assert.equal(await page.inputValue('#script'), own);
  assert.equal(await page.inputValue('#examples'), lines);
  // Accepted: the example replaces them and runs.
  answer = true;
  n = await runs(page);
  await page.selectOption('#examples', shapes);
  await waitForRun(page, n);
  assert.equal(dialogs.length, 2);
  assert.equal(await page.inputValue('#script'),
               readFileSync(join(examplesDir, 'shapes.calls'), 'utf8'));
  await page.close();
});

// ---- Layout ---------------------------------------------------------------------------------

test('the screen fits the window: 2x chosen on a resize to a wide window, under 1x on a phone',
     { timeout: 60000 }, async () => {
  const page = await openPage();
  const before = await canvasPixels(page);
  const widths = [[1900, 2 * W], [1200, W], [390, null], [1900, 2 * W]];
  for (const [width, expected] of widths) {
    await page.setViewportSize({ width, height: 900 });
    await page.waitForFunction(([w, e]) => {
      const c = document.getElementById('screen');
      return e ? c.clientWidth === e : c.getBoundingClientRect().right <= w;
    }, [width, expected]);
  }
  assertSamePixels(await canvasPixels(page), before, 'after the resizes');
  await page.close();
});

test('nothing runs off the page, and result and state lines wrap, at any width',
     { timeout: 120000 }, async () => {
  const page = await openPage();
  await page.evaluate(() => { document.querySelector('details').open = true; });
  for (const width of [390, 1024, 1640, 2200]) {
    await page.setViewportSize({ width, height: 800 });
    const sizes = await page.evaluate(() => {
      const box = (el) => ({ scroll: el.scrollWidth, client: el.clientWidth,
                             right: el.getBoundingClientRect().right });
      return { page: document.documentElement.scrollWidth,
               results: box(document.getElementById('results')),
               state: box(document.getElementById('state')) };
    });
    assert.ok(sizes.page <= width, `${width} px: the page is ${sizes.page} px wide`);
    for (const id of ['results', 'state']) {
      const s = sizes[id];
      assert.ok(s.scroll <= s.client, `${width} px: #${id} cuts its lines (${s.scroll} > ${s.client})`);
      assert.ok(s.right <= width, `${width} px: #${id} ends at ${s.right}`);
    }
  }
  await page.close();
});

// ---- Serving ----------------------------------------------------------------------------------

test('index.html opened from disk points at playground.html', { timeout: 60000 }, async () => {
  const page = await browser.newPage();
  await page.goto(pathToFileURL(join(site, 'index.html')).href);
  await page.waitForFunction(() => document.body.dataset.failed === '1');
  assert.match(await page.textContent('#status'), /served over http.*open playground\.html/);
  await page.close();
});

test('a port already taken is reported plainly', { timeout: 60000 }, async () => {
  const port = server.address().port;
  const r = spawnSync(process.execPath, [join(root, 'web/serve.mjs'), site, String(port)],
                      { encoding: 'utf8', timeout: 20000 });
  assert.equal(r.status, 1, r.stderr);
  assert.equal(r.stderr, `serve.mjs: port ${port} is already in use on 127.0.0.1; ` +
                         'choose another with --port N\n');
  // build.sh checks its --port before it builds anything.
  for (const args of [['--serve', '--port', 'x'], ['--serve', '--port'], ['--port=70000']]) {
    const b = spawnSync('bash', [join(root, 'web/build.sh'), join(work, 'unused'), ...args],
                        { encoding: 'utf8', timeout: 20000 });
    assert.equal(b.status, 2, `${args.join(' ')}: ${b.stderr}`);
    assert.match(b.stderr, /^build\.sh: --port takes a port number from 1 to 65535/);
  }
});
