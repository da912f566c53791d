// The debrief page that `tarvox fly --report` writes, opened from its file in Debian's Chromium
// with the network cut: the chart is drawn with its profile, phases and markers, a marker's
// words come up when hovered, and the summary and what went wrong are the flight's own. Once
// for the whole built-in day, once for a short flight with a late call, a missed one and a wait
// that gave up.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium } from './cockpit_browser.mjs';
import { tarvox, startServe, poll, request, sleep } from './serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
let work, browser, chrome;
const requests = [];

function report(name, scenario) {
  const file = path.join(work, `${name}.html`);
  const args = ['fly', ...(scenario ? [scenario] : []), '--quiet', '--no-progress', '--report', file];
  const r = spawnSync(tarvox, args, { encoding: 'utf8', timeout: 600000 });
  assert.ok(fs.existsSync(file), `tarvox ${args.join(' ')} wrote no page (exit ${r.status}): ${r.stderr}`);
  return { file, stdout: r.stdout, status: r.status };
}

async function open(file) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  await page.goto('file://' + file);
  await page.waitForFunction(() => document.body.dataset.drawn === 'yes', null, { timeout: 20000 });
  return { page, errors };
}

before(async () => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvox-debrief-'));
  chrome = await launchChromium({ viewport: { width: 1500, height: 1000 }, offline: true });
  browser = chrome.browser;
  // Anything the page asks for beyond its own file is noted and refused.
  await browser.route('**/*', (route) => {
    const url = route.request().url();
    if (url.startsWith('file://')) return route.continue();
    requests.push(url);
    return route.abort();
  });
});

