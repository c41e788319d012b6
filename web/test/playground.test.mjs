// End-to-end test of the playground in headless Chromium: scripts typed into the page must give
// the screen, the result lines and the diagnostics that the native host tool gives for the same
// script, pixel for pixel and byte for byte.
//
//   node --test web/test/playground.test.mjs
//
// PC98_WEB_SITE  the built site (default build-web/site, from web/build.sh)
// PC98_TOOL      the native host tool (default build/pc98gfx)
// PC98_CHROMIUM  the browser (default: chromium found on PATH)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { accessSync, constants, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync,
         existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';
import { decodePng } from './png.mjs';
import { serve } from '../serve.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const site = resolve(process.env.PC98_WEB_SITE || join(root, 'build-web/site'));
const tool = resolve(process.env.PC98_TOOL || join(root, 'build/pc98gfx'));
const examplesDir = join(root, 'examples');
const W = 640, H = 400;

function findChromium() {
  if (process.env.PC98_CHROMIUM) return process.env.PC98_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const file = join(dir, name);
      try {
        accessSync(file, constants.X_OK);
        return file;
      } catch {}
    }
  }
  throw new Error('chromium not found on PATH (Debian: apt-get install chromium)');
}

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
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  browser = await chromium.launch({ executablePath: findChromium(), headless: true, args });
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
