// A static file server for the playground, on the loopback address only.
//
//   node web/serve.mjs DIR [PORT]       serve DIR on http://127.0.0.1:PORT/ (default 8098)
//   import { serve } from './serve.mjs'; const server = await serve(dir, 0);  // any free port
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';
import { pathToFileURL } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.calls': 'text/plain; charset=utf-8',
};

export function serve(dir, port = 8098, host = '127.0.0.1') {
  const base = normalize(dir + sep);
  const server = createServer(async (req, res) => {
    let path;
    try {
      path = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (path.endsWith('/')) path += 'index.html';
    const file = normalize(join(base, path));
    if (!file.startsWith(base) || (req.method !== 'GET' && req.method !== 'HEAD')) {
      res.writeHead(404).end();
      return;
    }
    try {
      const body = await readFile(file);
      res.writeHead(200, {
        'Content-Type': types[extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-cache',
      });
      res.end(req.method === 'HEAD' ? undefined : body);
    } catch {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
    }
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

// Why a port could not be listened on, in a line for the user.
function listenProblem(err, port) {
  switch (err.code) {
  case 'EADDRINUSE':
    return `port ${port} is already in use on 127.0.0.1; choose another with --port N`;
  case 'EACCES':
    return `port ${port} may not be used by this user; choose one above 1023 with --port N`;
  default:
    return `cannot listen on 127.0.0.1 port ${port}: ${err.message}`;
  }
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [dir, portArg = '8098'] = process.argv.slice(2);
  const port = Number(portArg);
  if (!dir || !/^\d+$/.test(portArg) || port > 65535) {
    console.error('usage: node web/serve.mjs DIR [PORT]   (PORT from 0 to 65535)');
    process.exit(2);
  }
  try {
    const server = await serve(dir, port);
    console.log(`serving ${dir} on http://127.0.0.1:${server.address().port}/ (Ctrl+C stops)`);
  } catch (err) {
    console.error('serve.mjs: ' + listenProblem(err, port));
    process.exit(1);
  }
}
