// The real driver image on an emulated PC-9801: every script given (by default every example,
// the demo among them) and a seeded set of random scripts are compiled with `pc98gfx compile` and
// replayed by HOST.COM under DOSBox-X's PC-98 machine (the npm package `emulators`, run in
// headless Chromium). HOST.COM alone drives the screen: its INT 18h recorder passes the driver's
// own BIOS calls on. PLANES.BIN and WORKBUF.BIN must equal the native engine's planes and
// WorkBuffer byte for byte, and the emulator's screen, read while HOST.COM holds it, must equal
// `pc98gfx run --png` pixel for pixel. Under the memory manager the results and BIOS calls that
// HOST.COM records (OUT.BIN, BIOS.BIN) must also be those of the real-mode run.
//
//   node tests/pc98/check.mjs [--mode real|v86|both] [--random N] [--seed S] [--out DIR]
//                             [--tool build/pc98gfx] [--image build/pc98gfx.drv]
//                             [--host build/HOST.COM] [SCRIPT...]
//
// --out DIR keeps every run in DIR/NAME-MODE/: the emulator's screen as screen.png, the files
// HOST.COM wrote, the script, and the native engine's native.png beside them.
//
// real  DOS in real mode (no memory manager): SMSW must show PE = 0.
// v86   DOS under the emulator's EMM386 ([dos] xms=true, ems=emm386, emm386 startup active=true):
//       SMSW must show PE = 1 before the driver runs, so that the run cannot quietly become a
//       real-mode one.
// PC98_CHROMIUM names the browser (default: chromium on PATH). Prints one line per run and
// closes with "N passed, N failed"; exits 1 on any failure.
import { spawnSync } from 'node:child_process';
import { accessSync, constants, cpSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync,
         writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { crc32, deflateSync } from 'node:zlib';
import { chromium } from 'playwright-core';
import { launchChromium } from '../../web/test/browser.mjs';
import { decodePng } from '../../web/test/png.mjs';
import { serve } from '../../web/serve.mjs';
import { randomScript } from './random_script.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '../..');
const W = 640, H = 400;

function parseArgs(argv) {
  const o = {
    mode: 'both', random: 12, seed: 1, scripts: [],
    tool: join(root, 'build/pc98gfx'), image: join(root, 'build/pc98gfx.drv'),
    host: join(root, 'build/HOST.COM'),
  };
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) throw new Error(`${a} needs a value`);
      return argv[++i];
    };
    if (a === '--mode') o.mode = value();
    else if (a === '--random') o.random = Number(value());
    else if (a === '--seed') o.seed = Number(value());
    else if (a === '--tool') o.tool = resolve(value());
    else if (a === '--image') o.image = resolve(value());
    else if (a === '--host') o.host = resolve(value());
    else if (a === '--out') o.out = resolve(value());
    else if (a.startsWith('--')) throw new Error(`unknown option ${a}`);
    else o.scripts.push(resolve(a));
  }
  if (!['real', 'v86', 'both'].includes(o.mode)) throw new Error(`unknown mode ${o.mode}`);
  if (!Number.isInteger(o.random) || o.random < 0) throw new Error('--random needs a count');
  return o;
}


function run(cmd, args, cwd) {
  const r = spawnSync(cmd, args, { cwd, encoding: 'utf8', timeout: 120000 });
  if (r.error) throw r.error;
  if (r.status !== 0) throw new Error(`${cmd} ${args.join(' ')}: exit ${r.status}\n${r.stderr}`);
  return r;
}

// The machine: DOSBox-X's PC-9801, and in v86 mode its memory manager. The autoexec never
// reaches the prompt: HOST.COM /H holds the machine once DONE.TXT is written, and a HOST.COM that
// fails returns to the line that prints the failure marker.
const FAILED = 'PC98-HOST-FAILED';
function dosboxConf(v86) {
  return ['[sdl]', 'autolock=false',
          '[dosbox]', 'machine=pc98', 'memsize=16',
          '[cpu]', 'core=normal', 'cputype=pentium', 'cycles=max',
          '[dos]', 'xms=true', v86 ? 'ems=emm386' : 'ems=false', 'umb=false',
          ...(v86 ? ['emm386 startup active=true'] : []),
          '[autoexec]', '@echo off', 'mount c . >NUL', 'c:', 'SMSW.COM',
          'HOST.COM /H',
          `echo ${FAILED}`, ''].join('\n');
}
let options;

