// The debrief page opened from its file in Debian's Chromium until its chart is drawn, measured
// (scripts/debrief-bench.sh runs it): node debrief-bench.mjs PAGE.html [RUNS].
import { chromium } from 'playwright-core';
import { chromiumArgs, chromiumPath } from './cockpit_browser.mjs';

const [file, runsText] = process.argv.slice(2);
const runs = Number(runsText || 5);
const browser = await chromium.launch({ executablePath: chromiumPath, headless: true, args: chromiumArgs });
const times = [];
for (let i = 0; i < runs; i++) {
  const page = await browser.newPage({ viewport: { width: 1500, height: 1000 } });
  const t0 = performance.now();
  await page.goto('file://' + file);
  await page.waitForFunction(() => document.body.dataset.drawn === 'yes', null, { timeout: 30000 });
  times.push(performance.now() - t0);
  await page.close();
}
await browser.close();
times.sort((a, b) => a - b);
const median = times[Math.floor((times.length - 1) / 2)], slowest = times[times.length - 1];
console.log(`${'the page in Chromium, opened until drawn'.padEnd(44)} median ${median.toFixed(0).padStart(5)} ms, ` +
  `slowest ${slowest.toFixed(0).padStart(5)} ms (${runs} runs; the target is under 1000 ms)`);