after(async () => {
  if (chrome) await chrome.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

// The canvas's pixels that are not background, and how many colours they have.
const inked = (page) => page.evaluate(() => {
  const c = document.getElementById('chart');
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let ink = 0;
  const colours = new Set();
  for (let i = 0; i < d.length; i += 4) {
    if (d[i + 3] === 0) continue;
    ink++;
    if (colours.size < 64) colours.add((d[i] >> 4) + ',' + (d[i + 1] >> 4) + ',' + (d[i + 2] >> 4));
  }
  return { ink, colours: colours.size, width: c.width, height: c.height };
});

test('the built-in day: drawn offline with its profile, every phase and every marker', async () => {
  const { file } = report('builtin');
  const { page, errors } = await open(file);
  const pixels = await inked(page);
  assert.ok(pixels.width > 600 && pixels.height > 400, JSON.stringify(pixels));
  assert.ok(pixels.ink > pixels.width * pixels.height * 0.05, `little drawn: ${JSON.stringify(pixels)}`);
  assert.ok(pixels.colours > 8, `few colours: ${JSON.stringify(pixels)}`);

  const seen = await page.evaluate(() => {
    const { chart, data } = window.debrief;
    const by = (label) => chart.data.datasets.find((d) => d.label === label).data;
    return {
      phases: data.phases.map((p) => p.name),
      captain: by("captain's actions").length,
      crew: by('crew calls').length,
      altitudeTop: Math.max(...by('altitude (ft)').map((p) => p.y)),
      speedTop: Math.max(...by('airspeed (kt)').map((p) => p.y)),
      flaps: new Set(by('flaps').map((p) => p.y)).size,
      gear: new Set(by('gear').map((p) => p.y)).size,
      rows: document.querySelectorAll('#events tbody tr').length,
      end: chart.scales.x.max,
      markers: data.markers.length,
    };
  });
  assert.deepEqual(seen.phases, ['gate', 'pushback', 'taxi', 'takeoff', 'climb', 'cruise', 'descent', 'approach',
    'landing', 'taxi in', 'parked']);
  assert.ok(seen.captain > 100, `captain's actions: ${seen.captain}`);
  assert.ok(seen.crew > 100, `crew calls: ${seen.crew}`);
  assert.equal(seen.captain + seen.crew, seen.markers);
  assert.equal(seen.rows, seen.markers, 'every marker is in the list of actions and calls');
  assert.equal(seen.altitudeTop, 34000);
  assert.ok(seen.speedTop >= 250, `top speed ${seen.speedTop}`);
  assert.ok(seen.flaps >= 4, 'the flap lever moves through its detents');
  assert.equal(seen.gear, 2, 'the gear goes up and comes down');

  // Hovering the first officer's first call shows its words.
  const hover = await page.evaluate(() => {
    const { chart } = window.debrief;
    const index = chart.data.datasets.findIndex((d) => d.label === 'crew calls');
    const meta = chart.getDatasetMeta(index);
    const i = chart.data.datasets[index].data.findIndex((m) => m.who === 'first officer' && m.text.startsWith('\u201c'));
    const r = chart.canvas.getBoundingClientRect();
    return { x: r.left + meta.data[i].x, y: r.top + meta.data[i].y, text: chart.data.datasets[index].data[i].text };
  });
  await page.mouse.move(hover.x, hover.y);
  await page.waitForFunction(() => window.debrief.chart.tooltip.getActiveElements().length > 0);
  const lines = await page.evaluate(() => window.debrief.chart.tooltip.body.flatMap((b) => b.lines).join('\n'));
  assert.ok(lines.includes(hover.text), `the tooltip says ${lines}, not ${hover.text}`);

  // The summary: the whole day on time, and its grade with the rule beside it.
  const summary = await page.locator('#summary').innerText();
  assert.match(summary, /FLIGHT TIME\s+2:\d\d:\d\d/i);
  assert.match(summary, /GRADE\s+A\s+\(100\.0 %\)/i);
  assert.match(await page.locator('#grade-rule').innerText(), /A from 95 %, B from 85 %, C from 70 %, D below/);
  assert.match(await page.locator('#problems').innerText(), /Nothing: every check held on time/);

  // A phase button shows that phase alone.
  await page.locator('#zoom button', { hasText: /^cruise$/ }).click();
  const range = await page.evaluate(() => [window.debrief.chart.scales.x.min, window.debrief.chart.scales.x.max]);
  const cruise = await page.evaluate(() => window.debrief.data.phases.find((p) => p.name === 'cruise'));
  assert.deepEqual(range, [cruise.from, cruise.to]);

  if (process.env.TARVOX_DEBRIEF_SCREENSHOT) {
    await page.locator('#zoom button', { hasText: /^whole flight$/ }).click();
    await page.screenshot({ path: process.env.TARVOX_DEBRIEF_SCREENSHOT, fullPage: false });
  }
  assert.deepEqual(errors, []);
  assert.deepEqual(requests, [], 'the page asked the network for nothing');
  await page.close();
});

test('a flight that went wrong: the late call, the missed one and the wait that gave up, counted', async () => {
  const { file, status } = report('late', path.join(here, '..', 'debrief', 'late_and_missed.scn'));
  assert.equal(status, 1, 'the flight failed its expectations');
  const { page, errors } = await open(file);
  assert.ok((await inked(page)).ink > 1000);
  const rows = await page.locator('#problems tbody tr').evaluateAll((trs) => trs.map((tr) =>
    [...tr.querySelectorAll('td')].map((td) => td.innerText)));
  assert.equal(rows.length, 3, JSON.stringify(rows));
  const [late, missed, gaveUp] = rows;
  assert.deepEqual(late.slice(1, 3), ['late', 'expect sound "pf\\4.wav" within 1s']);
  assert.equal(late[3], 'it came at 0:12, 5.1 s late');
  assert.deepEqual(missed.slice(1, 3), ['missed', 'expect sound "misc\\oxy2.wav" within 2s']);
  assert.equal(missed[3], 'it did not happen');
  assert.deepEqual(gaveUp.slice(1, 3), ['gave up', 'wait until crew checklist = 77 max 3s']);
  assert.match(gaveUp[3], /still waiting after 3\.0s/);
  // Due times are the flight's clock, in order.
  const due = rows.map((r) => r[0]);
  assert.deepEqual([...due].sort(), due);

  const counts = await page.evaluate(() => Object.fromEntries([...document.querySelectorAll('#summary .card')]
    .map((c) => [c.querySelector('b').innerText.toLowerCase(), c.querySelector('span').innerText])));
  assert.equal(counts['checks on time'], '3 of 6');
  assert.equal(counts.late, '1');
  assert.equal(counts.missed, '2');
  assert.match(counts.grade, /^D\s+\(58\.3 %\)$/);
  // What went wrong is marked on the chart too.
  const wrong = await page.evaluate(() => window.debrief.chart.data.datasets.find((d) => d.label === 'went wrong').data.length);
  assert.equal(wrong, 3);
  assert.deepEqual(errors, []);
  assert.deepEqual(requests, []);
  await page.close();
});

test('the live cockpit: its Debrief link opens the flight so far; its Logbook, a flight kept, after a restart too', async () => {
  const scenario = path.join(here, '..', 'debrief', 'late_and_missed.scn');
  const logbook = path.join(work, 'logbook.sqlite');
  let serve = await startServe([scenario, '--speed', '50', '--logbook', logbook]);
  const live = await launchChromium();
  try {
    const index = (await request(serve.port, 'GET', '/')).body.toString();
    assert.match(index, /<a id="debrief" href="\/debrief"/);
    assert.match(index, /<a id="logbook" href="\/logbook"/);
    // The flight's 19 s of lines, flown at 50 times the pace.
    const giveUp = Date.now() + 60000;
    while ((await poll(serve.port)).state.tick < 21 * 18) {
      assert.ok(Date.now() < giveUp, 'the flight never got past its lines');
      await sleep(100);
    }
    const page = await live.browser.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.goto(serve.url + 'debrief');
    await page.waitForFunction(() => document.body.dataset.drawn === 'yes', null, { timeout: 20000 });
    const verdicts = await page.locator('#problems tbody tr td.v').allInnerTexts();
    assert.deepEqual(verdicts, ['late', 'missed', 'gave up']);
    assert.match(await page.locator('h1').innerText(), /Scenario late_and_missed\.scn/);
    // The flight goes on after its lines: the debrief asked again is of the flight so far.
    const end = await page.evaluate(() => window.debrief.data.end);
    await sleep(300);
    await page.reload();
    await page.waitForFunction(() => document.body.dataset.drawn === 'yes');
    assert.ok((await page.evaluate(() => window.debrief.data.end)) > end);

    // The flight, its lines flown, is in the logbook; after a restart of the server its
    // debrief opens from the logbook's page.
    await page.goto(serve.url + 'logbook');
    const listed = await page.locator('#flights tbody tr').allInnerTexts();
    assert.equal(listed.length, 1, JSON.stringify(listed));
    assert.match(listed[0], /^1\s+\S+Z\s+Scenario late_and_missed\.scn replay\s+0:19 \(stopped\)\s+D\s+3 of 6 on time$/);
    assert.equal(await serve.stop(), 0);
    serve = await startServe(['--logbook', logbook]);
    await page.goto(serve.url + 'logbook');
    await page.locator('#flights a', { hasText: 'Scenario late_and_missed.scn' }).click();
    await page.waitForFunction(() => document.body.dataset.drawn === 'yes', null, { timeout: 20000 });
    assert.equal(new URL(page.url()).pathname, '/logbook/1');
    assert.deepEqual(await page.locator('#problems tbody tr td.v').allInnerTexts(), ['late', 'missed', 'gave up']);
    assert.equal((await request(serve.port, 'GET', '/logbook/2')).status, 404);
    assert.equal(await page.locator('#replay').getAttribute('href'), '/replay?flight=1');

    // A captain's action on the chart, clicked, opens the replay at its moment: the cockpit
    // as it was then, its panel drawn, its timeline up to that moment.
    const mark = await page.evaluate(() => {
      const { chart } = window.debrief;
      const index = chart.data.datasets.findIndex((d) => d.label === "captain's actions");
      const meta = chart.getDatasetMeta(index);
      const i = chart.data.datasets[index].data.findIndex((m) => /dial/i.test(m.text));
      const r = chart.canvas.getBoundingClientRect();
      return { x: r.left + meta.data[i].x, y: r.top + meta.data[i].y, t: chart.data.datasets[index].data[i].x };
    });
    await page.mouse.click(mark.x, mark.y);
    await page.waitForURL(/\/replay\?flight=1&at=\d+$/);
    const at = Number(new URL(page.url()).searchParams.get('at'));
    assert.equal(at, Math.round(mark.t * 18));
    const moment = async (tick) => JSON.parse((await request(serve.port, 'GET', `/api/replay/at?flight=1&tick=${tick}`)).body);
    const shown = async (tick) => {
      await page.waitForFunction((t) => document.body.dataset.replayTick === String(t), tick, { timeout: 20000 });
      await page.waitForFunction(() => [...document.querySelectorAll('.gauge img')].every((i) => i.complete && i.naturalWidth > 0));
      return page.evaluate(() => ({
        time: document.getElementById('time').textContent,
        dial: document.getElementById('dial-value').textContent,
        brake: document.getElementById('ac-brake').textContent,
        panel: document.querySelector('.gauge[data-gauge="deckbar"] img').getAttribute('src'),
        last: [...document.querySelectorAll('#timeline .line')].pop().textContent,
        checks: document.querySelectorAll('#checks li').length,
        atEnd: (() => {
          const p = document.getElementById('timeline');
          return p.scrollTop + p.clientHeight >= p.scrollHeight - 2 && document.getElementById('follow').hidden;
        })(),
      }));
    };
    const first = await shown(at);
    const then = await moment(at);
    assert.equal(first.time, then.state.time);
    assert.equal(first.dial, String(then.state.dial));
    assert.equal(first.panel, `/api/replay/panel/deckbar.png?flight=1&v=${then.state.windows[0].gauges[0].v}`);
    assert.equal(first.last, then.lines[then.lines.length - 1]);
    assert.match(first.last, /captain\s+key DIAL_UP/, 'the dial step clicked is the last line');
    assert.ok(first.atEnd, 'the timeline shows its latest lines');

    // The slider moved to a later moment: the dial, the panel's picture and the checks then.
    const later = Math.min(then.end, at + 8 * 18);
    await page.locator('#replay-slider').evaluate((el, v) => {
      el.value = String(v);
      el.dispatchEvent(new Event('input', { bubbles: true }));
    }, later);
    const second = await shown(later);
    const after = await moment(later);
    assert.equal(second.dial, String(after.state.dial));
    assert.notEqual(second.dial, first.dial, 'the dial moved on between the two moments');
    assert.equal(second.panel, `/api/replay/panel/deckbar.png?flight=1&v=${after.state.windows[0].gauges[0].v}`);
    assert.equal(second.checks, after.lines.filter((l) => /^\s*\S+  check /.test(l)).length);
    assert.equal(second.brake, after.state.aircraft.brake ? 'set' : 'released');
    const png = await request(serve.port, 'GET', second.panel);
    assert.equal(png.status, 200);
    assert.equal(png.headers['content-type'], 'image/png');

    // Played, it moves on by itself; paused, it stays.
    await page.locator('#replay-slider').evaluate((el) => {
      el.value = '0';
      el.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await shown(0);
    await page.locator('#replay-play').click();
    await page.waitForFunction(() => Number(document.body.dataset.replayTick) > 36, null, { timeout: 20000 });
    await page.locator('#replay-play').click();
    const stood = Number(await page.evaluate(() => document.body.dataset.replayTick));
    await sleep(500);
    assert.equal(Number(await page.evaluate(() => document.body.dataset.replayTick)), stood);

    // No such flight: the page says so.
    await page.goto(serve.url + 'replay?flight=5');
    await page.waitForFunction(() => document.body.dataset.replayTick === 'refused');
    assert.match(await page.locator('#replay-why').innerText(), /cannot be replayed: there is no flight 5 in the logbook/);
    assert.deepEqual(errors, []);
  } finally {
    await live.close();
    assert.equal(await serve.stop(), 0);
  }
});

test('a journal file replayed: the built-in day at its middle, as tarvox fly flew it', async () => {
  const journal = path.join(work, 'day.jsonl');
  const r = spawnSync(tarvox, ['fly', '--quiet', '--no-progress', '--journal', journal], { encoding: 'utf8', timeout: 600000 });
  assert.equal(r.status, 0, r.stderr);
  const serve = await startServe(['--replay', journal]);
  const live = await launchChromium();
  try {
    const first = JSON.parse((await request(serve.port, 'GET', '/api/replay/at?flight=0&tick=0', {}, 120000)).body);
    const middle = Math.round(first.end / 2);
    const then = JSON.parse((await request(serve.port, 'GET', `/api/replay/at?flight=0&tick=${middle}`)).body);
    assert.ok(then.state.aircraft.altitude > 10000 && !then.state.aircraft.ground,
      `in the air at the middle of the day: ${JSON.stringify(then.state.aircraft)}`);
    const page = await live.browser.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.goto(serve.url + `replay?flight=0&at=${middle}`);
    await page.waitForFunction((t) => document.body.dataset.replayTick === String(t), middle, { timeout: 20000 });
    assert.equal(await page.locator('#ac-altitude').innerText(), `${then.state.aircraft.altitude} ft`);
    assert.equal(await page.locator('#ac-airspeed').innerText(), `${then.state.aircraft.airspeed} kt`);
    assert.equal(await page.locator('.window').count(), then.state.windows.length);
    assert.equal(await page.locator('#replay-title').innerText(), 'day.jsonl');
    // A journal that is not the flight's own is refused, with where they part.
    const other = path.join(work, 'other.jsonl');
    const lines = fs.readFileSync(journal, 'utf8').split('\n');
    lines[10] = lines[10].replace('"tick":', '"tick":1');
    fs.writeFileSync(other, lines.join('\n'));
    const refused = await startServe(['--replay', other]);
    try {
      const a = await request(refused.port, 'GET', '/api/replay/at?flight=0&tick=0', {}, 120000);
      assert.equal(a.status, 409);
      assert.match(a.body.toString(), /flown again, the flight went otherwise at .* \(journal line 11\)/);
    } finally {
      assert.equal(await refused.stop(), 0);
    }
    assert.deepEqual(errors, []);
  } finally {
    await live.close();
    assert.equal(await serve.stop(), 0);
  }
});

test('flown as captain, a step late and one not done: the debrief names them; kept, replayed after a restart', async () => {
  const scenario = path.join(here, '..', 'debrief', 'captain_steps.scn');
  const logbook = path.join(work, 'captain.sqlite');
  let serve = await startServe([scenario, '--captain', '--speed', '6', '--pause', '--logbook', logbook]);
  const live = await launchChromium({ viewport: { width: 1366, height: 800 } });
  try {
    const page = await live.browser.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.goto(serve.url);
    const tick = () => page.evaluate(() => Number(document.body.dataset.tick));
    // Started paused: the flight goes once the page is there.
    await page.waitForFunction(() => document.getElementById('pause').textContent === 'Go on', null, { timeout: 20000 });
    await page.locator('#pause').click();
    const until = async (t) => page.waitForFunction((x) => Number(document.body.dataset.tick) >= x, t, { timeout: 60000 });
    // The first step, the checklist's button at 0:02, done at 0:14: late.
    await page.waitForFunction(() => document.body.dataset.guide === 'now', null, { timeout: 60000 });
    assert.match(await page.locator('#guide-text').innerText(), /Press PF on the control bar/);
    await until(14 * 18);
    // (Forced: the glowing spot never holds still long enough for the pointer's wait.)
    await page.locator('.gauge[data-gauge="deckbar"] .spot[data-spot="PF"]').click({ force: true });
    const pressedAt = await tick();
    // The second, the dial at 0:06, not done yet at 0:18: the debrief of the flight so far has
    // it missed.
    await until(18 * 18);
    const debrief = await live.browser.newPage();
    await debrief.goto(serve.url + 'debrief');
    await debrief.waitForFunction(() => document.body.dataset.drawn === 'yes', null, { timeout: 20000 });
    const cards = async (p) => p.evaluate(() => Object.fromEntries([...document.querySelectorAll('#summary .card')]
      .map((c) => [c.querySelector('b').innerText.toLowerCase(), c.querySelector('span').innerText])));
    let counts = await cards(debrief);
    assert.equal(counts['steps on time'], '0 of 2');
    assert.equal(counts['steps late'], '1');
    assert.equal(counts['steps missed'], '1');
    const steps = await debrief.locator('#steps tbody tr').evaluateAll((trs) => trs.map((tr) =>
      [...tr.querySelectorAll('td')].map((td) => td.innerText)));
    assert.deepEqual(steps.map((r) => [r[0], r[1], r[2]]), [
      ['0:06', 'at 0:06 dial up', 'never'],
      ['0:02', 'at 0:02 click deckbar PF', steps[1][2]],
    ]);
    const took = Number(steps[1][3].replace(' s', ''));
    assert.ok(took > 10 && took < 40, `the press took ${steps[1][3]}: late, past the 10 s the day allows`);
    const chart = await debrief.evaluate(() => window.debrief.chart.data.datasets.find((d) => d.label === "captain's actions").data.length);
    assert.ok(chart >= 1, 'the press is on the chart');
    await debrief.close();

    // The rest done: the dial twice as the guide asks; the flight is kept.
    for (let i = 0; i < 2; i++) {
      await page.waitForFunction(() => document.body.dataset.guide === 'now' && /dial/i.test(document.getElementById('guide-text').innerText),
        null, { timeout: 60000 });
      const lines = await page.locator('#timeline .line.captain').count();
      await page.locator('#dial-up').click({ force: true });
      await page.waitForFunction((n) => document.querySelectorAll('#timeline .line.captain').length > n, lines, { timeout: 20000 });
    }
    await page.waitForFunction(() => /kept in the logbook as flight 1/.test(document.getElementById('timeline').innerText), null, { timeout: 60000 });
    assert.equal(await serve.stop(), 0);

    // After a restart: the logbook lists it, its debrief opens, and its replay.
    serve = await startServe(['--logbook', logbook]);
    await page.goto(serve.url + 'logbook/1');
    await page.waitForFunction(() => document.body.dataset.drawn === 'yes', null, { timeout: 20000 });
    counts = await cards(page);
    // Both done in the end: the first late, the others late or not as the dial was reached.
    assert.equal(counts['steps missed'], '0', JSON.stringify(counts));
    assert.match(counts['steps late'], /^[23]$/, JSON.stringify(counts));
    await page.locator('#replay').click();
    await page.waitForURL(/\/replay\?flight=1$/);
    await page.waitForFunction(() => document.body.dataset.replayTick !== undefined, null, { timeout: 60000 });
    assert.equal(await page.evaluate(() => document.body.dataset.replayTick), '0', await page.locator('#replay-why').innerText());
    const moment = async (t) => JSON.parse((await request(serve.port, 'GET', `/api/replay/at?flight=1&tick=${t}`)).body);
    const go = async (t) => {
      await page.locator('#replay-slider').evaluate((el, v) => {
        el.value = String(v);
        el.dispatchEvent(new Event('input', { bubbles: true }));
      }, t);
      await page.waitForFunction((x) => document.body.dataset.replayTick === String(x) &&
        [...document.querySelectorAll('.gauge img')].every((i) => i.complete && i.naturalWidth > 0), t);
      return page.evaluate(() => ({
        panel: document.querySelector('.gauge[data-gauge="deckbar"] img').getAttribute('src'),
        guide: document.getElementById('guide-text').innerText,
        dial: document.getElementById('dial-value').textContent,
      }));
    };
    // Just before the person's press and just after: the bar's picture changes with it, and
    // the guide says what it said then.
    const before = await go(pressedAt - 18);
    const after = await go(pressedAt + 18);
    const [b, a] = [await moment(pressedAt - 18), await moment(pressedAt + 18)];
    assert.equal(before.panel, `/api/replay/panel/deckbar.png?flight=1&v=${b.state.windows[0].gauges[0].v}`);
    assert.equal(after.panel, `/api/replay/panel/deckbar.png?flight=1&v=${a.state.windows[0].gauges[0].v}`);
    assert.notEqual(before.panel, after.panel, 'the checklist came up with the press');
    assert.match(before.guide, /Press PF on the control bar/);
    assert.equal(before.guide, b.state.guide.text);
    assert.equal(after.guide, a.state.guide.text);
    const end = await go(a.end);
    assert.notEqual(end.dial, before.dial, 'the dial was turned');
    assert.deepEqual(errors, []);
  } finally {
    await live.close();
    assert.equal(await serve.stop(), 0);
  }
});

test('tarvox serve killed by its pid while it keeps a flight: the earlier flight whole, the cut one absent, the logbook sound', async () => {
  const logbook = path.join(work, 'killed.sqlite');
  const wal = logbook + '-wal';
  const scenario = path.join(here, '..', 'debrief', 'late_and_missed.scn');
  const cli = (...args) => spawnSync(tarvox, ['logbook', ...args, '--logbook', logbook], { encoding: 'utf8', timeout: 120000 });
  // Flight 1, kept whole by a server stopped in order.
  let serve = await startServe([scenario, '--speed', '50', '--logbook', logbook]);
  for (const give = Date.now() + 60000; !/^\s*1\s/m.test(cli('list').stdout);) {
    assert.ok(Date.now() < give, 'flight 1 was never kept');
    await sleep(100);
  }
  assert.equal(await serve.stop(), 0);
  const before = cli('export', '1').stdout;
  assert.ok(before.length > 1000);
  assert.ok(!fs.existsSync(wal), 'a logbook closed in order leaves no write-ahead log');
  // The whole built-in day by its own lines, fast: as its record starts going in (the
  // write-ahead log appears with its transaction), the server is killed.
  serve = await startServe(['builtin', '--speed', '1000', '--logbook', logbook]);
  let cutAt = -1;
  for (const give = Date.now() + 300000; cutAt < 0;) {
    assert.ok(Date.now() < give, 'the day was never kept');
    if (fs.existsSync(wal) && fs.statSync(wal).size > 0) {
      serve.child.kill('SIGKILL');
      cutAt = fs.statSync(wal).size;
    } else {
      await new Promise((ok) => setImmediate(ok));
    }
  }
  await new Promise((ok) => (serve.child.exitCode !== null || serve.child.signalCode ? ok() : serve.child.once('exit', ok)));
  assert.equal(serve.child.signalCode, 'SIGKILL');
  // Opened again: flight 1 as it was; the day's flight not there, or there whole.
  const list = cli('list');
  assert.equal(list.status, 0, list.stderr);
  assert.equal(cli('export', '1').stdout, before);
  if (/^\s*2\s/m.test(list.stdout)) {
    const day = JSON.parse(cli('export', '2').stdout);
    assert.ok(day.journal.length > 1000 && day.profile.length > day.end_tick / 18, 'kept, the day is whole');
  }
  assert.ok(cutAt > 0);
  // And the logbook takes the next flight.
  serve = await startServe([scenario, '--speed', '50', '--logbook', logbook]);
  const kept = (out) => (out.match(/^\s*\d+\s/mg) || []).length;
  const had = kept(cli('list').stdout);
  for (const give = Date.now() + 60000; kept(cli('list').stdout) <= had;) {
    assert.ok(Date.now() < give, 'no flight kept after the kill');
    await sleep(100);
  }
  assert.equal(await serve.stop(), 0);
  assert.equal(cli('list').status, 0);
});
