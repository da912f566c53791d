// The cockpit in a real browser: Debian's Chromium, headless, driven by Playwright. One flight
// at the gate is flown by clicking, as a person would: the control bar, the dispatch terminal's
// steppers, the dial, START, and the preflight checklist with its voices.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { openCockpit } from './cockpit_browser.mjs';
import { sleep } from './serve.mjs';

let cockpit, page;

before(async () => {
  cockpit = await openCockpit({});
  ({ page } = cockpit);
});

after(async () => {
  if (cockpit) await cockpit.close();
});

const spot = (gauge, label) => page.locator(`.gauge[data-gauge="${gauge}"] .spot[data-spot="${label}"]`);
const timeline = () => page.locator('#timeline').innerText();

async function waitForLine(re, timeout = 10000) {
  const until = Date.now() + timeout;
  for (;;) {
    const text = await timeline();
    if (re.test(text)) return text;
    if (Date.now() > until) assert.fail(`the timeline never showed ${re}; its end:\n${text.split('\n').slice(-15).join('\n')}`);
    await sleep(100);
  }
}

const tick = async () => Number(await page.locator('body').getAttribute('data-tick'));

test('the page shows the control bar, the dial and the aircraft at the gate', async () => {
  await spot('deckbar', 'FP').waitFor();
  const bar = page.locator('.window[data-title="Tarvox Control Bar"] .gauge img');
  await bar.waitFor();
  assert.ok(await bar.evaluate((img) => img.complete && img.naturalWidth === 853), 'the bar is drawn at its size');
  assert.equal(await page.locator('#dial-value').innerText(), '0');
  assert.equal(await page.locator('#ac-heading').innerText(), '270 °');
  assert.equal(await page.locator('#ac-ground').innerText(), 'on the ground');
  assert.equal(await page.locator('#ac-brake').innerText(), 'set');
  await waitForLine(/captain\s+-- At the gate/);
});

test('FP on the bar opens the dispatch terminal', async () => {
  await spot('deckbar', 'FP').click();
  await page.locator('.window[data-title="Tarvox Dispatch Terminal"] .gauge[data-gauge="opsterm"] img').waitFor();
  await waitForLine(/captain\s+presses deckbar FP/);
  await waitForLine(/opens "Tarvox Dispatch Terminal"/);
});

test('the terminal\'s steppers change its figures, both buttons, and its picture follows', async () => {
  const img = page.locator('.gauge[data-gauge="opsterm"] img');
  const before = Number(await img.getAttribute('data-v'));
  await spot('opsterm', 'T/O RWY').click({ button: 'right' });
  await waitForLine(/captain\s+right-presses opsterm T\/O RWY/);
  await waitForLine(/sets rwy = 1 \(was 0\)/);
  await spot('opsterm', 'T/O RWY').click({ button: 'right' });
  await waitForLine(/sets rwy = 2 \(was 1\)/);
  await spot('opsterm', 'T/O RWY').click();
  await waitForLine(/sets rwy = 1 \(was 2\)/);
  // A quick click on a spot that repeats while held is one step, not two.
  await sleep(500);
  assert.equal([...(await timeline()).matchAll(/sets rwy = /g)].length, 3);
  // Held down, it steps once, then repeats every cycle until let go.
  const box = await spot('opsterm', 'T/O RWY').boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down({ button: 'right' });
  await sleep(1000);
  await page.mouse.up({ button: 'right' });
  await sleep(400);
  const rwy = () => timeline().then((t) => Math.max(...[...t.matchAll(/sets rwy = (\d+)/g)].map((m) => Number(m[1]))));
  const held = await rwy();
  assert.ok(held >= 6, `held for a second, the runway went up to ${held}`);
  await sleep(500);
  assert.equal(await rwy(), held, 'let go, it stops');
  await page.waitForFunction((v) => Number(document.querySelector('.gauge[data-gauge="opsterm"] img').dataset.v) > v, before);
});

test('the dial steps with its buttons and the keyboard', async () => {
  await page.locator('#dial-up').click();
  await waitForLine(/captain\s+key DIAL_UP/);
  await page.keyboard.press('ArrowDown');
  await waitForLine(/captain\s+key DIAL_DOWN/);
});

test('START, then the preflight checklist flown by clicking, its voices starting at their ticks', async () => {
  await spot('opsterm', 'START').click();
  await waitForLine(/says misc\\start\.wav/);
  const start = page.locator('#voices audio[data-path$="misc\\\\start.wav"]');
  await start.waitFor({ state: 'attached' });
  const [host, seen] = [Number(await start.getAttribute('data-tick')), Number(await start.getAttribute('data-started-at'))];
  assert.ok(seen - host >= -1 && seen - host <= 9, `started at tick ${seen}, the host at ${host}`);
  await page.waitForFunction(() => {
    const a = document.querySelector('#voices audio[data-path$="misc\\\\start.wav"]');
    return !a || a.dataset.playing === '1';
  });

  await spot('deckbar', 'PF').click();
  await waitForLine(/sets checklist = 1000/);
  // The captain steps the dial each time the first officer has spoken, until the checklist ends.
  const heard = [];
  let checked = 0;
  for (let step = 0; step < 10; ++step) {
    const text = await timeline();
    if (/sets checklist = 0 \(was 1000\)/.test(text)) break;
    await page.locator('#dial-up').click();
    const clicked = Date.now();
    // Looked at as soon as the timeline names a new voice, while it is still playing.
    while (Date.now() - clicked < 4000) {
      const said = [...(await timeline()).matchAll(/says (pf\\\S+\.wav)/g)].map((m) => m[1]);
      for (const v of said.filter((v) => !heard.includes(v))) {
        heard.push(v);
        const a = page.locator(`#voices audio[data-path$="${v.replace(/\\/g, '\\\\')}"]`);
        if ((await a.count()) === 0) continue;  // already over and gone
        const host = Number(await a.getAttribute('data-tick'));
        const seen = Number(await a.getAttribute('data-started-at'));
        assert.ok(seen - host >= -1 && seen - host <= 9, `${v}: started at tick ${seen}, the host at ${host}`);
        assert.notEqual(await a.getAttribute('data-missing'), '1', `${v} has its file in the voice pack`);
        ++checked;
      }
      await sleep(100);
    }
  }
  await waitForLine(/sets checklist = 0 \(was 1000\)/, 15000);
  assert.ok(heard.length >= 3 && heard[0] === 'pf\\1.wav', `the checklist's voices: ${heard.join(', ')}`);
  assert.ok(checked >= 2, `${checked} of the checklist's voices were still playing when looked at`);
  // Each voice went away when the host ended it.
  await page.waitForFunction(() => document.querySelectorAll('#voices audio[data-path*="\\\\pf\\\\"]').length === 0);
});

