// A replay in the cockpit's page, measured (scripts/debrief-bench.sh runs it): the whole built-in
// day opened as a replay (flown again once, its moments kept), then the slider moved to moments
// picked at random, each until the page shows it with every panel's picture loaded.
// node replay-bench.mjs JOURNAL.jsonl [MOVES]
import { launchChromium } from './cockpit_browser.mjs';
import { startServe } from './serve.mjs';

const [journal, movesText] = process.argv.slice(2);
const moves = Number(movesText || 60);
const serve = await startServe(['--replay', journal]);
const chrome = await launchChromium({ viewport: { width: 1500, height: 1000 } });
try {
  const page = await chrome.browser.newPage();
  const shown = (t) => page.waitForFunction((tick) => document.body.dataset.replayTick === String(tick) &&
    [...document.querySelectorAll('.gauge img')].every((i) => i.complete && i.naturalWidth > 0), t, { timeout: 60000, polling: 'raf' });
  let t0 = performance.now();
  await page.goto(serve.url + 'replay?flight=0');
  await shown(0);
  const open = performance.now() - t0;
  const end = Number(await page.locator('#replay-slider').getAttribute('max'));
  // The same moments every run: a small generator of its own, not Math.random.
  let seed = 12345;
  const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  const times = [], applied = [];
  for (let i = 0; i < moves; i++) {
    const t = Math.floor(next() * end);
    t0 = performance.now();
    await page.locator('#replay-slider').evaluate((el, v) => {
      el.value = String(v);
      el.dispatchEvent(new Event('input', { bubbles: true }));
    }, t);
    await page.waitForFunction((tick) => document.body.dataset.replayTick === String(tick), t, { timeout: 60000, polling: 'raf' });
    applied.push(performance.now() - t0);
    await shown(t);
    times.push(performance.now() - t0);
  }
  times.sort((a, b) => a - b);
  applied.sort((a, b) => a - b);
  const at = (q, list = times) => list[Math.min(list.length - 1, Math.floor(q * list.length))];
  console.log(`${'a move to a moment, its state shown'.padEnd(44)} median ${at(0.5, applied).toFixed(0).padStart(5)} ms, ` +
    `p90 ${at(0.9, applied).toFixed(0).padStart(5)} ms`);
  console.log(`${'the day opened as a replay (flown again)'.padEnd(44)} ${open.toFixed(0).padStart(5)} ms`);
  console.log(`${'a move to a moment, until shown'.padEnd(44)} median ${at(0.5).toFixed(0).padStart(5)} ms, ` +
    `p90 ${at(0.9).toFixed(0).padStart(5)} ms, slowest ${times[times.length - 1].toFixed(0).padStart(5)} ms ` +
    `(${moves} moves; the target is p90 under 150 ms)`);
} finally {
  await chrome.close();
  await serve.stop();
}
