// The cockpit's server without a browser: whom it answers, which files it gives, and a hundred
// pages coming and going while the host keeps its pace.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import net from 'node:net';
import { startServe, request, poll, sleep } from './serve.mjs';

let serve;
before(async () => { serve = await startServe(); });
after(async () => { assert.equal(await serve.stop(), 0, 'tarvox serve stops cleanly on SIGTERM'); });

test('requests addressed to another host or from another site are refused', async () => {
  const p = serve.port;
  const own = `http://127.0.0.1:${p}`;
  const cases = [
    // [method, path, headers, status]
    ['GET', '/', {}, 200],
    ['GET', '/', { Host: `localhost:${p}` }, 200],
    ['GET', '/', { Host: `evil.example:${p}` }, 403],
    ['GET', '/', { Host: `127.0.0.1:${p + 1}` }, 403],
    ['GET', '/api/poll?wait=0', { Host: `attacker.test` }, 403],
    ['GET', '/api/poll?wait=0', { Origin: own }, 200],
    ['GET', '/api/poll?wait=0', { Origin: 'http://evil.example' }, 403],
    ['GET', '/api/poll?wait=0', { Origin: `https://127.0.0.1:${p}` }, 403],
    ['GET', '/api/poll?wait=0', { Origin: 'null' }, 403],
    ['POST', '/api/input?do=pause', { Origin: 'http://evil.example' }, 403],
    ['POST', '/api/input?do=pause', { Host: `rebind.example:${p}`, Origin: `http://rebind.example:${p}` }, 403],
    ['GET', '/api/panel/deckbar.png', { Origin: 'http://evil.example' }, 403],
  ];
  for (const [method, url, headers, status] of cases) {
    const r = await request(p, method, url, headers);
    assert.equal(r.status, status, `${method} ${url} ${JSON.stringify(headers)}`);
  }
  // A request with no Host at all names nobody.
  const raw = await new Promise((resolve, reject) => {
    let got = '';
    const s = net.connect(p, '127.0.0.1', () => s.write('GET / HTTP/1.0\r\n\r\n'));
    s.on('data', (d) => { got += d; });
    s.on('end', () => resolve(got));
    s.on('error', reject);
  });
  assert.match(raw, /^HTTP\/1\.[01] 403/);
  // None of the refused pauses reached the host.
  const s = await poll(p);
  assert.equal(s.state.paused, false);
});

test('only the page and the voice pack are served; escapes are not found', async () => {
  const p = serve.port;
  const ok = [
    ['/', 'text/html'], ['/app.js', 'text/javascript'], ['/style.css', 'text/css'],
    ['/voice/tarvox/747/misc/start.wav', 'audio/wav'], ['/api/panel/deckbar.png', 'image/png'],
  ];
  for (const [url, type] of ok) {
    const r = await request(p, 'GET', url);
    assert.equal(r.status, 200, url);
    assert.ok(r.headers['content-type'].startsWith(type), `${url}: ${r.headers['content-type']}`);
  }
  const notFound = [
    '/voice/../CMakeCache.txt', '/voice/tarvox/../../CMakeCache.txt', '/voice/%2e%2e/CMakeCache.txt',
    '/voice/%2E%2E%2FCMakeCache.txt', '/voice//etc/passwd', '/voice/%2fetc%2fpasswd', '/voice/..%5c..%5cetc%5cpasswd',
    '/voice/tarvox/747/misc/./start.wav', '/voice/tarvox/747/misc', '/voice/tarvox/747/misc/nothing.wav',
    '/voice/tarvox/747/misc/start.wav%00.txt', '/../../etc/passwd', '/etc/passwd', '/index.html/../../etc/passwd',
    '/app.js/..', '/api/panel/../deckbar.png', '/api/panel/nothing.png', '/api/panel/%2e%2e%2fx.png', '/simroot/tarvox747.ini',
  ];
  for (const url of notFound) {
    const r = await request(p, 'GET', url);
    assert.ok(r.status === 404 || r.status === 400, `${url} answered ${r.status}`);
    assert.ok(!r.body.toString().includes('root:'), url);
  }
});

test('a link inside the voice pack that leads out of it is not followed', async () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvox-serve-'));
  const secret = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvox-secret-'));
  try {
    fs.mkdirSync(path.join(root, 'sound', 'tarvox'), { recursive: true });
    fs.writeFileSync(path.join(root, 'sound', 'tarvox', 'inside.wav'), 'RIFF');
    fs.writeFileSync(path.join(secret, 'secret.wav'), 'SECRET');
    fs.symlinkSync(secret, path.join(root, 'sound', 'tarvox', 'out'));
    fs.symlinkSync(path.join(secret, 'secret.wav'), path.join(root, 'sound', 'tarvox', 'file.wav'));
    fs.writeFileSync(path.join(root, 'outside.wav'), 'OUTSIDE');
    const own = await startServe(['--sim-root', root]);
    try {
      assert.equal((await request(own.port, 'GET', '/voice/tarvox/inside.wav')).status, 200);
      for (const url of ['/voice/tarvox/out/secret.wav', '/voice/tarvox/file.wav', '/voice/../outside.wav'])
        assert.equal((await request(own.port, 'GET', url)).status, 404, url);
    } finally {
      await own.stop();
    }
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
    fs.rmSync(secret, { recursive: true, force: true });
  }
});

