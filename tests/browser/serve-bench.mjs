// The cockpit server under load, measured (a benchmark, not a test): the page's poll latency
// while 500 slow connections send a byte every 3 s, and the server's memory (resident set) at
// the start and after each attack of attacks.mjs. Run by scripts/serve-bench.sh.
import fs from 'node:fs';
import net from 'node:net';
import { startServe, poll, sleep } from './serve.mjs';
import { attacks } from './attacks.mjs';

const rssMb = (pid) => {
  const m = fs.readFileSync(`/proc/${pid}/status`, 'utf8').match(/VmRSS:\s+(\d+) kB/);
  return m ? (Number(m[1]) / 1024).toFixed(1) : '?';
};

async function latencies(port, n, gapMs = 100) {
  const ms = [];
  for (let i = 0; i < n; ++i) {
    const t = process.hrtime.bigint();
    await poll(port, 'wait=0');
    ms.push(Number(process.hrtime.bigint() - t) / 1e6);
    await sleep(gapMs);
  }
  ms.sort((a, b) => a - b);
  return { median: ms[Math.floor(ms.length / 2)], p90: ms[Math.floor(ms.length * 0.9)], max: ms[ms.length - 1] };
}

// `n` connections that each send a byte of a request every `gapMs`, opened again when the
// server cuts one off, until stop() is called.
function slowClients(port, n, gapMs) {
  let stopped = false;
  const sockets = new Set();
  const open = () => {
    if (stopped) return;
    const s = net.connect(port, '127.0.0.1');
    sockets.add(s);
    const text = `GET /api/poll?wait=0 HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nX-Slow: ${'y'.repeat(200)}\r\n\r\n`;
    let i = 0;
    const timer = setInterval(() => { if (i < text.length && !s.destroyed) s.write(text[i++]); }, gapMs);
    s.on('connect', () => s.write(text[i++]));
    s.on('error', () => {});
    s.on('close', () => { clearInterval(timer); sockets.delete(s); setTimeout(open, 10); });
  };
  for (let i = 0; i < n; ++i) open();
  return { stop() { stopped = true; for (const s of sockets) s.destroy(); } };
}

const fmt = (l) => `median ${l.median.toFixed(1)} ms, 90% ${l.p90.toFixed(1)} ms, worst ${l.max.toFixed(1)} ms`;
const serve = await startServe();
const pid = serve.child.pid;
try {
  await sleep(1000);
  console.log(`memory at the start: ${rssMb(pid)} MB`);
  console.log(`poll latency, no load:              ${fmt(await latencies(serve.port, 30))}`);
  const slow = slowClients(serve.port, 500, 3000);
  await sleep(2000);
  console.log(`poll latency, 500 slow connections: ${fmt(await latencies(serve.port, 100))}`);
  console.log(`memory with 500 slow connections: ${rssMb(pid)} MB`);
  slow.stop();
  await sleep(500);
  for (const a of attacks) {
    const t = Date.now();
    let outcome = 'held';
    try { await a.run(serve.port); } catch (e) { outcome = `NOT HELD: ${e.message.split('\n')[0]}`; }
    console.log(`${rssMb(pid).padStart(6)} MB after ${((Date.now() - t) / 1000).toFixed(1).padStart(5)} s: ${a.name} (${outcome})`);
  }
} finally {
  console.log(`tarvox serve exited ${await serve.stop()}`);
}
