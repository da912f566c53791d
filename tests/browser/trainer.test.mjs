// The built-in day with a person as captain, in Debian's Chromium: chosen in the page's picker,
// then flown by clicks from the gate to the gate, doing what the guide line says on the spot it
// lights, at 8 times the pace while the captain acts and 64 times while the simulator's part
// runs (and at the day's own pace for a press whose moment is on the clock: dispatch picks the
// day's events from the seconds START is pressed at, and the guide offers that pace). The
// company radio and the oxygen test are closed by their windows' x, which does what their
// close spot does. All day the page sends nothing the server refuses, the guide never says
// "soon" and nothing glows before its step is due.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openCockpit } from './cockpit_browser.mjs';
import { sleep } from './serve.mjs';

let cockpit, serve, page, consoleErrors, refused;
const glowEarly = new Set();

before(async () => {
  cockpit = await openCockpit({ ready: true });
  ({ serve, page, consoleErrors, refused } = cockpit);
});

after(async () => {
  if (cockpit) await cockpit.close();
});

const timeline = () => page.locator('#timeline').innerText();
const SPEED = 64, ACTING = 8;

test('the picker starts the built-in day with the person as captain, the guide at its first step', async () => {
  await page.locator('#flight').selectOption({ label: 'The built-in day, you as captain' });
  await page.waitForFunction(() => document.body.dataset.flight === 'captain');
  await page.locator('#guide').waitFor();
  await page.waitForFunction(() => document.querySelector('#guide-text').textContent === 'Press FP on the control bar');
  assert.match(await page.locator('#guide-step').innerText(), /step 1 of \d+/);
  // The spot it names glows; nothing moves on without the captain.
  assert.equal(await page.locator('.spot.guide').getAttribute('data-spot'), 'FP');
  await page.locator('#speed').selectOption(String(SPEED));
  await page.waitForFunction((s) => document.body.dataset.speed === String(s), SPEED);
  await sleep(1000);
  assert.ok(!/presses deckbar FP/.test(await timeline()), 'the flight waits for the captain');
  assert.ok(!/Tarvox Dispatch Terminal/.test(await timeline()));
});

// Does what the guide says, as a person reading it would; returns the step it did.
async function act(guide) {
  let { text } = guide;
  const { step } = guide;
  const times = Number((/, (\d+) times$/.exec(text) || [])[1] || 1);
  const open = /^Open "([^"]+)" from the Windows menu/.exec(text);
  if (open) {
    await page.locator('#open-window').selectOption({ label: open[1] });
    // Then the spot, once the window is there.
    if (!/, then /.test(text)) return;
    await page.waitForFunction((t) => document.querySelector(`.window[data-title="${t}"] .spot.guide`), open[1]);
    // The window had closed before the person got to it: what follows "then" is the step.
    const rest = text.slice(text.indexOf(', then ') + ', then '.length);
    text = rest.charAt(0).toUpperCase() + rest.slice(1);
  }
  if (/^Turn the command dial (up|down)/.test(text)) {
    const up = /dial up/.test(text);
    const steps = Number((/ (\d+) steps/.exec(text) || [])[1] || 1);
    const button = page.locator(up ? '#dial-up.guide' : '#dial-down.guide');
    for (let i = 0; i < steps; ++i) await button.click();
    return;
  }
  if (/^(Set|Release) the parking brake/.test(text)) {
    await page.locator('#brake.guide').click();
    return;
  }
  const close = /^Close "([^"]+)"/.exec(text);
  if (close) {
    await page.locator(`.window[data-title="${close[1]}"] button[title="close the window"]`).click();
    return;
  }
  const spot = page.locator('.spot.guide');
  await spot.waitFor();
  const label = await spot.getAttribute('data-spot');
  assert.ok(text.includes(` ${label} on `), `step ${step}: the guide "${text}" lights the spot ${label}`);
  const byWindow = /^Press close on the (company radio|oxygen test) panel$/.test(text);
  if (byWindow) {
    // The window's own x, where the guide asks for the panel's close: it does what the spot does.
    const gauge = await spot.evaluate((el) => el.closest('.gauge').dataset.gauge);
    const presses = ((await timeline()).match(new RegExp(`captain\\s+presses ${gauge} close`, 'g')) || []).length;
    await spot.evaluate((el) => el.closest('.window').querySelector('button[title="close the window"]').click());
    await page.waitForFunction(([g, n]) => (document.querySelector('#timeline').innerText
      .match(new RegExp(`captain\\s+presses ${g} close`, 'g')) || []).length > n, [gauge, presses], { timeout: 10000 });
    return;
  }
  const when = /when the clock's seconds read (\d\d)$/.exec(text);
  if (when) {
    // At the day's own pace, as the guide offers: a second of the clock is a second to press in;
    // the countdown says when.
    await page.locator('#guide-slow').click();
    await page.waitForFunction(() => document.body.dataset.speed === '1');
    await page.waitForFunction(() => /press now$/.test(document.querySelector('#guide-countdown').textContent), null,
      { timeout: 150000, polling: 10 });
  }
  const hold = /^(Right-)?[Hh]old .* for ([\d.]+) s by the clock$/.exec(text);
  if (hold) {
    const box = await spot.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down({ button: hold[1] ? 'right' : 'left' });
    await sleep(Math.max(100, 1000 * Number(hold[2]) / ACTING));
    await page.mouse.up({ button: hold[1] ? 'right' : 'left' });
    return;
  }
  assert.match(text, /^(Press|Right-click) /, `step ${step}: a guide the test knows`);
  // Forced: a glowing spot never holds still for the pointer's wait, which can outlast the
  // second a timed press has (the day then goes otherwise).
  for (let i = 0; i < times; ++i) await spot.click({ button: text.startsWith('Right-click') ? 'right' : 'left', force: true });
}

