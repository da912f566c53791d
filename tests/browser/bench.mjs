// The cockpit's speed in a real browser (a benchmark, not a test): how long from a click on a
// panel to its redrawn picture on the page, and what the server costs with none, one and ten
// tabs open. Run by scripts/bench-cockpit.sh; prints its figures.
//
//   node bench.mjs [--clicks N] [--seconds S]
import fs from 'node:fs';
import { chromium } from 'playwright-core';
import { chromiumArgs, chromiumPath, defaultViewport } from './cockpit_browser.mjs';
import { startServe, sleep } from './serve.mjs';

const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const clicks = arg('--clicks', 60);
const seconds = arg('--seconds', 10);
const ticksPerSecond = 100;  // USER_HZ on Linux

// The server's processor time (seconds) and resident memory (MB), from /proc.
function usage(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  const cpu = (Number(fields[11]) + Number(fields[12])) / ticksPerSecond;
  const rss = Number((/VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8')) || [])[1] || 0) / 1024;
  return { cpu, rss };
}

async function serverCost(pid, label) {
  const a = usage(pid);
  const t0 = Date.now();
  await sleep(seconds * 1000);
  const b = usage(pid);
  const wall = (Date.now() - t0) / 1000;
  console.log(`${label}: server ${(100 * (b.cpu - a.cpu) / wall).toFixed(1)}% of a core, ${b.rss.toFixed(0)} MB resident`);
}

const percentile = (xs, p) => {
  const s = [...xs].sort((x, y) => x - y);
  return s[Math.min(s.length - 1, Math.floor(p * s.length))];
};

const serve = await startServe();
const pid = serve.child.pid;
const chrome = await chromium.launch({ executablePath: chromiumPath, headless: true, args: chromiumArgs });
const browser = await chrome.newContext({ viewport: defaultViewport });
try {
  await sleep(2000);
  await serverCost(pid, 'no tab');

  const page = await browser.newPage();
  await page.goto(serve.url);
  const spot = (g, s) => page.locator(`.gauge[data-gauge="${g}"] .spot[data-spot="${s}"]`);
  await spot('deckbar', 'FP').click();
  await spot('opsterm', 'T/O RWY').waitFor();
  await sleep(1000);
  // From the press of the button to the redrawn picture decoded on the page.
  await page.evaluate(() => {
    window.benchTimes = [];
    const box = document.querySelector('.gauge[data-gauge="opsterm"]');
    const img = box.querySelector('img');
    box.addEventListener('mousedown', () => { window.benchT0 = performance.now(); }, { capture: true });
    img.addEventListener('load', () => {
      if (window.benchT0 !== undefined) window.benchTimes.push(performance.now() - window.benchT0);
      window.benchT0 = undefined;
    });
  });
  for (let i = 0; i < clicks; ++i) {
    // Up and down in turn, so the figure stays within its range.
    await spot('opsterm', 'T/O RWY').click({ button: i % 2 ? 'left' : 'right' });
    await sleep(400);
  }
  const times = await page.evaluate(() => window.benchTimes);
  console.log(`click to redrawn panel, one tab at 1x: ${times.length} of ${clicks} clicks, median ` +
    `${percentile(times, 0.5).toFixed(0)} ms, p90 ${percentile(times, 0.9).toFixed(0)} ms, ` +
    `max ${Math.max(...times).toFixed(0)} ms`);
  await serverCost(pid, 'one tab');

  // Nine more viewers, each in a browser context of its own: tabs of one browser share six
  // connections to a server, and a tab that is not shown polls once a second.
  const more = [];
  const contexts = [];
  for (let i = 0; i < 9; ++i) {
    const c = await chrome.newContext({ viewport: defaultViewport });
    contexts.push(c);
    const p = await c.newPage();
    await p.goto(serve.url);
    more.push(p);
  }
  await sleep(2000);
  await serverCost(pid, 'ten tabs');
  for (const c of contexts) await c.close();
} finally {
  await chrome.close();
  await serve.stop();
}
