// The page as a newcomer meets it, in Debian's Chromium: the layout at small and large screens,
// panels moved, enlarged and still crisp, the timeline's filter, sound off and its volume kept,
// the help, and a page without errors in its console.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openCockpit } from './cockpit_browser.mjs';
import { sleep } from './serve.mjs';

let cockpit, serve, browser, page, consoleErrors;

before(async () => {
  cockpit = await openCockpit({ ready: true });
  ({ serve, browser, page, consoleErrors } = cockpit);
});

after(async () => {
  if (cockpit) await cockpit.close();
});

const spot = (gauge, label) => page.locator(`.gauge[data-gauge="${gauge}"] .spot[data-spot="${label}"]`);

// Another flight chosen in the picker; where the one under way would be lost, the page asks and
// the answer is yes.
async function fly(label) {
  await page.locator('#flight').selectOption({ label });
  if (await page.locator('#ask').isVisible()) await page.locator('#ask-yes').click();
}

test('the page loads without an error in its console (its icon too)', async () => {
  await sleep(500);
  assert.deepEqual(consoleErrors, []);
  const icon = await page.evaluate(async () => (await fetch(document.querySelector('link[rel=icon]').href)).status);
  assert.equal(icon, 200);
});

test('at the gate: no raw token lines unless asked, no "done" status, the control bar legible', async () => {
  const text = () => page.locator('#timeline').innerText();
  await page.waitForFunction(() => document.querySelector('#timeline').innerText.includes('At the gate'));
  assert.ok(!/sim\s+token /.test(await text()), 'the token lines are hidden');
  assert.doesNotMatch(await page.locator('#status').innerText(), /done/);
  await page.locator('#filters button[data-who="tokens"]').click();
  await page.waitForFunction(() => /sim\s+token heading/.test(document.querySelector('#timeline').innerText));
  await page.locator('#filters button[data-who="tokens"]').click();
  // Only the first officer's lines, as --only does.
  for (const who of ['sim', 'captain', 'ground crew']) await page.locator(`#filters button[data-who="${who}"]`).click();
  assert.ok(!/captain\s+-- At the gate/.test(await text()), 'the captain\'s lines are hidden');
  for (const who of ['sim', 'captain', 'ground crew']) await page.locator(`#filters button[data-who="${who}"]`).click();
  assert.match(await text(), /captain\s+-- At the gate/);
  // The control bar spans the page under the screen, its buttons drawn larger than its pixels.
  const bar = await page.locator('.window[data-title="Tarvox Control Bar"] .gauge').boundingBox();
  assert.ok(bar.width >= 1200, `the bar is ${bar.width} pixels wide`);
  assert.ok(bar.y + bar.height <= 900, 'the bar is on the page');
});

// Colours in a screenshot of an element: a picture scaled by repeating pixels has no colour its
// original lacks; one scaled smoothly has many between them.
async function colours(locator) {
  const png = await locator.screenshot();
  // Counted in a blank page of its own: the cockpit's page loads no picture but its own.
  const blank = await browser.newPage();
  const n = await blank.evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    const seen = new Set();
    for (let i = 0; i < d.length; i += 4) seen.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
    return seen.size;
  }, png.toString('base64'));
  await blank.close();
  return n;
}