test('bad input is refused with a reason', async () => {
  const p = serve.port;
  for (const url of ['/api/input?do=fly', '/api/input?do=press', '/api/input?do=speed&value=-1', '/api/input?do=speed&value=x']) {
    const r = await request(p, 'POST', url);
    assert.equal(r.status, 400, url);
    assert.ok(r.body.length > 0, url);
  }
  assert.equal((await request(p, 'GET', '/api/input?do=pause')).status, 404, 'input is taken by POST only');
});

// A page that goes away mid-request leaves its socket behind; the server and the host must not
// notice. Half the pages hang up while their poll waits, half hang up before sending a whole
// request.
async function hundredTabs(port) {
  const tabs = [];
  for (let i = 0; i < 100; ++i) {
    tabs.push(new Promise((resolve) => {
      const s = net.connect(port, '127.0.0.1', () => {
        if (i % 2 === 0) s.write(`GET /api/poll?wait=2000&gen=1&seq=999999999 HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n\r\n`);
        else s.write(`GET /api/poll?wait=20`);  // never finished
        setTimeout(() => { s.destroy(); resolve(); }, 50 + (i % 10) * 30);
      });
      s.on('error', () => resolve());
    }));
  }
  await Promise.all(tabs);
}

test('a hundred tabs connecting and vanishing do not slow the host', async () => {
  const p = serve.port;
  const t0 = Date.now();
  const s0 = (await poll(p)).state;
  for (let round = 0; round < 3; ++round) {
    // Real pages too: a hundred polls that complete, alongside the ones that vanish.
    const polls = Array.from({ length: 100 }, () => poll(p, 'wait=300&gen=1&seq=0&sv=0'));
    await Promise.all([hundredTabs(p), ...polls]);
  }
  await sleep(500);
  const started = Date.now();
  const s1 = (await poll(p)).state;
  assert.ok(Date.now() - started < 2000, 'the server still answers at once');
  const seconds = (Date.now() - t0) / 1000;
  const ticks = s1.tick - s0.tick;
  // 18 cycles a second; allow for the poll's own delays at both ends.
  assert.ok(ticks >= 18 * (seconds - 1), `the host ran ${ticks} cycles in ${seconds.toFixed(1)} s`);
  assert.ok(ticks <= 18 * (seconds + 1), `the host ran ${ticks} cycles in ${seconds.toFixed(1)} s`);
  assert.ok(s1.lag < 0.5, `the host is behind its pace by ${s1.lag} s`);
});

test('a viewer that falls behind or joins late gets the whole picture again', async () => {
  const p = serve.port;
  const fresh = await poll(p, 'wait=0');
  assert.equal(fresh.reset, true);
  assert.ok(fresh.events.some((e) => e.t === 'line' && e.text.includes('At the gate')), 'the timeline from the start');
  const again = await poll(p, `wait=0&gen=${fresh.gen}&seq=${fresh.seq}&sv=${fresh.sv}`);
  assert.equal(again.reset, false);
  const future = await poll(p, `wait=0&gen=${fresh.gen}&seq=${fresh.seq + 1000}&sv=0`);
  assert.equal(future.reset, true, 'a sequence number from the future means a restarted host');
});

