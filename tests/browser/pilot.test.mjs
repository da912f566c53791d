// The page as a pilot meets it, in Debian's Chromium: the first screen offers the trainer; the
// cockpit's keys work after every menu (a menu never takes B or Up as a choice of its own);
// changing a flight under way asks first; a press that closes its own panel is let go without
// a number the server refuses; the control bar's buttons say what they are; the engines show;
// at a laptop's 1280x800 and 1366x768 the timeline keeps 8 lines beside the expectations; and a
// press on a given second is offered at the day's pace, and said plainly when missed.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openCockpit } from './cockpit_browser.mjs';
import { sleep } from './serve.mjs';

let cockpit, serve, page, consoleErrors, refused;
const releases = [];  // the release requests sent

before(async () => {
  cockpit = await openCockpit({
    ready: true,
    beforeGoto: (p) => p.on('request', (r) => { if (/do=release/.test(r.url())) releases.push(new URL(r.url()).searchParams); }),
  });
  ({ serve, page, consoleErrors, refused } = cockpit);
});

after(async () => {
  if (cockpit) await cockpit.close();
});

const spot = (gauge, label) => page.locator(`.gauge[data-gauge="${gauge}"] .spot[data-spot="${label}"]`);
const timeline = () => page.locator('#timeline').innerText();
const state = () => page.evaluate(() => ({
  flight: document.body.dataset.flight, speed: document.body.dataset.speed,
  brake: document.querySelector('#ac-brake').textContent,
  focus: document.activeElement ? document.activeElement.id || document.activeElement.tagName : '',
}));

test('the first screen offers a newcomer the built-in day as captain', async () => {
  await page.locator('#welcome').waitFor();
  assert.match(await page.locator('#welcome').innerText(), /Fly the built-in day as captain/);
  await page.locator('#welcome-fly').click();
  await page.waitForFunction(() => document.body.dataset.flight === 'captain');
  await page.waitForFunction(() => document.querySelector('#guide-text').textContent === 'Press FP on the control bar');
  // Back at the gate, nothing done in the day (so nothing asked): the offer has been taken.
  await page.locator('#flight').selectOption({ label: 'By hand at the gate' });
  await page.waitForFunction(() => document.body.dataset.flight === 'gate');
  await sleep(500);
  assert.equal(await page.locator('#welcome').isHidden(), true);
  await page.reload();
  await spot('deckbar', 'FP').waitFor();
  await sleep(500);
  assert.equal(await page.locator('#welcome').isHidden(), true);
});

test('the control bar\'s buttons say what they are on hover and in the help; the engines show among the instruments', async () => {
  for (const [label, name] of [['PM', /PM switch/], ['DB', /38000/], ['BTX', /Before taxi checklist/],
    ['T/AT', /Takeoff/], ['AB', /41000/]])
    assert.match(await spot('deckbar', label).getAttribute('title'), name, label);
  await page.keyboard.press('?');
  await page.locator('#help').waitFor();
  const help = await page.locator('#help').innerText();
  for (const words of ['Talk', 'Before taxi checklist', 'PM switch', 'a menu too']) assert.ok(help.includes(words), `the help says ${words}`);
  await page.keyboard.press('Escape');
  await page.locator('#help').waitFor({ state: 'hidden' });
  assert.match(await page.locator('#ac-engines').innerText(), /^N1 0 % · 1 off, 2 off, 3 off, 4 off$/);
});

// Each menu, a choice in it as a person makes it (the menu has the focus), then B and Up: the
// parking brake and the dial answer, and the choice stays as it was made.
const choose = async (menu, option) => {
  await page.locator(menu).focus();
  await page.locator(menu).selectOption(option);
};

