// What a program on the same machine might throw at the cockpit's server, one row per attack,
// each with what the server must answer. The server's test runs every row and checks that the
// host kept its pace and a real poll was answered meanwhile; the benchmark
// (scripts/serve-bench.sh) runs them for the page's poll latency and the server's memory.
import net from 'node:net';
import assert from 'node:assert/strict';
import { poll, request, sleep, startServe } from './serve.mjs';

// The server's bounds, as tarvox serve sets them.
export const LIMITS = {
  headerBytes: 8192,   // request line and headers together
  headerCount: 64,
  bodyBytes: 4096,     // whatever the framing
  requestMs: 5000,     // first byte to last
  idleMs: 5000,        // an open connection with no request under way
};

// Opens a connection, writes `parts` (strings or Buffers, with `gapMs` between them), and
// gathers what comes back until the server closes or `timeoutMs` passes.
export function raw(port, parts, { gapMs = 0, timeoutMs = 15000, keepOpen = false } = {}) {
  return new Promise((resolve) => {
    const chunks = [];
    const t0 = Date.now();
    let ended = false, timer = null;
    const s = net.connect(port, '127.0.0.1');
    const finish = (why) => {
      if (ended) return;
      ended = true;
      clearTimeout(timer);
      s.destroy();
      resolve({ text: Buffer.concat(chunks).toString('latin1'), bytes: Buffer.concat(chunks).length, ms: Date.now() - t0, why });
    };
    timer = setTimeout(() => finish('timeout'), timeoutMs);
    s.on('data', (d) => chunks.push(d));
    s.on('end', () => finish('closed'));
    s.on('close', () => finish('closed'));
    s.on('error', () => finish('error'));
    s.on('connect', async () => {
      for (const p of parts) {
        if (ended || s.destroyed) return;
        // A server that refuses early may reset the rest of a large write: that is fine.
        await new Promise((ok) => (s.write(p, () => ok()) ? ok() : s.once('drain', ok)));
        if (gapMs) await sleep(gapMs);
      }
      if (!keepOpen && !ended) s.end();
    });
  });
}

// Many connections at once; resolves with every one's result.
export function many(n, fn) {
  return Promise.all(Array.from({ length: n }, (_, i) => fn(i)));
}

const head = (port, method, path, extra = '') =>
  `${method} ${path} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n${extra}`;
const status = (r) => Number((r.text.match(/^HTTP\/1\.1 (\d{3})/) || [])[1] || 0);
const statuses = (r) => [...r.text.matchAll(/HTTP\/1\.1 (\d{3})/g)].map((m) => Number(m[1]));

function chunked(size, piece = 1000) {
  const parts = [];
  for (let left = size; left > 0; left -= piece) {
    const n = Math.min(piece, left);
    parts.push(`${n.toString(16)}\r\n${'x'.repeat(n)}\r\n`);
  }
  return parts.join('') + '0\r\n\r\n';
}