test('a scenario\'s lines run first, and the flight goes on after them or after a line that fails', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvox-scn-'));
  try {
    const good = path.join(dir, 'good.scn');
    fs.writeFileSync(good, 'load all\nat 0:01 click deckbar FP\nexpect window "Tarvox Dispatch Terminal" open within 1s\n');
    const bad = path.join(dir, 'bad.scn');
    fs.writeFileSync(bad, 'load all\nat 0:01 click opsterm NO SUCH SPOT\n');
    for (const [file, status] of [[good, 'done'], [bad, 'stopped: ']]) {
      const s = await startServe(['--speed', '4', file]);
      try {
        let r;
        for (let i = 0; i < 40; ++i) {
          r = await poll(s.port, 'wait=0');
          if (r.state && r.state.tick > 18 * 2) break;  // no state yet while the flight starts
          await sleep(100);
        }
        assert.ok(r.state.scenario.startsWith(status), `${path.basename(file)}: ${r.state.scenario}`);
        const t0 = r.state.tick;
        await sleep(300);
        assert.ok((await poll(s.port, 'wait=0')).state.tick > t0, 'the host flies on');
        if (status === 'done') {
          assert.ok(r.state.windows.some((w) => w.title === 'Tarvox Dispatch Terminal'));
          assert.ok(r.events.some((e) => e.t === 'line' && /check\s+passed: expect window/.test(e.text)));
        } else {
          assert.ok(r.events.some((e) => e.t === 'line' && /scenario\s+stopped: .*NO SUCH SPOT/.test(e.text)));
        }
      } finally {
        await s.stop();
      }
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('bad command lines and a port in use end with a clear message', async () => {
  const { spawnSync } = await import('node:child_process');
  const { tarvox } = await import('./serve.mjs');
  const cases = [
    [['serve', '--port', '70000'], 2, /--port needs a port number/],
    [['serve', '--name', 'box.local'], 2, /--name goes with --listen/],
    [['serve', '/no/such/file.scn'], 2, /no\/such\/file\.scn/],
    [['serve', '--port', String(serve.port)], 3, /cannot listen on 127\.0\.0\.1 port/],
  ];
  for (const [args, code, message] of cases) {
    const r = spawnSync(tarvox, args, { encoding: 'utf8', timeout: 30000 });
    assert.equal(r.status, code, `${args.join(' ')}: ${r.stderr}`);
    assert.match(r.stderr, message);
  }
});

test('presses and releases racing on two connections while paused never stop go on, step and restart', async () => {
  const s = await startServe(['--speed', '4']);
  try {
    const p = s.port;
    const post = (q) => request(p, 'POST', '/api/input?' + q);
    const state = async () => (await poll(p, 'wait=0')).state;
    const until = async (what, pred) => {
      for (let i = 0; i < 200; ++i) {
        const st = await state();
        if (pred(st)) return st;
        await sleep(50);
      }
      assert.fail(`the host never showed: ${what}`);
    };
    for (let round = 0; round < 3; ++round) {
      assert.equal((await post('do=pause')).status, 200);
      await until('paused', (st) => st.paused);
      // Each press and its release sent at once on connections of their own, in rounds, on a
      // blank part of the control bar and on a spot, with both buttons.
      for (let i = 0; i < 12; ++i) {
        const at = i % 2 ? 'x=2&y=2' : 'x=400&y=20';
        const button = i % 3 ? 'left' : 'right';
        const codes = await Promise.all([
          post(`do=press&gauge=deckbar&${at}&button=${button}`),
          post(`do=release&gauge=deckbar&${at}&button=${button}`),
        ]);
        for (const r of codes) assert.equal(r.status, 200, `round ${round}.${i}: ${r.body}`);
      }
      const t0 = (await state()).tick;
      assert.equal((await post('do=step&count=1')).status, 200);
      await until('one step', (st) => st.tick === t0 + 1 && st.paused);
      assert.equal((await post('do=resume')).status, 200);
      await until('going on', (st) => st.tick > t0 + 18 && !st.paused);
    }
    const gen = (await poll(p, 'wait=0')).gen;
    assert.equal((await post('do=pause')).status, 200);
    await Promise.all([post('do=press&gauge=deckbar&x=2&y=2'), post('do=release&gauge=deckbar&x=2&y=2')]);
    assert.equal((await post('do=restart')).status, 200);
    await until('a new flight', () => true);
    for (let i = 0; i < 100 && (await poll(p, 'wait=0')).gen === gen; ++i) await sleep(50);
    assert.ok((await poll(p, 'wait=0')).gen > gen, 'the flight started again');
  } finally {
    await s.stop();
  }
});

// Every attack of attacks.mjs, one after another on the same server: each is refused or held as
// its row says, while the host keeps its pace of 18 cycles a second and a real poll (and a
// real input) is answered within a second.
test('attacks from this machine are refused or held, and the page keeps its service', async (t) => {
  const { attacks } = await import('./attacks.mjs');
  const p = serve.port;
  for (const attack of attacks) {
    await t.test(attack.name, async () => {
      const s0 = (await poll(p)).state;
      const t0 = Date.now();
      const running = attack.run(p);
      running.catch(() => {});  // its failure is reported where it is awaited
      // While an attack that holds connections is under way, the page's own requests go on.
      if (attack.during) await sleep(1500);
      const asked = Date.now();
      const seen = await poll(p, 'wait=0');
      const answeredIn = Date.now() - asked;
      const input = Date.now();
      assert.equal((await request(p, 'POST', '/api/input?do=dial&count=1')).status, 200);
      const inputIn = Date.now() - input;
      await running;
      assert.ok(answeredIn < 1000, `a real poll took ${answeredIn} ms`);
      assert.ok(inputIn < 1000, `a real input took ${inputIn} ms`);
      await sleep(200);
      const s1 = (await poll(p)).state;
      if (s1.tick < s0.tick || seen.gen !== (await poll(p)).gen) return;  // a restart row: counted afresh
      const seconds = (Date.now() - t0) / 1000;
      const ticks = s1.tick - s0.tick;
      assert.ok(ticks >= 18 * (seconds - 1), `the host ran ${ticks} cycles in ${seconds.toFixed(1)} s`);
      assert.ok(s1.lag < 0.5, `the host is behind its pace by ${s1.lag} s`);
    });
  }
});