test('after a choice in each menu, B works the parking brake and Up the dial', async () => {
  // The dial's steps are counted in the timeline: the first officer may wind it back at once.
  const dialSteps = async () => ((await timeline()).match(/captain\s+key DIAL_UP/g) || []).length;
  const keysAnswer = async (what) => {
    const s = await state();
    assert.notEqual(s.focus, 'SELECT', `${what}: the menu gave the focus back`);
    const brake = s.brake, steps = await dialSteps();
    await page.keyboard.press('b');
    await page.waitForFunction((b) => document.querySelector('#ac-brake').textContent !== b, brake, { timeout: 5000 })
      .catch(() => assert.fail(`${what}: B did not work the parking brake`));
    await page.keyboard.press('ArrowUp');
    for (let i = 0; i < 50 && await dialSteps() === steps; ++i) await sleep(100);
    assert.equal(await dialSteps(), steps + 1, `${what}: Up turned the dial one step`);
    const after = await state();
    assert.equal(after.flight, s.flight, `${what}: the flight is the same`);
    assert.equal(after.speed, s.speed, `${what}: the speed is the same`);
  };
  await choose('#speed', '8');
  await page.waitForFunction(() => document.body.dataset.speed === '8');
  await keysAnswer('the speed menu');
  await choose('#open-window', { label: 'Tarvox Takeoff Card' });
  await page.locator('.window[data-title="Tarvox Takeoff Card"] .gauge img').waitFor();
  await keysAnswer('the windows menu');
  // The flight under way (the brake and dial are worked): choosing another asks first.
  await choose('#flight', { label: 'The built-in day, you as captain' });
  await page.locator('#ask').waitFor();
  assert.match(await page.locator('#ask-text').innerText(), /under way is lost/);
  assert.equal((await state()).flight, 'gate', 'nothing changed while asked');
  await page.locator('#ask-yes').click();
  await page.waitForFunction(() => document.body.dataset.flight === 'captain');
  await choose('#speed', '1');
  await page.waitForFunction(() => document.body.dataset.speed === '1');
  await keysAnswer('the flight menu');
  // Kept: the captain's day is under way now, and staying keeps it.
  await choose('#flight', { label: 'By hand at the gate' });
  await page.locator('#ask').waitFor();
  await page.locator('#ask-no').click();
  await page.locator('#ask').waitFor({ state: 'hidden' });
  await sleep(500);
  assert.equal((await state()).flight, 'captain');
  assert.equal(await page.locator('#flight option:checked').innerText(), 'The built-in day, you as captain');
});

// The laptop screens, with the guide line and the expectations showing, and as late in the day
// as a filter for every speaker and dozens of expectations: the timeline keeps at least 8 of
// its lines in sight.
test('at 1280x800 and 1366x768 the timeline shows 8 lines beside the guide and the expectations', async () => {
  await spot('deckbar', 'FP').click();
  await page.waitForFunction(() => document.querySelectorAll('#checks li').length > 0);
  const measureAt = [[1280, 800], [1366, 768]];
  for (const late of [false, true]) {
    if (late) {
      await page.evaluate(() => {
        for (const who of ['dispatch', 'company radio', 'oxygen test', 'cabin brief', 'ramp', 'maintenance', 'captain\'s PA',
          'cabin', 'ATC', 'takeoff card', 'start crew', 'aircraft']) filterChip(who, who);
        for (let i = 0; i < 60; ++i) addCheck(`  05:00.0  check           passed: expect sound "x${i}.wav" within 1s  (late.scn:${i})`);
      });
      measureAt.push([1600, 900]);
    }
    for (const [w, h] of measureAt) {
      await page.setViewportSize({ width: w, height: h });
      await sleep(400);
      const m = await page.evaluate(() => {
        const tl = document.querySelector('#timeline');
        const r = tl.getBoundingClientRect();
        const side = document.querySelector('#side').getBoundingClientRect();
        return { top: r.top, bottom: r.bottom, height: r.height, line: parseFloat(getComputedStyle(tl).lineHeight),
          sideBottom: side.bottom, checks: !document.querySelector('#checks-pane').hidden, guide: !document.querySelector('#guide').hidden };
      });
      assert.ok(m.checks && m.guide, `${w}x${h}: the guide and the expectations are shown`);
      assert.ok(m.top >= 0 && m.bottom <= Math.min(h, m.sideBottom) + 1, `${w}x${h}: the timeline is in sight (${m.top} to ${m.bottom})`);
      assert.ok(m.height >= 8 * m.line - 1, `${w}x${h}: the timeline is ${m.height} px high, under 8 lines of ${m.line}`);
    }
  }
  await page.setViewportSize({ width: 1600, height: 900 });
});

