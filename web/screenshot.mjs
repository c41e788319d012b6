// Takes a screenshot of the playground with the demo loaded, for the README.
//
//   node web/screenshot.mjs [SITE] [OUT.png]      defaults: build-web/site, docs/playground.png
//
// The browser is the chromium found on PATH (or PC98_CHROMIUM); the page is served on loopback.
import { accessSync, constants } from 'node:fs';
import { delimiter, join } from 'node:path';
import { chromium } from 'playwright-core';
import { serve } from './serve.mjs';

const site = process.argv[2] || 'build-web/site';
const out = process.argv[3] || 'docs/playground.png';

function findChromium() {
  if (process.env.PC98_CHROMIUM) return process.env.PC98_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      try {
        accessSync(join(dir, name), constants.X_OK);
        return join(dir, name);
      } catch {}
    }
  }
  throw new Error('chromium not found on PATH');
}

const server = await serve(site, 0);
const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
              '--disable-component-update', '--disable-sync',
              '--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1'];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await chromium.launch({ executablePath: findChromium(), headless: true, args });
try {
  const page = await browser.newPage({ viewport: { width: 1640, height: 720 } });
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForFunction(() => document.body.dataset.ready === '1', null, { timeout: 30000 });
  await page.check('#scale-1');
  await page.evaluate(() => document.getElementById('script').blur());
  await page.screenshot({ path: out });
  console.log(`screenshot: ${out}`);
} finally {
  await browser.close();
  server.close();
}
