// Runs one DOS session on the emulated PC-9801 in this page: boots DOSBox-X's PC-98 machine with
// the given files in its root (mounted as C:), runs the autoexec until the marker file appears
// or a failure line is printed, and hands back the screen and the files asked for.
'use strict';

emulators.pathPrefix = '/';

function fromBase64(s) {
  const bin = atob(s);
  const bytes = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; ++i) bytes[i] = bin.charCodeAt(i);
  return bytes;
}

function toBase64(bytes) {
  let s = '';
  for (let i = 0; i < bytes.length; i += 0x8000)
    s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(s);
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// job: { conf, files: {NAME: base64}, done: NAME, failed: LINE, read: [NAME], timeoutMs, settleMs }
window.runDos = async (job) => {
  const init = [{ dosboxConf: job.conf, jsdosConf: { version: '8' } }];
  for (const [path, b64] of Object.entries(job.files))
    init.push({ path, contents: fromBase64(b64) });
  const ci = await emulators.dosboxXJspiDirect(init);
  let printed = '';
  ci.events().onStdout((text) => (printed += text));
  const started = Date.now();
  const has = async (name) => ((await ci.fsTree()).nodes || []).some((n) => n.name === name);
  let finished = false;
  try {
    while (Date.now() - started < job.timeoutMs) {
      if (printed.includes(job.failed)) break;
      if (await has(job.done)) {
        finished = true;
        break;
      }
      await sleep(50);
    }
    const result = { finished, printed, ms: Date.now() - started, files: {} };
    if (finished) {
      // The screen once it stops changing: two frames alike, a settle time apart.
      await sleep(job.settleMs);
      let shot = await ci.screenshot();
      for (let tries = 0; tries < 20; ++tries) {
        await sleep(job.settleMs);
        const again = await ci.screenshot();
        const same = again.data.length === shot.data.length &&
                     again.data.every((v, i) => v === shot.data[i]);
        shot = again;
        if (same) break;
      }
      result.width = shot.width;
      result.height = shot.height;
      result.screen = toBase64(new Uint8Array(shot.data.buffer));
    }
    for (const name of job.read) {
      try {
        result.files[name] = toBase64(await ci.fsReadFile(name));
      } catch {
        // Missing: the caller reports it.
      }
    }
    return result;
  } finally {
    await ci.exit();
  }
};