// An 8-bit RGB PNG of RGBA pixels, for --out.
function encodePng(rgba, width, height) {
  const chunk = (type, data) => {
    const head = Buffer.alloc(8), tail = Buffer.alloc(4);
    head.writeUInt32BE(data.length, 0);
    head.write(type, 4, 'latin1');
    tail.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
    return Buffer.concat([head, data, tail]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8;
  ihdr[9] = 2;
  const raw = Buffer.alloc(height * (1 + 3 * width));
  for (let y = 0, o = 0; y < height; ++y) {
    raw[o++] = 0;
    for (let x = 0; x < width; ++x, o += 3)
      for (let c = 0; c < 3; ++c) raw[o + c] = rgba[4 * (y * width + x) + c];
  }
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', ihdr),
                        chunk('IDAT', deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

function firstDifference(a, b) {
  const n = Math.min(a.length, b.length);
  for (let i = 0; i < n; ++i)
    if (a[i] !== b[i]) return i;
  return a.length === b.length ? -1 : n;
}

function compareScreen(rgba, png) {
  let differ = 0, first = -1;
  for (let i = 0; i < W * H; ++i) {
    if (rgba[4 * i] !== png[4 * i] || rgba[4 * i + 1] !== png[4 * i + 1] ||
        rgba[4 * i + 2] !== png[4 * i + 2]) {
      if (first < 0) first = i;
      ++differ;
    }
  }
  if (differ === 0) return null;
  const px = (a, i) => `rgb(${a[4 * i]},${a[4 * i + 1]},${a[4 * i + 2]})`;
  return `${differ} pixels differ from the native PNG; the first at (${first % W}, ` +
         `${Math.floor(first / W)}): emulator ${px(rgba, first)}, native ${px(png, first)}`;
}

async function checkOne(page, work, name, text, v86, shared) {
  const dir = mkdtempSync(join(work, 'run-'));
  const script = join(dir, 'script.calls');
  spawnSync('sh', ['-c', 'cat > "$1"', 'sh', script], { input: text });
  run(options.tool, ['run', script, '--png', 'native.png', '--planes', 'native.planes',
                     '--workbuf', 'native.workbuf'], dir);
  run(options.tool, ['compile', script, '-o', 'CALLS.BIN'], dir);
  const files = { ...shared, 'CALLS.BIN': readFileSync(join(dir, 'CALLS.BIN')).toString('base64') };
  const job = {
    conf: dosboxConf(v86), files, done: 'DONE.TXT', failed: FAILED, timeoutMs: 60000,
    settleMs: 150,
    read: ['PE.TXT', 'PLANES.BIN', 'WORKBUF.BIN', 'OUT.BIN', 'BIOS.BIN', 'NOTICE.TXT'],
  };
  const r = await page.evaluate((j) => window.runDos(j), job);
  const file = (n) => (r.files[n] === undefined ? null : Buffer.from(r.files[n], 'base64'));
  const problems = [];
  const pe = file('PE.TXT')?.toString('latin1');
  if (pe !== (v86 ? '1' : '0'))
    problems.push(`SMSW shows PE = ${pe ?? '(no PE.TXT)'}, not ${v86 ? 1 : 0}`);
  if (!r.finished) {
    const notice = file('NOTICE.TXT')?.toString('latin1').trim();
    problems.push(`HOST.COM did not finish (${r.ms} ms)` + (notice ? `: ${notice}` : '') +
                  `; the console ends: ${JSON.stringify(r.printed.slice(-200))}`);
  } else {
    const planes = file('PLANES.BIN'), workbuf = file('WORKBUF.BIN');
    const wantPlanes = readFileSync(join(dir, 'native.planes'));
    const wantWork = readFileSync(join(dir, 'native.workbuf'));
    const at = planes ? firstDifference(planes, wantPlanes) : 0;
    if (at >= 0) problems.push(`PLANES.BIN differs from the native planes at byte ${at}`);
    const wat = workbuf ? firstDifference(workbuf, wantWork) : 0;
    if (wat >= 0) problems.push(`WORKBUF.BIN differs from the native WorkBuffer at byte ${wat}`);
    if (r.width !== W || r.height !== H) {
      problems.push(`the screen is ${r.width} x ${r.height}, not ${W} x ${H}`);
    } else {
      const png = decodePng(readFileSync(join(dir, 'native.png')));
      const why = compareScreen(Buffer.from(r.screen, 'base64'), png.rgba);
      if (why) problems.push(`screen: ${why}`);
    }
  }
  if (options.out) {
    const slug = name.replace(/[^A-Za-z0-9]+/g, '-').replace(/^-/, '');
    const keep = join(options.out, `${slug}-${v86 ? 'v86' : 'real'}`);
    mkdirSync(keep, { recursive: true });
    cpSync(join(dir, 'script.calls'), join(keep, 'script.calls'));
    cpSync(join(dir, 'native.png'), join(keep, 'native.png'));
    for (const n of Object.keys(r.files)) writeFileSync(join(keep, n), file(n));
    if (r.screen)
      writeFileSync(join(keep, 'screen.png'),
                    encodePng(Buffer.from(r.screen, 'base64'), r.width, r.height));
  }
  if (problems.length === 0) rmSync(dir, { recursive: true, force: true });
  else problems.push(`(kept in ${dir})`);
  return { ms: r.ms, problems, results: Buffer.concat([file('OUT.BIN') ?? Buffer.alloc(0),
                                                       file('BIOS.BIN') ?? Buffer.alloc(0)]) };
}

async function main() {
  options = parseArgs(process.argv.slice(2));
  for (const f of [options.tool, options.image, options.host])
    accessSync(f, constants.R_OK);
  const work = mkdtempSync(join(tmpdir(), 'pc98emu-'));
  run('nasm', ['-f', 'bin', '-o', join(work, 'SMSW.COM'), join(here, 'smsw.asm')], work);
  const shared = {
    'HOST.COM': readFileSync(options.host).toString('base64'),
    'PC98GFX.DRV': readFileSync(options.image).toString('base64'),
    'SMSW.COM': readFileSync(join(work, 'SMSW.COM')).toString('base64'),
  };

  const cases = [];
  const scripts = options.scripts.length > 0 ? options.scripts
    : readdirSync(join(root, 'examples')).filter((f) => f.endsWith('.calls')).sort()
        .map((f) => join(root, 'examples', f));
  for (const s of scripts)
    cases.push({ name: relative(process.cwd(), s), text: readFileSync(s, 'utf8') });
  const entries = readFileSync(join(root, 'include/pc98gfx/entries.h'), 'utf8');
  for (let i = 0; i < options.random; ++i) {
    const seed = options.seed + i;
    cases.push({ name: `random seed ${seed}`, text: randomScript(entries, seed) });
  }
  const modes = options.mode === 'both' ? [false, true] : [options.mode === 'v86'];

  const site = mkdtempSync(join(work, 'site-'));
  const dist = join(here, 'node_modules/emulators/dist');
  for (const f of ['emulators.js', 'wdosbox-x-jspi.js', 'wdosbox-x-jspi.wasm'])
    run('cp', [join(dist, f), site], work);
  run('cp', [join(here, 'page.html'), join(site, 'index.html')], work);
  run('cp', [join(here, 'page.js'), site], work);
  const server = await serve(site, 0);
  const browser = await launchChromium(chromium);
  let passed = 0, failed = 0;
  try {
    for (const v86 of modes) {
      for (const c of cases) {
        // A fresh page per run: every boot starts from the same machine.
        const page = await browser.newPage();
        const errors = [];
        page.on('pageerror', (e) => !String(e).includes('ExitStatus') && errors.push(String(e)));
        await page.goto(`http://127.0.0.1:${server.address().port}/`);
        let r;
        try {
          r = await checkOne(page, work, c.name, c.text, v86, shared);
          // The same DOS with and without its memory manager: the results (OUT.BIN) and the
          // BIOS calls (BIOS.BIN) of the two runs must be the same bytes.
          if (!v86) c.realResults = r.results;
          else if (c.realResults && !c.realResults.equals(r.results))
            r.problems.push('OUT.BIN or BIOS.BIN differs from the real-mode run');
        } catch (e) {
          r = { ms: 0, problems: [String(e)] };
        }
        r.problems.push(...errors);
        await page.close();
        const label = `${c.name} (${v86 ? 'v86' : 'real mode'})`;
        if (r.problems.length === 0) {
          ++passed;
          console.log(`ok ${label} ${(r.ms / 1000).toFixed(1)} s`);
        } else {
          ++failed;
          console.log(`FAIL ${label}\n  ${r.problems.join('\n  ')}`);
        }
      }
    }
  } finally {
    await browser.close();
    await new Promise((done) => server.close(done));
  }
  if (failed === 0) rmSync(work, { recursive: true, force: true });
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
}

main().catch((e) => {
  console.error(String(e.stack || e));
  process.exit(1);
});
