// Starts `tarvox serve` on a free port for a test and stops it afterwards. The program is
// $TARVOX (CTest gives the build's), else build/linux/bin/tarvox.
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import http from 'node:http';

const here = path.dirname(fileURLToPath(import.meta.url));
export const tarvox = process.env.TARVOX || path.join(here, '..', '..', 'build', 'linux', 'bin', 'tarvox');

export async function startServe(args = []) {
  const child = spawn(tarvox, ['serve', '--port', '0', ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '', err = '';
  child.stderr.on('data', (d) => { err += d; });
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`tarvox serve did not start in 30 s: ${out}${err}`)), 30000);
    child.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/the cockpit is at (http:\/\/[^\s]+)/);
      if (m) { clearTimeout(timer); resolve(m[1]); }
    });
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`tarvox serve exited ${code}: ${out}${err}`)); });
  });
  const u = new URL(url);
  return {
    url, port: Number(u.port), child,
    output: () => out + err,
    async stop() {
      if (child.exitCode !== null) return child.exitCode;
      const done = new Promise((ok) => child.once('exit', (code) => ok(code)));
      child.kill('SIGTERM');
      const timer = setTimeout(() => child.kill('SIGKILL'), 10000);
      const code = await done;
      clearTimeout(timer);
      return code;
    },
  };
}

// One raw request, the path sent exactly as given (no normalising), with the given headers.
export function request(port, method, rawPath, headers = {}, timeoutMs = 10000) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, method, path: rawPath, headers: { Host: `127.0.0.1:${port}`, ...headers }, agent: false }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    });
    req.setTimeout(timeoutMs, () => req.destroy(new Error(`${method} ${rawPath}: no answer in ${timeoutMs} ms`)));
    req.on('error', reject);
    if (method === 'POST') req.end('');
    else req.end();
  });
}

export async function poll(port, q = 'wait=0') {
  const r = await request(port, 'GET', '/api/poll?' + q);
  if (r.status !== 200) throw new Error(`poll answered ${r.status}`);
  return JSON.parse(r.body.toString());
}

export const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));