// Each row: its name, and `run(port)`, which attacks and checks the server's answers. A row
// whose attack holds connections open while the page goes on (`during`) gets its real poll
// sent while they are held.
export const attacks = [
  {
    name: `a chunked body over ${LIMITS.bodyBytes} bytes (10 KB) is refused`,
    async run(port) {
      const r = await raw(port, [head(port, 'POST', '/api/input?do=pause', 'Transfer-Encoding: chunked\r\n\r\n'), chunked(10 * 1024)]);
      assert.equal(status(r), 413, r.text);
    },
  },
  {
    name: 'a 32 MB chunked body is refused before it is read',
    async run(port) {
      const mb = Buffer.from(chunked(1024 * 1024, 64 * 1024).replace(/0\r\n\r\n$/, ''));
      const parts = [head(port, 'POST', '/api/input?do=pause', 'Transfer-Encoding: chunked\r\n\r\n'), ...Array(32).fill(mb)];
      const r = await raw(port, parts);
      assert.equal(status(r), 413, r.text);
    },
  },
  {
    name: 'a Content-Length over the bound is refused',
    async run(port) {
      const r = await raw(port, [head(port, 'POST', '/api/input?do=pause', `Content-Length: ${LIMITS.bodyBytes + 1}\r\n\r\n`)]);
      assert.equal(status(r), 413, r.text);
    },
  },
  {
    name: '1,500 overlapping byte ranges get 416, not the file 1,500 times',
    async run(port) {
      const ranges = Array.from({ length: 1500 }, (_, i) => `${i % 7}-`).join(',');
      const r = await raw(port, [head(port, 'GET', '/voice/tarvox/747/misc/start.wav', `Range: bytes=${ranges}\r\n\r\n`)]);
      assert.equal(status(r), 416, r.text.slice(0, 200));
      assert.ok(r.bytes < 4096, `answered ${r.bytes} bytes`);
      // One range is served as asked.
      const one = await raw(port, [head(port, 'GET', '/voice/tarvox/747/misc/start.wav', 'Range: bytes=0-9\r\nConnection: close\r\n\r\n')]);
      assert.equal(status(one), 206);
      assert.match(one.text, /Content-Range: bytes 0-9\/\d+/);
      assert.match(one.text, /Content-Length: 10\r\n/);
    },
  },
  {
    name: `200,000 headers (2.7 MB) are refused past ${LIMITS.headerCount} headers or ${LIMITS.headerBytes} bytes`,
    async run(port) {
      const line = Buffer.from('X-A: 1\r\n'.repeat(10000));
      const r = await raw(port, [head(port, 'GET', '/api/poll?wait=0'), ...Array(20).fill(line), '\r\n']);
      assert.equal(status(r), 431, r.text);
      const count = await raw(port, [head(port, 'GET', '/api/poll?wait=0', 'X: 1\r\n'.repeat(LIMITS.headerCount) + '\r\n')]);
      assert.equal(status(count), 431, count.text);
    },
  },
  {
    name: `150 connections sending a header byte every 3 s are cut off ${LIMITS.requestMs} ms after their first byte`,
    during: true,
    async run(port) {
      const text = head(port, 'GET', '/api/poll?wait=0', 'X-Slow: ' + 'y'.repeat(40) + '\r\n\r\n');
      const rs = await many(150, () => raw(port, [...text], { gapMs: 3000, timeoutMs: 30000 }));
      for (const r of rs) {
        assert.equal(status(r), 408, r.text);
        assert.ok(r.ms < LIMITS.requestMs + 3000, `held ${r.ms} ms`);
      }
    },
  },
  {
    name: 'a body sent a byte every 2 s is cut off, each byte not restarting the clock',
    during: true,
    async run(port) {
      const r = await raw(port, [head(port, 'POST', '/api/input?do=pause', 'Content-Length: 40\r\n\r\n'), ...'z'.repeat(40)],
        { gapMs: 2000, timeoutMs: 30000 });
      assert.equal(status(r), 408, r.text);
      assert.ok(r.ms < LIMITS.requestMs + 3000, `held ${r.ms} ms`);
    },
  },
  {
    name: `500 idle connections are closed after ${LIMITS.idleMs} ms`,
    during: true,
    async run(port) {
      const rs = await many(500, () => raw(port, [], { keepOpen: true, timeoutMs: 30000 }));
      for (const r of rs) {
        assert.equal(r.why, 'closed');
        assert.ok(r.ms < LIMITS.idleMs + 3000, `held ${r.ms} ms`);
      }
    },
  },
  {
    name: '500 long polls do not hold up the page',
    during: true,
    async run(port) {
      const rs = await many(500, () => raw(port, [head(port, 'GET', '/api/poll?wait=2000&gen=1&seq=999999999&sv=999999999', 'Connection: close\r\n\r\n')]));
      for (const r of rs) assert.equal(status(r), 200, r.text.slice(0, 100));
    },
  },
  {
    name: 'pipelined requests are all answered, in order',
    async run(port) {
      const one = head(port, 'GET', '/api/poll?wait=0', '\r\n');
      const r = await raw(port, [one + one + head(port, 'GET', '/nothing', 'Connection: close\r\n\r\n')]);
      assert.deepEqual(statuses(r), [200, 200, 404]);
    },
  },
  {
    name: 'malformed numbers are refused, never read as a default',
    async run(port) {
      for (const q of ['do=dial&count=NaN', 'do=dial&count=1e3', 'do=dial&count=12345678901234567890', 'do=dial&count=',
        'do=dial&count=0', 'do=dial&count=101', 'do=dial&count=1&count=2', 'do=open&ident=abc', 'do=open', 'do=close&ident=-1',
        'do=step&count=0x10', 'do=press&gauge=deckbar&x=1.5&y=2', 'do=press&gauge=deckbar&x=1&y=2&button=middle',
        'do=speed&value=inf', 'do=speed&value=1e2', 'do=speed&value=NaN']) {
        const r = await request(port, 'POST', '/api/input?' + q);
        assert.equal(r.status, 400, q);
        assert.ok(r.body.length > 1, `${q}: a reason`);
      }
      for (const q of ['gen=abc', 'seq=-1', 'wait=2001', 'sv=1.0']) {
        const r = await request(port, 'GET', '/api/poll?' + q);
        assert.equal(r.status, 400, q);
      }
    },
  },
  {
    name: 'an unknown gauge or window is not found',
    async run(port) {
      for (const q of [`do=press&gauge=${'g'.repeat(3000)}`, 'do=press&gauge=..%2F', 'do=release&gauge=nosuch',
        'do=open&ident=999999']) {
        const r = await request(port, 'POST', '/api/input?' + q);
        assert.equal(r.status, 404, q.slice(0, 60));
        assert.ok(r.body.length > 1, `${q.slice(0, 60)}: a reason`);
      }
      for (const url of ['/api/panel/nosuch.png', '/api/spots/nosuch']) assert.equal((await request(port, 'GET', url)).status, 404, url);
    },
  },
  {
    name: 'input sent right after a Restart reaches the flight that follows',
    async run() {
      // A server of its own, sent both before its host's first cycle takes any input, so that
      // the host finds the pause queued behind the restart.
      const own = await startServe();
      try {
        for (const q of ['do=restart', 'do=pause']) assert.equal((await request(own.port, 'POST', '/api/input?' + q)).status, 200, q);
        let s;
        for (let i = 0; i < 100; ++i) {
          s = await poll(own.port);
          if (s.gen >= 2 && s.state.paused) break;
          await sleep(100);
        }
        assert.ok(s.gen >= 2, 'restarted');
        assert.equal(s.state.paused, true, 'the pause sent after the restart was taken');
      } finally {
        await own.stop();
      }
    },
  },
  {
    name: 'pictures and voices are for this site only; nothing is sniffed; the page runs only its own code',
    async run(port) {
      for (const url of ['/api/panel/deckbar.png', '/voice/tarvox/747/misc/start.wav']) {
        const r = await request(port, 'GET', url);
        assert.equal(r.status, 200, url);
        assert.equal(r.headers['cross-origin-resource-policy'], 'same-origin', url);
      }
      for (const [url, headers] of [['/', {}], ['/app.js', {}], ['/api/poll?wait=0', {}], ['/nothing', {}],
        ['/api/poll?gen=x', {}], ['/', { Origin: 'http://evil.example' }]]) {
        const r = await request(port, 'GET', url, headers);
        assert.equal(r.headers['x-content-type-options'], 'nosniff', `${url} ${r.status}`);
      }
      const csp = (await request(port, 'GET', '/')).headers['content-security-policy'] || '';
      assert.match(csp, /default-src 'self'/);
      assert.doesNotMatch(csp, /unsafe-inline|unsafe-eval|\*/);
    },
  },
  {
    name: 'a NUL in Host, two Hosts or Origins, an empty Origin, a malformed or doubled Content-Length are refused',
    async run(port) {
      const own = `127.0.0.1:${port}`;
      const cases = [
        [`GET / HTTP/1.1\r\nHost: ${own}\0.evil.example\r\n\r\n`, 400],
        [`GET / HTTP/1.1\r\nHost: ${own}\r\nHost: evil.example\r\n\r\n`, 400],
        [`GET / HTTP/1.1\r\nHost: ${own}\r\nOrigin: http://${own}\r\nOrigin: http://evil.example\r\n\r\n`, 400],
        [`GET /api/poll?wait=0 HTTP/1.1\r\nHost: ${own}\r\nOrigin:\r\n\r\n`, 403],
        [`POST /api/input?do=pause HTTP/1.1\r\nHost: ${own}\r\nContent-Length: 12abc\r\n\r\n`, 400],
        [`POST /api/input?do=pause HTTP/1.1\r\nHost: ${own}\r\nContent-Length: 0\r\nContent-Length: 0\r\n\r\n`, 400],
        [`POST /api/input?do=pause HTTP/1.1\r\nHost: ${own}\r\nContent-Length: 0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n`, 400],
        [`GET / HTTP/1.1\r\nHost: ${own}\r\n Folded: line\r\n\r\n`, 400],
      ];
      for (const [text, want] of cases) {
        const r = await raw(port, [text]);
        assert.equal(status(r), want, JSON.stringify(text));
        assert.equal(r.why, 'closed', `${JSON.stringify(text)}: the connection is closed after a refusal`);
      }
      assert.equal((await poll(port)).state.paused, false, 'no refused pause reached the host');
    },
  },
];
