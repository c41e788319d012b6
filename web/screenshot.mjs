// Takes a screenshot of the playground with the demo loaded, for the README.
//
//   node web/screenshot.mjs [SITE] [OUT.png]      defaults: build-web/site, docs/playground.png
//
// The browser is the chromium found on PATH (or PC98_CHROMIUM); the page is served on loopback.
import { chromium } from 'playwright-core';
import { launchChromium } from './test/browser.mjs';
import { serve } from './serve.mjs';

const site = process.argv[2] || 'build-web/site';
const out = process.argv[3] || 'docs/playground.png';


const server = await serve(site, 0);
const browser = await launchChromium(chromium);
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
