// A static file server on the loopback address for the browser tests and
// for playing the web build locally. Files are sent gzip-compressed when the
// browser accepts it (as a real host would), compressed once and kept.
//
// As a program: node web/test/server.js [SITE_DIR] [PORT]
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');
const zlib = require('zlib');

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json',
  '.png': 'image/png',
  '.webp': 'image/webp',
  '.ico': 'image/x-icon',
};
// Already compressed formats are sent as they are.
const compressible = new Set(['.html', '.js', '.wasm', '.data', '.json']);

function send(res, req, headers, body) {
  res.writeHead(200, { ...headers, 'Content-Length': body.length });
  res.end(req.method === 'HEAD' ? undefined : body);
}

// Starts serving `root` on 127.0.0.1; resolves to { server, url, requests }.
// `requests` lists every path asked for, in order. `hold(path)` may return a
// promise: that file is sent when it resolves (a slow network, for tests).
// Where `fail(path)` returns true, that request is answered 503 (a network
// failure, for tests).
function serve(root, port = 0, { hold, fail } = {}) {
  root = path.resolve(root);
  const cache = new Map();
  const requests = [];
  const server = http.createServer((req, res) => {
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    } catch (e) {
      res.writeHead(400).end('bad request');
      return;
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(root, path.normalize(name));
    // Nothing outside the site folder is served.
    if (file !== root && !file.startsWith(root + path.sep)) {
      res.writeHead(403).end('forbidden');
      return;
    }
    requests.push(name);
    if (fail && fail(name)) {
      res.writeHead(503, { 'Content-Type': 'text/plain' }).end('unavailable');
      return;
    }
    Promise.resolve(hold && hold(name)).then(() => fs.readFile(file, (err, body) => {
      if (err) {
        res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
        return;
      }
      const ext = path.extname(file);
      const headers = {
        'Content-Type': types[ext] || 'application/octet-stream',
        'Cache-Control': 'no-cache',
      };
      const gzip = compressible.has(ext) && /\bgzip\b/.test(req.headers['accept-encoding'] || '');
      if (!gzip) {
        send(res, req, headers, body);
        return;
      }
      // Compressed off the event loop, so a large file never stalls the
      // other requests; kept while the file keeps its size.
      let packed = cache.get(file);
      if (!packed || packed.size !== body.length) {
        packed = { size: body.length, data: new Promise((done) => zlib.gzip(body, { level: 9 }, (e, z) => done(z))) };
        cache.set(file, packed);
      }
      packed.data.then((z) => send(res, req, { ...headers, 'Content-Encoding': 'gzip' }, z));
    }));
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      resolve({ server, url: `http://127.0.0.1:${server.address().port}/`, requests });
    });
  });
}

module.exports = { serve };

if (require.main === module) {
  const root = process.argv[2] || path.join(__dirname, '../../build-web/site');
  const port = Number(process.argv[3] || 8080);
  serve(root, port).then(({ url }) => console.log(`karakuri: serving ${root} at ${url}`));
}