async function guideNow() {
  return page.evaluate(() => ({
    glows: document.querySelectorAll('.guide').length,
    mode: document.body.dataset.guide,
    text: document.querySelector('#guide-text').textContent,
    step: Number((/step (\d+) of/.exec(document.querySelector('#guide-step').textContent) || [])[1] || 0),
    label: document.querySelector('#guide .label').textContent,
  }));
}

// Flies on, doing each step the guide lights, until `until` holds of the timeline.
async function flyUntil(until, what, seconds) {
  const give_up = Date.now() + seconds * 1000;
  let done = 0;
  const said = [];
  for (;;) {
    if (until(await timeline())) return said;
    assert.ok(Date.now() < give_up, `never reached ${what}; the guide says "${(await guideNow()).text}"`);
    const g = await guideNow();
    assert.notEqual(g.label, 'Next, soon', `the guide said "Next, soon" before "${g.text}"`);
    const stepLine = await page.locator('#guide-step').innerText();
    // What the day waits for is said as a pilot says it, never in the scenario's terms.
    assert.doesNotMatch(`${g.label} ${stepLine}`, /\b(crew|token) \w+ [=<>!]|sound "|\.wav/, `the guide's wait for "${g.text}"`);
    const count = /step (\d+) of (\d+)/.exec(stepLine);
    if (count) assert.ok(Number(count[1]) <= Number(count[2]), `the guide counts ${count[0]}`);
    if (g.label !== 'Now' && g.glows > 0) glowEarly.add(`${g.label}: ${g.text}`);
    const speed = g.mode === 'now' ? ACTING : SPEED;
    if (await page.evaluate(() => Number(document.body.dataset.speed)) !== speed) {
      await page.locator('#speed').selectOption(String(speed));
      await page.waitForFunction((s) => document.body.dataset.speed === String(s), speed);
    }
    // Done when the guide says now: "Next, in 4 s" is the first officer still reading.
    if (g.mode === 'now' && g.label === 'Now' && g.step > done) {
      said.push(g.text);
      if (process.env.TARVOX_TRACE) console.log(`step ${g.step}: ${g.text}`);
      await act(g);
      done = g.step;
      // The guide moves on once the flight shows it done.
      await page.waitForFunction((s) => {
        const m = /step (\d+) of/.exec(document.querySelector('#guide-step').textContent);
        return document.body.dataset.guide !== 'now' || (m && Number(m[1]) > s);
      }, done, { timeout: 30000 });
    } else {
      await sleep(50);
    }
  }
}

test('flown by clicks from the gate to the gate: the takeoff callouts, the approach, the shutdown', async () => {
  const said = await flyUntil((t) => /says to\\vrfo\.wav/.test(t), 'the first officer\'s takeoff callouts', 480);
  // The README's picture: the takeoff roll, the first officer calling "rotate".
  const shot = process.env.TARVOX_TRAINER_SCREENSHOT;
  if (shot) await page.screenshot({ path: shot });
  for (const step of ['Press FP on the control bar', 'Right-click V1 on the dispatch terminal, 3 times',
    'Press START on the dispatch terminal when the clock\'s seconds read 23', 'Hold mask on the oxygen test panel for 3 s by the clock',
    'Press close on the company radio panel', 'Press close on the oxygen test panel',
    'Press PF on the control bar', 'Open "Tarvox Flight Attendant Briefing" from the Windows menu',
    'Press PLAY BRIEF on the flight attendant briefing panel', 'Press GO AHEAD on the ramp agent panel',
    'Release the parking brake (B)', 'Set the parking brake (B)', 'Press T/AT on the control bar'])
    assert.ok(said.includes(step), `the guide said "${step}" (a moment missed: ${
      ((await timeline()).match(/trainer\s+\S+ went at :\d\d, not :\d\d/) || ['none'])[0]})`);
  assert.ok(said.some((s) => /^Turn the command dial up: the first officer reads the next item$/.test(s)));
  let text = await timeline();
  for (const voice of ['misc\\start.wav', 'pf\\5.wav', 'fabrief\\800.wav', 'ramp\\heartpax.wav', 'ramp\\loadsheet.wav',
    'startcrew\\us\\breleased.wav', 'to\\80fo.wav', 'to\\v1fo.wav', 'to\\vrfo.wav'])
    assert.ok(text.includes('says ' + voice), `heard ${voice}`);

  // On through the climb, the cruise and the descent to the approach, then to the gate.
  said.push(...await flyUntil((t) => /-- Landing --/.test(t), 'the approach', 600));
  said.push(...await flyUntil((t) => /says shutdown\\8\.wav/.test(t), 'the shutdown\'s last item', 600));
  for (const step of ['Press DS on the control bar', 'Press APP on the control bar', 'Press LDG on the control bar',
    'Press SH on the control bar'])
    assert.ok(said.includes(step), `the guide said "${step}"`);
  await page.waitForFunction(() => document.body.dataset.guide === 'done', null, { timeout: 60000 });
  assert.match(await page.locator('#guide-text').innerText(), /^The day is flown/);
  // At the gate the day's debrief is offered where the guide was.
  assert.equal(await page.locator('#guide-debrief').isVisible(), true);
  assert.equal(await page.locator('#guide-debrief').getAttribute('href'), '/debrief');
  text = await timeline();
  for (const voice of ['shutdown\\1.wav', 'shutdown\\8.wav']) assert.ok(text.includes('says ' + voice), `heard ${voice}`);
  assert.equal(await page.locator('#ac-brake').innerText(), 'set');
  // Every expectation of the day held for a person who did what the guide said.
  const failed = await page.locator('#checks li.failed').allInnerTexts();
  assert.deepEqual(failed, [], 'no expectation failed');
  assert.ok((await page.locator('#checks li.passed').count()) >= 150, 'the expectations are shown as they pass');
  assert.equal(await page.locator('#guide-step').innerText().then((t) => /step (\d+) of \1\b/.test(t)), true, 'the count ends at the last step');
  assert.deepEqual([...glowEarly], [], 'nothing glowed before its step was due');
  assert.deepEqual(refused, [], 'the server refused nothing the page sent');
  assert.deepEqual(consoleErrors, []);
});