test('a panel moved by its title, brought to the front, enlarged, and crisp at both sizes', async () => {
  await spot('deckbar', 'FP').click();
  const win = page.locator('.window[data-title="Tarvox Dispatch Terminal"]');
  const z = async (l) => Number(await l.evaluate((el) => getComputedStyle(el).zIndex));
  await win.locator('.gauge img').waitFor();
  await page.waitForFunction(() => document.querySelector('.window[data-title="Tarvox Dispatch Terminal"] img').complete);
  // Another from the Windows menu opens in front of it.
  await page.locator('#open-window').selectOption({ label: 'Tarvox Takeoff Card' });
  const oxy = page.locator('.window[data-title="Tarvox Takeoff Card"]');
  await oxy.locator('.gauge img').waitFor();
  assert.ok((await z(oxy)) > (await z(win)), 'the new window is in front');
  // The new one moved aside by its title ...
  const t0 = await oxy.locator('.title').boundingBox();
  await page.mouse.move(t0.x + 40, t0.y + 10);
  await page.mouse.down();
  await page.mouse.move(t0.x + 440, t0.y + 10, { steps: 5 });
  await page.mouse.up();
  const t1 = await oxy.locator('.title').boundingBox();
  assert.ok(Math.abs(t1.x - t0.x - 400) <= 2 && Math.abs(t1.y - t0.y) <= 2, `moved from ${t0.x},${t0.y} to ${t1.x},${t1.y}`);
  // ... and a click on the terminal brings it back to the front.
  await win.locator('.title .name').click();
  assert.ok((await z(win)) > (await z(oxy)), 'the terminal is in front');
  // Its own size, then twice as large: the text is smoothed, never blocks of pixels.
  const img = win.locator('.gauge img');
  await win.locator('button[title="its own size"]').click();
  const small = await img.boundingBox();
  assert.equal(Math.round(small.width), 349);
  const coloursAt1 = await colours(img);
  for (let i = 0; i < 3; ++i) await win.locator('button[title="larger"]').click();
  const large = await img.boundingBox();
  assert.ok(large.width > 1.9 * small.width, `enlarged to ${large.width}`);
  const coloursAt2 = await colours(img);
  assert.ok(coloursAt2 > 1.5 * coloursAt1, `${coloursAt1} colours at 1:1, ${coloursAt2} enlarged`);
  // Still clickable where it is drawn.
  await spot('opsterm', 'T/O RWY').click({ button: 'right' });
  await page.waitForFunction(() => /sets rwy = 1 \(was 0\)/.test(document.querySelector('#timeline').innerText));
  // Kept for the next visit.
  await page.reload();
  await win.locator('.gauge img').waitFor();
  const again = await win.locator('.gauge img').boundingBox();
  assert.ok(Math.abs(again.width - large.width) < 2, 'the size is remembered');
  await oxy.locator('button[title="close the window"]').click();
  await oxy.waitFor({ state: 'detached' });
  await win.locator('button[title="its own size"]').click();
});

test('sound off and the volume are kept across visits, and the voices follow them', async () => {
  await page.locator('#sound').click();
  await page.waitForFunction(() => document.body.dataset.sound === 'off');
  await page.locator('#volume').fill('0.3');
  // Turning the volume up turned the sound on again; off once more, then a new visit.
  await page.locator('#sound').click();
  await page.waitForFunction(() => document.body.dataset.sound === 'off');
  await page.reload();
  await page.locator('.gauge[data-gauge="deckbar"] .spot').first().waitFor();
  assert.equal(await page.evaluate(() => document.body.dataset.sound), 'off');
  assert.equal(await page.locator('#sound').innerText(), 'Sound off');
  assert.equal(await page.locator('#volume').inputValue(), '0.3');
  // A voice started now is muted at that volume.
  await page.waitForFunction(() => document.querySelector('.window[data-title="Tarvox Dispatch Terminal"]'));
  await spot('opsterm', 'START').click();
  const a = page.locator('#voices audio').first();
  await a.waitFor({ state: 'attached' });
  assert.deepEqual(await a.evaluate((el) => [el.muted, el.volume]), [true, 0.3]);
  await page.keyboard.press('m');
  await page.waitForFunction(() => document.body.dataset.sound === 'on');
  assert.equal(await a.evaluate((el) => el.muted), false);
});

test('a scenario file chosen in the picker flies its lines, its checks shown; then back to the gate by hand', async () => {
  await fly('Scenario oxygen_test.scn');
  await page.waitForFunction(() => document.body.dataset.flight === 'lines');
  await page.locator('#speed').selectOption('8');
  await page.waitForFunction(() => /plays misc\\oxy2\.wav/.test(document.querySelector('#timeline').innerText),
    null, { timeout: 60000 });
  await page.waitForFunction(() => document.querySelectorAll('#checks li.passed').length >= 5);
  assert.deepEqual(await page.locator('#checks li.failed').allInnerTexts(), []);
  // Only the scenario's own panels are loaded: no dispatch terminal in the menu.
  const menu = await page.locator('#open-window option').allInnerTexts();
  assert.ok(menu.includes('Tarvox Oxygen Test') && !menu.includes('Tarvox Dispatch Terminal'), menu.join(', '));
  await fly('By hand at the gate');
  await page.waitForFunction(() => document.body.dataset.flight === 'gate');
  await page.locator('#speed').selectOption('1');
  assert.equal(await page.locator('#checks-pane').isHidden(), true);
  await spot('deckbar', 'FP').click();
  await page.locator('.window[data-title="Tarvox Dispatch Terminal"] .gauge img').waitFor();
});