test('the before-start checklist flown by clicking, at four times the pace', async () => {
  await page.locator('#speed').selectOption('4');
  await page.waitForFunction(() => document.querySelector('#speed').value === '4');
  await spot('deckbar', 'BS').click();
  await waitForLine(/sets checklist = 2000/);
  for (let step = 0; step < 14; ++step) {
    if (/sets checklist = 0 \(was 2000\)/.test(await timeline())) break;
    await page.locator('#dial-up').click();
    await sleep(1300);
  }
  const text = await waitForLine(/sets checklist = 0 \(was 2000\)/, 10000);
  for (const v of ['bs\\1.wav', 'bs\\2.wav', 'trim\\5a.wav', 'bs\\6.wav'])
    assert.ok(text.includes('says ' + v), `the first officer said ${v}`);
  await page.locator('#speed').selectOption('1');
  await page.waitForFunction(() => document.body.dataset.speed === '1');
});

test('the cockpit for the README', async () => {
  const out = process.env.TARVOX_SCREENSHOT || path.join(os.tmpdir(), 'tarvox-cockpit.png');
  await page.screenshot({ path: out });
  assert.ok(fs.statSync(out).size > 10000);
});

test('pause, step and restart', async () => {
  await page.locator('#pause').click();
  await page.locator('#pause.on').waitFor();
  const t0 = await tick();
  await sleep(600);
  assert.equal(await tick(), t0, 'paused, the host stands still');
  await page.locator('#step').click();
  await page.waitForFunction((t) => Number(document.body.dataset.tick) === t + 1, t0);
  await page.locator('#step-second').click();
  await page.waitForFunction((t) => Number(document.body.dataset.tick) === t + 19, t0);
  await page.keyboard.press(' ');
  await page.locator('#pause:not(.on)').waitFor();
  await page.waitForFunction((t) => Number(document.body.dataset.tick) > t + 25, t0);

  await page.locator('#restart').click();
  await page.locator('.window[data-title="Tarvox Dispatch Terminal"]').waitFor({ state: 'detached' });
  await page.waitForFunction(() => !document.querySelector('#timeline').innerText.includes('presses deckbar FP'));
  await waitForLine(/-- At the gate/);
  assert.ok((await tick()) < t0, 'the flight starts again from its first cycle');
});

// A point of a panel that is on none of its spots, in page pixels.
async function blankPoint(gauge) {
  return page.evaluate((name) => {
    const box = document.querySelector(`.gauge[data-gauge="${name}"]`);
    const r = box.getBoundingClientRect();
    for (let y = r.top + 2; y < r.bottom - 2; y += 3)
      for (let x = r.left + 2; x < r.right - 2; x += 3) {
        const el = document.elementFromPoint(x, y);
        if (el && box.contains(el) && !el.classList.contains('spot')) return { x, y };
      }
    return null;
  }, gauge);
}

test('paused, fast clicks on a panel never stop Go on, Step and Restart', async () => {
  await spot('deckbar', 'FP').waitFor();
  const p = await blankPoint('deckbar');
  assert.ok(p, 'the control bar has a blank part');
  const pause = async (on) => {
    if ((await page.locator('#pause.on').count() > 0) !== on) await page.locator('#pause').click();
    await page.locator(on ? '#pause.on' : '#pause:not(.on)').waitFor();
  };
  const clicks = async () => { for (let i = 0; i < 20; ++i) await page.mouse.click(p.x, p.y); };
  for (let round = 0; round < 2; ++round) {
    await pause(true);
    await clicks();
    const t0 = await tick();
    await pause(false);
    await page.waitForFunction((t) => Number(document.body.dataset.tick) > t + 18, t0);
    await pause(true);
    await clicks();
    const t1 = await tick();
    await page.locator('#step').click();
    await page.waitForFunction((t) => Number(document.body.dataset.tick) === t + 1, t1);
    await page.locator('#step').click();
    await page.waitForFunction((t) => Number(document.body.dataset.tick) === t + 2, t1);
  }
  await clicks();
  const gen = await page.evaluate(() => Number(document.body.dataset.gen));
  await page.locator('#restart').click();
  await page.waitForFunction((g) => Number(document.body.dataset.gen) > g, gen);
  await waitForLine(/-- At the gate/);
  await pause(false);
  const t2 = await tick();
  await page.waitForFunction((t) => Number(document.body.dataset.tick) > t + 18, t2);
});