// By hand at the gate, each panel with a close spot is opened and its close pressed, the button
// held until the window has gone: the release goes at the point pressed, the server takes it,
// and the journal has it.
test('a press that closes its own panel is let go at its own point: no 4xx, the release in the journal', async () => {
  await page.locator('#flight').selectOption({ label: 'By hand at the gate' });
  if (await page.locator('#ask').isVisible()) await page.locator('#ask-yes').click();
  await page.waitForFunction(() => document.body.dataset.flight === 'gate');
  await spot('deckbar', 'FP').waitFor();
  const panels = [['Tarvox Dispatch Terminal', 'opsterm'], ['Tarvox Oxygen Test', 'oxytest'], ['Tarvox Company Radio', 'companyradio'],
    ['Tarvox Captain Announcements', 'capannounce'], ['Tarvox Cruise Cabin', 'cruisecabin'], ['Tarvox First Officer', 'fopanel'],
    ['Tarvox Takeoff Card', 'takeoffcard'], ['Tarvox Ground Crew', 'groundops']];
  refused.length = 0;
  releases.length = 0;
  for (const [title, gauge] of panels) {
    const win = page.locator(`.window[data-title="${title}"]`);
    await page.locator('#open-window').selectOption({ label: title });
    await win.locator('.gauge img').waitFor();
    const close = spot(gauge, 'close');
    await close.waitFor();
    const box = await close.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await win.waitFor({ state: 'detached' });
    await page.mouse.up();
    await page.waitForFunction((g) => document.querySelector('#timeline').innerText.includes(`lets go of the left button on ${g} close`), gauge,
      { timeout: 5000 }).catch(() => assert.fail(`${title}: the release is not in the journal`));
  }
  assert.equal(releases.length, panels.length);
  for (const r of releases) assert.ok(/^\d+$/.test(r.get('x')) && /^\d+$/.test(r.get('y')), `a release at ${r.get('x')},${r.get('y')}`);
  assert.deepEqual(refused, []);
  assert.deepEqual(consoleErrors, []);
});

// The day as captain up to START, done as the guide says at 8x; START then pressed on another
// second than the one the guide names: the guide offers the day's pace with a countdown, and
// once missed says so plainly, with what it changes, in the guide and the timeline.
test('a press on a given second: offered at 1x with a countdown, and a missed second said plainly', async () => {
  await page.locator('#flight').selectOption({ label: 'The built-in day, you as captain' });
  if (await page.locator('#ask').isVisible()) await page.locator('#ask-yes').click();
  await page.waitForFunction(() => document.body.dataset.flight === 'captain');
  await page.locator('#speed').selectOption('8');
  const guide = () => page.evaluate(() => ({
    label: document.querySelector('#guide .label').textContent, text: document.querySelector('#guide-text').textContent,
    step: Number((/step (\d+) of/.exec(document.querySelector('#guide-step').textContent) || [])[1] || 0),
  }));
  for (let done = 0; ;) {
    const g = await guide();
    if (g.label !== 'Now' || g.step <= done) { await sleep(50); continue; }
    if (/^Press START/.test(g.text)) break;
    const times = Number((/, (\d+) times$/.exec(g.text) || [])[1] || 1);
    const button = /^Right-click/.test(g.text) ? 'right' : 'left';
    for (let i = 0; i < times; ++i) await page.locator('.spot.guide').click({ button });
    done = g.step;
  }
  assert.match((await guide()).text, /^Press START on the dispatch terminal when the clock's seconds read 23$/);
  // The countdown and the offer of the day's own pace.
  await page.locator('#guide-when').waitFor();
  assert.equal(await page.locator('#guide-slow').isVisible(), true, 'at 8x, 1x is offered');
  assert.match(await page.locator('#guide-countdown').innerText(), /^the seconds read \d\d: \d+ s to go$|press now$/);
  // Pressed well before :23.
  await page.waitForFunction(() => {
    const m = /(\d+) s to go$/.exec(document.querySelector('#guide-countdown').textContent);
    return m && Number(m[1]) >= 4;
  }, null, { timeout: 30000, polling: 20 });
  await page.locator('.spot.guide[data-spot="START"]').click();
  await page.locator('#guide-missed').waitFor();
  assert.match(await page.locator('#guide-missed').innerText(),
    /^START went at :\d\d, not :23\. .*the ramp agent calls\) may not come/);
  await page.waitForFunction(() => /trainer\s+START went at :\d\d, not :23/.test(document.querySelector('#timeline').innerText));
  await page.locator('#speed').selectOption('1');
  assert.deepEqual(refused, []);
  assert.deepEqual(consoleErrors, []);
});