test('the parking brake: its button and B set and release it, and the instruments show it', async () => {
  assert.equal(await page.locator('#brake').getAttribute('aria-pressed'), 'true');
  await page.locator('#brake').click();
  await page.waitForFunction(() => document.querySelector('#ac-brake').textContent === 'released');
  assert.match(await page.locator('#timeline').innerText(), /parking brake RELEASED/);
  await page.locator('#timeline').click();
  await page.keyboard.press('b');
  await page.waitForFunction(() => document.querySelector('#ac-brake').textContent === 'set');
  assert.equal(await page.locator('#brake').getAttribute('aria-pressed'), 'true');
});

test('? shows every key, Esc closes it', async () => {
  await page.keyboard.press('?');
  await page.locator('#help').waitFor();
  const help = await page.locator('#help').innerText();
  for (const key of ['Space', 'Page Up', 'Page Down', '[ and ]', 'B', 'M', 'Esc'])
    assert.ok(help.includes(key), `the help names ${key}`);
  await page.keyboard.press('Escape');
  await page.locator('#help').waitFor({ state: 'hidden' });
});

// A window of 1600x900 at browser zoom 50% and 200% is a page of 3200x1800 and 800x450 CSS
// pixels at a device pixel ratio of 0.5 and 2; the other rows are windows at 100%. From
// 1024x768 up, the timeline keeps at least 8 of its lines in sight.
test('the layout holds from 1024x768 to 2560x1440 and at browser zoom 50% to 200%', async () => {
  const cdp = await page.context().newCDPSession(page);
  for (const [w, h, zoom] of [[1024, 768, 1], [1280, 720, 1], [1280, 800, 1], [1366, 768, 1], [2560, 1440, 1],
    [3200, 1800, 0.5], [800, 450, 2]]) {
    if (zoom === 1) {
      await cdp.send('Emulation.clearDeviceMetricsOverride');
      await page.setViewportSize({ width: w, height: h });
    } else {
      await cdp.send('Emulation.setDeviceMetricsOverride', { width: w, height: h, deviceScaleFactor: zoom, mobile: false });
    }
    await sleep(300);
    const m = await page.evaluate(() => {
      const r = (sel) => document.querySelector(sel).getBoundingClientRect();
      return {
        scrollW: document.documentElement.scrollWidth, scrollH: document.documentElement.scrollHeight,
        bar: r('.window[data-title="Tarvox Control Bar"] .gauge'), screen: r('#screen'), dial: r('#dial-up'),
        timeline: r('#timeline'), term: r('.window[data-title="Tarvox Dispatch Terminal"]'), pause: r('#pause'),
        line: parseFloat(getComputedStyle(document.querySelector('#timeline')).lineHeight), side: r('#side'),
      };
    });
    const where = zoom === 1 ? `${w}x${h}` : `1600x900 at ${zoom * 100}%`;
    assert.ok(m.scrollW <= w && m.scrollH <= h, `${where}: the page scrolls (${m.scrollW}x${m.scrollH})`);
    for (const [name, r] of Object.entries({ bar: m.bar, dial: m.dial, pause: m.pause }))
      assert.ok(r.left >= 0 && r.right <= w && r.top >= 0 && r.bottom <= h && r.width > 0, `${where}: ${name} is on the page`);
    assert.ok(m.bar.width >= Math.min(w - 40, 853 * 1.6 - 1), `${where}: the bar is ${m.bar.width} wide`);
    assert.ok(m.timeline.height >= Math.min(100, h / 5), `${where}: the timeline is ${m.timeline.height} high`);
    if (zoom === 1) {
      assert.ok(m.timeline.height >= 8 * m.line - 1, `${where}: the timeline shows under 8 lines (${m.timeline.height} px)`);
      assert.ok(m.timeline.top >= m.side.top && m.timeline.bottom <= m.side.bottom + 1, `${where}: the timeline is in sight`);
    }
    assert.ok(m.term.left >= m.screen.left - 1 && m.term.right <= m.screen.right + 1 && m.term.top >= m.screen.top - 1,
      `${where}: the terminal is inside the screen area`);
  }
  await cdp.send('Emulation.clearDeviceMetricsOverride');
  await cdp.detach();
  await page.setViewportSize({ width: 1600, height: 900 });
});
