// Starts the headless Chromium that the browser checks use (the playground's test and screenshot,
// the emulated PC-9801 check): the chromium found on PATH, or PC98_CHROMIUM, with no outside
// lookups and no background networking; without the sandbox only when running as root, where
// Chromium will not start with it.
//
//   import { chromium } from 'playwright-core';
//   const browser = await launchChromium(chromium);
//
// playwright-core's `chromium` is passed in, so that each check uses the copy of its own folder.
import { accessSync, constants } from 'node:fs';
import { delimiter, join } from 'node:path';

export function findChromium() {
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

export function launchChromium(chromium) {
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: findChromium(), headless: true, args });
}
