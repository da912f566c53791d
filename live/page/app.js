// The cockpit page: polls the live flight for its state and events, draws the open windows
// with their panels, plays the crew's voices at their ticks, shows the trainer's guide, and
// sends the captain's input.
'use strict';

const $ = (id) => document.getElementById(id);
const view = { gen: 0, seq: 0, sv: 0, tick: 0, speed: 1, paused: false, state: null };
const windows = new Map();   // ident -> { el, body, title }
const spots = new Map();     // gauge -> [{label, x, y, w, h}] for this generation
const voices = new Map();    // voice id -> audio element
const MAX_LINES = 3000;
const SPEEDS = [0.5, 1, 2, 4, 8, 16, 32, 64];

// What the person chose, kept for the next visit.
const store = {
  get(key, fallback) {
    try { const v = localStorage.getItem('tarvox.' + key); return v === null ? fallback : JSON.parse(v); } catch (e) { return fallback; }
  },
  set(key, value) { try { localStorage.setItem('tarvox.' + key, JSON.stringify(value)); } catch (e) { /* private mode */ } },
};

// A replay (/replay?flight=N&at=TICK) shows a flight kept, moment by moment: nothing is sent.
const replayMode = location.pathname === '/replay';

// Input goes one request after another, so the host takes a press before its release.
let sending = Promise.resolve();
function post(what, params = {}) {
  if (replayMode) return sending;
  // A number the server cannot take (a point worked out from a panel already gone) is never
  // sent: the input is dropped here, where it is known to be wrong.
  for (const [key, v] of Object.entries(params)) {
    if (typeof v === 'number' && !Number.isFinite(v)) {
      console.warn(`not sent: ${what} with ${key}=${v}`);
      return sending;
    }
  }
  const q = new URLSearchParams({ do: what, ...params });
  sending = sending.then(() => fetch('/api/input?' + q.toString(), { method: 'POST' })).catch(() => {});
  return sending;
}

// --- the timeline --------------------------------------------------------------------------

// "  03:12.4  first officer   says ...": the time, then the speaker in 16 columns.
const LINE = /^\s*(\S+)  (.{1,16})(.*)$/;
const filters = { hidden: new Set(store.get('hidden', ['tokens'])), known: new Set() };
let follow = true;

function whoOf(text) {
  const m = LINE.exec(text);
  return m ? m[2].trim() : '';
}

function lineShown(div) {
  return !filters.hidden.has(div.dataset.who) && !(div.dataset.token && filters.hidden.has('tokens'));
}

function filterChip(key, label) {
  if (filters.known.has(key)) return;
  filters.known.add(key);
  const b = document.createElement('button');
  b.dataset.who = key;
  b.textContent = label;
  b.title = key === 'tokens' ? 'the simulator\'s raw token lines' : `lines about ${label}`;
  b.setAttribute('aria-pressed', String(!filters.hidden.has(key)));
  b.addEventListener('click', () => {
    if (filters.hidden.has(key)) filters.hidden.delete(key); else filters.hidden.add(key);
    b.setAttribute('aria-pressed', String(!filters.hidden.has(key)));
    store.set('hidden', [...filters.hidden]);
    for (const div of $('timeline').children) div.hidden = !lineShown(div);
    if (follow) toEnd();
  });
  if (key === 'tokens') $('filters').appendChild(b);
  else $('filters').insertBefore(b, $('filters').querySelector('[data-who="tokens"]'));
}

// Where the page last scrolled the timeline to itself: a scroll that did not go above it was
// the page's own (or the pane grew or shrank under it), not the person's.
let autoScrollTop = 0;
function toEnd() {
  const pane = $('timeline');
  pane.scrollTop = pane.scrollHeight;
  autoScrollTop = pane.scrollTop;
}

// `quiet`: one of many added at once; the caller scrolls once after them all.
function addLine(text, quiet = false) {
  const pane = $('timeline');
  const div = document.createElement('div');
  const who = whoOf(text);
  div.className = 'line' + (text.includes(' says ') ? ' voice' : '') + (who === 'captain' ? ' captain' : '') +
    (who === 'check' ? (text.includes('FAILED') ? ' failed' : ' check') : '');
  div.dataset.who = who;
  if (who === 'sim' && /^\s*\S+  sim\s+token /.test(text)) div.dataset.token = '1';
  div.textContent = text;
  filterChip(who, who);
  div.hidden = !lineShown(div);
  pane.appendChild(div);
  if (quiet) return;
  while (pane.childElementCount > MAX_LINES) pane.firstElementChild.remove();
  if (follow) toEnd();
}

function onTimelineScroll() {
  const pane = $('timeline');
  if (follow && pane.scrollTop >= autoScrollTop - 1) {
    if (pane.scrollTop + pane.clientHeight < pane.scrollHeight - 1) toEnd();
    return;
  }
  follow = pane.scrollTop + pane.clientHeight >= pane.scrollHeight - 8;
  $('follow').hidden = follow;
}

// --- the expectations ----------------------------------------------------------------------

function addCheck(text, quiet = false) {
  // "  05:00.0  check           passed: expect ...  (builtin.scn:40)"
  const m = /(passed|FAILED): (.*)$/.exec(text);
  if (!m) return;
  const li = document.createElement('li');
  li.className = m[1] === 'passed' ? 'passed' : 'failed';
  li.textContent = m[2];
  $('checks').appendChild(li);
  $('checks-pane').hidden = false;
  if (quiet) return;
  countChecks();
  li.scrollIntoView({ block: 'nearest' });
}

function countChecks() {
  const passed = $('checks').querySelectorAll('.passed').length, failed = $('checks').querySelectorAll('.failed').length;
  $('checks-count').textContent = `${passed} passed` + (failed ? `, ${failed} failed` : '');
}

// --- the voices ----------------------------------------------------------------------------

const sound = { allowed: false, on: store.get('sound', true), volume: store.get('volume', 0.8) };

function tuneVoice(a) {
  a.muted = !sound.on;
  a.volume = Math.min(1, Math.max(0, sound.volume));
}

function startVoice(ev, offsetSeconds = 0) {
  if (voices.has(ev.id)) return;
  const a = document.createElement('audio');
  a.dataset.id = ev.id;
  a.dataset.tick = ev.tick;          // the tick the host started it at
  a.dataset.startedAt = view.tick;   // the tick the page had seen when it started it here
  a.dataset.path = ev.path;
  a.loop = !!ev.loop;
  a.preload = 'auto';
  tuneVoice(a);
  voices.set(ev.id, a);
  $('voices').appendChild(a);
  if (!ev.url) { a.dataset.missing = '1'; return; }   // no file: the host plays silence too
  a.src = ev.url;
  a.playbackRate = Math.min(4, Math.max(0.25, view.speed));
  if (offsetSeconds > 0) {
    a.addEventListener('loadedmetadata', () => {
      const d = a.duration;
      if (isFinite(d) && d > 0) a.currentTime = a.loop ? offsetSeconds % d : Math.min(offsetSeconds, d);
    }, { once: true });
  }
  a.play().then(() => { a.dataset.playing = '1'; }, () => { a.dataset.blocked = '1'; showSound(); });
}

function stopVoice(id) {
  const a = voices.get(id);
  if (!a) return;
  voices.delete(id);
  a.pause();
  a.removeAttribute('src');
  a.remove();
}

function stopAllVoices() { for (const id of [...voices.keys()]) stopVoice(id); }

function showSound() {
  const b = $('sound');
  const blocked = sound.on && !sound.allowed && [...voices.values()].some((a) => a.dataset.blocked);
  b.textContent = !sound.on ? 'Sound off' : blocked ? 'Sound: click to hear' : 'Sound on';
  b.classList.toggle('on', sound.on);
  b.setAttribute('aria-pressed', String(sound.on));
  $('volume').value = String(sound.volume);
  document.body.dataset.sound = sound.on ? 'on' : 'off';
}

// Browsers let a page play sound only after a click on it.
function allowSound() {
  if (sound.allowed) return;
  sound.allowed = true;
  for (const a of voices.values()) if (a.src && a.paused) a.play().then(() => { a.dataset.playing = '1'; }, () => {});
  showSound();
}

function setSound(on) {
  sound.on = on;
  store.set('sound', on);
  for (const a of voices.values()) tuneVoice(a);
  showSound();
}

function setVolume(v) {
  sound.volume = v;
  store.set('volume', v);
  if (v > 0 && !sound.on) setSound(true);
  for (const a of voices.values()) tuneVoice(a);
  showSound();
}

// --- the windows and panels ----------------------------------------------------------------

// Where the person put a window and how large, by title, kept for the next visit.
const placed = store.get('windows', {});
let topZ = 10;

async function spotsOf(name) {
  if (spots.has(name)) return spots.get(name);
  spots.set(name, []);
  try {
    const r = await fetch(replayMode ? `/api/replay/spots/${name}?flight=${replayState.flight}` : '/api/spots/' + name);
    if (r.ok) spots.set(name, await r.json());
  } catch (e) { spots.delete(name); }
  return spots.get(name);
}

// The point under the pointer in the gauge's own pixels, or null when the pointer is not over the
// panel (or the panel is no longer drawn: a press that closed its own window).
function gaugePoint(img, ev) {
  if (!img.isConnected) return null;
  const r = img.getBoundingClientRect();
  const w = Number(img.naturalWidth || img.dataset.w), h = Number(img.naturalHeight || img.dataset.h);
  if (!(r.width > 0 && r.height > 0 && w > 0 && h > 0)) return null;
  if (!Number.isFinite(ev.clientX) || !Number.isFinite(ev.clientY)) return null;
  const x = Math.floor((ev.clientX - r.left) * w / r.width), y = Math.floor((ev.clientY - r.top) * h / r.height);
  if (x < 0 || y < 0 || x >= w || y >= h) return null;
  return { x, y };
}

// The button held on a panel: { gauge, img, right, x, y }, x and y the last point the pointer
// had on the panel (where it was pressed, or where it left the panel).
let held = null;

function press(gauge, img, ev) {
  if (ev.button !== 0 && ev.button !== 2) return;
  ev.preventDefault();
  allowSound();
  const right = ev.button === 2;
  const p = gaugePoint(img, ev);
  if (!p) return;
  held = { gauge, img, right, x: p.x, y: p.y };
  post('press', { gauge, x: p.x, y: p.y, button: right ? 'right' : 'left' });
}

function followHeld(ev) {
  if (!held) return;
  const p = gaugePoint(held.img, ev);
  if (p) { held.x = p.x; held.y = p.y; }
}

// Let go where the pointer is on the panel; off it, or with the panel gone, where it last was on it.
function release(ev) {
  if (!held) return;
  const p = gaugePoint(held.img, ev) || { x: held.x, y: held.y };
  post('release', { gauge: held.gauge, x: p.x, y: p.y, button: held.right ? 'right' : 'left' });
  held = null;
}

function makeGauge(g) {
  const box = document.createElement('div');
  box.className = 'gauge';
  box.dataset.gauge = g.name;
  const img = document.createElement('img');
  img.alt = g.name;
  img.draggable = false;
  img.dataset.w = g.w;
  img.dataset.h = g.h;
  box.appendChild(img);
  box.addEventListener('mousedown', (ev) => press(g.name, img, ev));
  box.addEventListener('contextmenu', (ev) => ev.preventDefault());
  spotsOf(g.name).then((list) => {
    for (const s of list) {
      const d = document.createElement('div');
      d.className = 'spot';
      d.dataset.spot = s.label;
      d.title = s.title ? `${s.label}: ${s.title}` : s.label;
      d.style.left = (100 * s.x / g.w) + '%';
      d.style.top = (100 * s.y / g.h) + '%';
      d.style.width = (100 * s.w / g.w) + '%';
      d.style.height = (100 * s.h / g.h) + '%';
      box.appendChild(d);
    }
    showGuide(view.state);
    if (g.name === 'deckbar') helpBar(list);
  });
  return box;
}

// The control bar's buttons in the help, by the names their hover shows.
function helpBar(list) {
  const table = $('help-bar');
  if (table.childElementCount) return;
  for (const s of list) {
    if (!s.title) continue;
    const tr = document.createElement('tr');
    const th = document.createElement('th');
    th.textContent = s.label;
    const td = document.createElement('td');
    td.textContent = s.title;
    tr.append(th, td);
    table.appendChild(tr);
  }
}

function toFront(w) {
  if (w.el.classList.contains('front')) return;
  for (const o of windows.values()) o.el.classList.remove('front');
  w.el.style.zIndex = String(++topZ);
  w.el.classList.add('front');
}

function remember(w) {
  placed[w.title] = { x: w.x, y: w.y, zoom: w.zoom };
  store.set('windows', placed);
}

// A window's size on the page: its own pixels times its zoom, the zoom chosen to fit the screen
// area unless the person chose one.
function layoutWindow(w) {
  const screen = $('screen');
  const sw = screen.clientWidth, sh = screen.clientHeight;
  if (w.docked) {
    const width = ($('dock').clientWidth || document.body.clientWidth) - 16;
    const scale = Math.min(1.6, width / w.w);
    w.body.style.width = `${Math.round(w.w * scale)}px`;
    w.body.style.height = `${Math.round(w.h * scale)}px`;
    w.el.style.width = '';
    return;
  }
  const fit = Math.min((sw - 8) / w.w, (sh - 30) / w.h);
  const auto = Math.max(0.5, Math.min(fit, Math.min(2, Math.max(1, Math.min(sw / 900, sh / 560)))));
  const zoom = w.zoom || auto;
  const width = Math.round(w.w * zoom), height = Math.round(w.h * zoom);
  w.body.style.width = `${width}px`;
  w.body.style.height = `${height}px`;
  let x = w.x ?? Math.round(w.simX * sw), y = w.y ?? Math.round(w.simY * sh);
  x = Math.max(0, Math.min(x, sw - Math.min(width, sw)));
  y = Math.max(0, Math.min(y, sh - Math.min(height + 22, sh)));
  w.el.style.left = `${x}px`;
  w.el.style.top = `${y}px`;
  w.el.dataset.zoom = zoom.toFixed(2);
}

function zoomWindow(w, factor) {
  const screen = $('screen');
  const current = Number(w.el.dataset.zoom) || 1;
  w.zoom = factor === 0 ? 1 : Math.max(0.5, Math.min(4, current * factor));
  const r = w.el.getBoundingClientRect(), s = screen.getBoundingClientRect();
  w.x = r.left - s.left;
  w.y = r.top - s.top;
  remember(w);
  layoutWindow(w);
}

function dragWindow(w, ev) {
  if (ev.button !== 0 || ev.target.tagName === 'BUTTON') return;
  ev.preventDefault();
  const s = $('screen').getBoundingClientRect(), r = w.el.getBoundingClientRect();
  const dx = ev.clientX - r.left, dy = ev.clientY - r.top;
  const move = (e) => {
    w.x = e.clientX - s.left - dx;
    w.y = e.clientY - s.top - dy;
    layoutWindow(w);
  };
  const up = () => {
    document.removeEventListener('mousemove', move);
    document.removeEventListener('mouseup', up);
    const now = w.el.getBoundingClientRect();
    w.x = now.left - s.left;
    w.y = now.top - s.top;
    remember(w);
  };
  document.addEventListener('mousemove', move);
  document.addEventListener('mouseup', up);
}

function makeWindow(win) {
  const el = document.createElement('div');
  el.className = 'window';
  el.dataset.ident = win.ident;
  el.dataset.title = win.title;
  const bar = document.createElement('div');
  bar.className = 'title';
  const name = document.createElement('span');
  name.className = 'name';
  name.textContent = win.label || win.title;
  name.title = win.label ? `${win.label} ("${win.title}")` : win.title;
  bar.appendChild(name);
  const w = { el, body: null, title: win.title, ident: win.ident, zoom: 0 };
  const saved = placed[win.title];
  if (saved) Object.assign(w, { x: saved.x, y: saved.y, zoom: saved.zoom || 0 });
  for (const [label, title, factor] of [['−', 'smaller', 1 / 1.25], ['+', 'larger', 1.25], ['1:1', 'its own size', 0]]) {
    const b = document.createElement('button');
    b.textContent = label;
    b.title = title;
    b.className = 'zoom';
    b.addEventListener('click', () => zoomWindow(w, factor));
    bar.appendChild(b);
  }
  const close = document.createElement('button');
  close.textContent = '×';
  close.title = 'close the window';
  close.addEventListener('click', () => post('close', { ident: win.ident }));
  bar.appendChild(close);
  bar.addEventListener('mousedown', (ev) => dragWindow(w, ev));
  const body = document.createElement('div');
  body.className = 'body';
  el.append(bar, body);
  el.addEventListener('mousedown', () => toFront(w), { capture: true });
  w.body = body;
  return w;
}

function drawWindows(state) {
  const screen = $('screen');
  const seen = new Set();
  let bare = $('bare');
  if (!bare) { bare = document.createElement('div'); bare.id = 'bare'; screen.appendChild(bare); }
  // Newer windows above older, as the simulator opens them.
  const order = [...state.windows].sort((a, b) => a.opened - b.opened);
  for (const win of order) {
    seen.add(win.ident);
    let w = windows.get(win.ident);
    const isNew = !w;
    if (!w) { w = makeWindow(win); windows.set(win.ident, w); }
    w.w = win.w;
    w.h = win.h;
    w.simX = win.x / state.screen.w;
    w.simY = win.y / state.screen.h;
    // A bar along the bottom of the simulator's screen (the control bar) is kept under the
    // screen area at its full width.
    w.docked = win.gauges.length > 0 && win.h <= 80 && win.y + win.h >= state.screen.h - 2;
    w.el.classList.toggle('bare', win.gauges.length === 0);
    w.el.classList.toggle('docked', w.docked);
    const parent = win.gauges.length === 0 ? bare : w.docked ? $('dock') : screen;
    if (w.el.parentElement !== parent) parent.appendChild(w.el);
    if (isNew && parent === screen) toFront(w);
    for (const g of win.gauges) {
      let box = w.body.querySelector(`.gauge[data-gauge="${g.name}"]`);
      if (!box) { box = makeGauge(g); w.body.appendChild(box); }
      box.style.left = (100 * g.x / win.w) + '%';
      box.style.top = (100 * g.y / win.h) + '%';
      box.style.width = (100 * g.w / win.w) + '%';
      box.style.height = (100 * g.h / win.h) + '%';
      const img = box.querySelector('img');
      const src = replayMode ? `/api/replay/panel/${g.name}.png?flight=${replayState.flight}&v=${g.v}`
        : `/api/panel/${g.name}.png?g=${view.gen}&v=${g.v}`;
      if (img.dataset.src !== src) { img.dataset.src = src; img.src = src; img.dataset.v = g.v; }
    }
    if (win.gauges.length) layoutWindow(w);
  }
  for (const [ident, w] of windows) {
    if (!seen.has(ident)) { w.el.remove(); windows.delete(ident); }
  }
}

function relayout() { for (const w of windows.values()) if (w.body && w.w) layoutWindow(w); }

// --- the flight picker and the windows menu ------------------------------------------------

function showFlights(s) {
  const sel = $('flight');
  const key = JSON.stringify(s.flights || []);
  if (sel.dataset.key !== key && s.flights) {
    sel.dataset.key = key;
    sel.textContent = '';
    s.flights.forEach((f, i) => {
      const o = document.createElement('option');
      o.value = String(i);
      o.textContent = f.title;
      sel.appendChild(o);
    });
  }
  if (s.flight) sel.value = String(s.flight.index);
  document.body.dataset.flight = s.flight ? s.flight.kind : 'gate';
  const menu = $('open-window');
  const mkey = JSON.stringify(s.menu || []);
  if (menu.dataset.key !== mkey && s.menu) {
    menu.dataset.key = mkey;
    menu.length = 1;
    for (const m of s.menu) {
      const o = document.createElement('option');
      o.value = String(m.ident);
      o.textContent = m.title;
      menu.appendChild(o);
    }
  }
}

// --- the first screen ----------------------------------------------------------------------

// At the gate by hand with nothing done yet, a newcomer is offered the built-in day as captain.
let welcomed = store.get('welcomed', false);
function beWelcomed() {
  if (welcomed) return;
  welcomed = true;
  store.set('welcomed', true);
}
function showWelcome(s) {
  // Once the person has flown, by hand or as captain, the offer has been seen.
  if (s && s.flight && (s.flight.underway || s.flight.kind === 'captain')) beWelcomed();
  const show = !!s && !welcomed && (!s.flight || (s.flight.kind === 'gate' && !s.flight.underway));
  $('welcome').hidden = !show;
}

// --- the guide -----------------------------------------------------------------------------

// "in 12 s", "in 20 min": simulator time, as the cockpit clock counts it.
function inTime(seconds) {
  return seconds >= 120 ? `in ${Math.round(seconds / 60)} min` : `in ${Math.ceil(seconds)} s`;
}

// The clock's seconds of the minute, as the page shows the clock.
function clockSeconds() {
  const m = /:(\d\d)$/.exec($('clock').textContent);
  return m ? Number(m[1]) : -1;
}

function showGuide(s) {
  for (const el of document.querySelectorAll('.guide')) el.classList.remove('guide');
  const g = s && s.guide;
  $('guide').hidden = !g;
  if (!g) return;
  $('guide').classList.toggle('done', !!g.done);
  // Now: the day waits on the person. Next: the step comes at its time (known), or when the day
  // brings what it waits for (said in words), never a "soon" that stands for half an hour.
  const due = g.now && !(g.wait > 0);
  $('guide').querySelector('.label').textContent =
    g.done ? 'Done' : due ? 'Now' : g.wait > 0 ? `Next, ${inTime(g.wait)}` : g.until ? `Next, ${g.until}` : 'Next';
  $('guide-text').textContent = g.text;
  // Seconds the guide names are the clock's: at another speed, what they are in the person's.
  const hold = /for ([\d.]+) s by the clock/.exec(g.text || '');
  $('guide-pace').textContent = hold && view.speed !== 1
    ? `at ${view.speed}× that is ${(Number(hold[1]) / view.speed).toFixed(1)} s` : '';
  // A press on a given second of the clock: how long until it reads it, and the day's own pace
  // offered where a second lasts less than a person can aim at.
  const timed = !g.done && g.now && g.second >= 0;
  $('guide-when').hidden = !timed;
  if (timed) {
    const now = clockSeconds();
    const left = now < 0 ? -1 : (g.second - now + 60) % 60;
    $('guide-countdown').textContent = left < 0 ? '' : left === 0 ? `the seconds read ${String(g.second).padStart(2, '0')}: press now`
      : `the seconds read ${String(now).padStart(2, '0')}: ${left} s to go`;
    $('guide-slow').hidden = view.speed <= 1;
  }
  // Back at the gate, the day's debrief is offered where the guide was.
  $('guide-debrief').hidden = !g.done || replayMode;
  $('guide-missed').textContent = g.missed || '';
  $('guide-missed').hidden = !g.missed;
  const item = g.item;
  $('guide-item').hidden = !item || g.done;
  if (item) {
    $('item-challenge').textContent = item.challenge;
    $('item-response').textContent = item.response ? item.response : '';
  }
  $('guide-step').textContent = [g.section, g.of ? `step ${g.step} of ${g.of}` : ''].filter(Boolean).join(' · ');
  document.body.dataset.guide = g.done ? 'done' : g.now ? 'now' : 'soon';
  // The spot glows only once the step is due.
  if (g.done || !due) return;
  if (g.gauge) {
    const sp = [...document.querySelectorAll(`.gauge[data-gauge="${g.gauge}"] .spot`)].find((d) => d.dataset.spot === g.spot);
    if (sp) sp.classList.add('guide');
  }
  if (g.control) { const c = $(g.control); if (c) c.classList.add('guide'); }
  if (g.second >= 0) $('clock').classList.add('guide');  // the moment is on the clock
}

// --- the state -----------------------------------------------------------------------------

function fmt(v, unit) { return v === null || v === undefined ? '-' : `${v} ${unit}`.trim(); }

function showState(s) {
  view.state = s;
  view.tick = s.tick;
  view.paused = s.paused;
  if (s.speed !== view.speed) {
    view.speed = s.speed;
    for (const a of voices.values()) a.playbackRate = Math.min(4, Math.max(0.25, s.speed));
  }
  if ($('speed').value !== String(s.speed)) {
    if (![...$('speed').options].some((o) => o.value === String(s.speed))) {
      const o = document.createElement('option');
      o.value = String(s.speed);
      o.textContent = `${s.speed}×`;
      $('speed').appendChild(o);
    }
    $('speed').value = String(s.speed);
  }
  document.body.dataset.tick = s.tick;
  document.body.dataset.speed = s.speed;
  $('time').textContent = s.time;
  $('clock').textContent = s.clock;
  $('pause').textContent = s.paused ? 'Go on' : 'Pause';
  $('pause').classList.toggle('on', s.paused);
  $('dial-value').textContent = String(s.dial);
  const a = s.aircraft;
  $('ac-airspeed').textContent = fmt(a.airspeed, 'kt');
  $('ac-altitude').textContent = fmt(a.altitude, 'ft');
  $('ac-vs').textContent = fmt(a.vs, 'ft/min');
  $('ac-heading').textContent = fmt(a.heading, '°');
  $('ac-flaps').textContent = a.flaps;
  $('ac-gear').textContent = a.gear;
  $('ac-ground').textContent = a.ground ? 'on the ground' : 'in the air';
  $('ac-brake').textContent = a.brake ? 'set' : 'released';
  const engines = a.engines || [];
  $('ac-engines').textContent = `N1 ${fmt(a.n1, '%')} · ` +
    engines.map((on, i) => `${i + 1} ${on ? 'running' : 'off'}`).join(', ');
  $('brake').setAttribute('aria-pressed', a.brake ? 'true' : 'false');
  $('brake').textContent = a.brake ? 'Parking brake: SET' : 'Parking brake: off';
  if (window.drawInstruments) window.drawInstruments($('instruments'), a);
  let status = s.paused ? 'paused' : s.lag > 0.2 ? `behind by ${s.lag.toFixed(1)} s` : '';
  const kind = s.flight ? s.flight.kind : 'gate';
  if (kind !== 'gate' && s.scenario && s.scenario !== 'none') {
    const what = { running: 'flying', done: 'its lines are done', waiting: 'waiting for the captain' }[s.scenario] || s.scenario;
    status += (status ? ' · ' : '') + what;
  }
  $('status').textContent = status;
  showFlights(s);
  drawWindows(s);
  showGuide(s);
  showWelcome(s);
}

function apply(r) {
  if (r.reset) {
    $('timeline').textContent = '';
    $('checks').textContent = '';
    $('checks-count').textContent = '';
    $('checks-pane').hidden = true;
    stopAllVoices();
    if (r.gen !== view.gen) {
      spots.clear();
      for (const w of windows.values()) w.el.remove();
      windows.clear();
    }
  }
  view.gen = r.gen;
  view.seq = r.seq;
  view.sv = r.sv;
  if (r.state) showState(r.state);
  for (const ev of r.events) {
    if (ev.t === 'line') {
      addLine(ev.text);
      if (whoOf(ev.text) === 'check') addCheck(ev.text);
    } else if (ev.t === 'voice' && !r.reset) startVoice(ev);
    else if (ev.t === 'hush') stopVoice(ev.id);
  }
  if (r.reset && r.playing) {
    for (const ev of r.playing) startVoice(ev, (view.tick - ev.tick) / 18);
  }
  document.body.dataset.seq = r.seq;
  document.body.dataset.gen = r.gen;
}

async function pollForever() {
  let wait = 0;
  for (;;) {
    try {
      const q = `gen=${view.gen}&seq=${view.seq}&sv=${view.sv}&wait=${wait}`;
      const r = await fetch('/api/poll?' + q, { cache: 'no-store' });
      if (!r.ok) throw new Error(String(r.status));
      const body = await r.json();
      apply(body);
      if (body.ended) { $('status').textContent = 'the flight has ended'; return; }
      wait = 250;
      // A tab out of sight asks once a second and holds no connection between: a browser gives
      // all its tabs six connections to one server, and hidden tabs must not take them all.
      if (document.visibilityState === 'hidden') {
        wait = 0;
        await new Promise((ok) => setTimeout(ok, 1000));
      }
    } catch (e) {
      $('status').textContent = 'lost the host: trying again';
      await new Promise((ok) => setTimeout(ok, 1000));
    }
  }
}

// --- the controls --------------------------------------------------------------------------

function setSpeed(v) { post('speed', { value: v }); }
function faster(dir) {
  const i = SPEEDS.findIndex((s) => s >= view.speed);
  const next = SPEEDS[Math.max(0, Math.min(SPEEDS.length - 1, (i < 0 ? SPEEDS.length - 1 : i) + dir))];
  setSpeed(next);
}

// A question before something that cannot be undone: `yes` runs only on its button.
let onYes = null;
function ask(question, yesLabel, yes) {
  $('ask-text').textContent = question;
  $('ask-yes').textContent = yesLabel;
  onYes = yes;
  $('ask').hidden = false;
  $('ask-no').focus();
}
function answer(ok) {
  $('ask').hidden = true;
  const run = onYes;
  onYes = null;
  document.activeElement.blur();
  if (ok && run) run();
}

function showHelp(on) {
  $('help').hidden = !on;
  if (on) $('help-close').focus();
  else $('help-button').focus();
}

$('pause').addEventListener('click', () => post(view.paused ? 'resume' : 'pause'));
$('step').addEventListener('click', () => post('step', { count: 1 }));
$('step-second').addEventListener('click', () => post('step', { count: 18 }));
$('restart').addEventListener('click', () => post('restart'));
// A menu gives the focus back once a choice is made: a menu that kept it would take the
// cockpit's next key as a choice of its own (B for "By hand at the gate", Up for a slower speed).
function chosen(ev) { ev.target.blur(); }

$('speed').addEventListener('change', (ev) => { setSpeed(ev.target.value); chosen(ev); });
$('flight').addEventListener('change', (ev) => {
  const choice = ev.target.value;
  chosen(ev);
  const s = view.state;
  if (!s || !s.flight || !s.flight.underway || String(s.flight.index) === choice) {
    post('fly', { flight: choice });
    return;
  }
  // The flight under way would be lost: asked first, the menu showing it until the answer.
  ev.target.value = String(s.flight.index);
  const title = ev.target.querySelector(`option[value="${choice}"]`).textContent;
  ask(`Leave "${s.flight.title}" where it is and fly "${title}" instead? The flight under way is lost.`,
    `Fly "${title}"`, () => post('fly', { flight: choice }));
});
$('open-window').addEventListener('change', (ev) => {
  if (ev.target.value) post('open', { ident: ev.target.value });
  ev.target.value = '';
  chosen(ev);
});
$('dial-up').addEventListener('click', () => { allowSound(); post('dial', { count: 1 }); });
$('dial-down').addEventListener('click', () => { allowSound(); post('dial', { count: -1 }); });
function toggleBrake() {
  const a = view.state && view.state.aircraft;
  if (a) post('brake', { set: a.brake ? 0 : 1 });
}
$('brake').addEventListener('click', () => { allowSound(); toggleBrake(); });
$('sound').addEventListener('click', () => { allowSound(); setSound(!sound.on); });
$('volume').addEventListener('input', (ev) => setVolume(Number(ev.target.value)));
$('guide-slow').addEventListener('click', () => setSpeed(1));
$('welcome-fly').addEventListener('click', () => {
  const o = [...$('flight').options].find((x) => /you as captain/.test(x.textContent));
  if (o) post('fly', { flight: o.value });
});
$('welcome-close').addEventListener('click', () => { beWelcomed(); showWelcome(view.state); });
$('ask-yes').addEventListener('click', () => answer(true));
$('ask-no').addEventListener('click', () => answer(false));
$('help-button').addEventListener('click', () => showHelp(true));
$('help-close').addEventListener('click', () => showHelp(false));
$('help').addEventListener('click', (ev) => { if (ev.target === $('help')) showHelp(false); });
$('timeline').addEventListener('scroll', onTimelineScroll);
$('follow').addEventListener('click', () => { follow = true; toEnd(); $('follow').hidden = true; });
document.addEventListener('mousedown', allowSound, { capture: true });
document.addEventListener('mousemove', followHeld);
document.addEventListener('mouseup', release);
// Where keys are typed as text: there, and only there, the cockpit's keys are the field's.
function typingIn(el) {
  if (!el) return false;
  if (el.isContentEditable || el instanceof HTMLTextAreaElement) return true;
  return el instanceof HTMLInputElement && !['range', 'checkbox', 'radio', 'button', 'submit', 'reset', 'color'].includes(el.type);
}

document.addEventListener('keydown', (ev) => {
  if (ev.ctrlKey || ev.altKey || ev.metaKey) return;
  if (typingIn(ev.target)) return;
  const k = ev.key;
  if (replayMode) {
    if (k === ' ') { playReplay(!replayState.playing); ev.preventDefault(); }
    else if (k === 'm' || k === 'M') setSound(!sound.on);
    return;
  }
  if (!$('ask').hidden) {
    if (k === 'Escape') { answer(false); ev.preventDefault(); }
    return;
  }
  if (!$('help').hidden) {
    if (k === 'Escape' || k === '?') { showHelp(false); ev.preventDefault(); }
    return;
  }
  if (k === 'ArrowUp' || k === '+' || k === 'PageUp') post('dial', { count: 1 });
  else if (k === 'ArrowDown' || k === '-' || k === 'PageDown') post('dial', { count: -1 });
  else if (k === ' ') post(view.paused ? 'resume' : 'pause');
  else if (k === '.') post('step', { count: 1 });
  else if (k === ',') post('step', { count: 18 });
  else if (k === '[') faster(-1);
  else if (k === ']') faster(1);
  else if (k === 'm' || k === 'M') setSound(!sound.on);
  else if (k === 'b' || k === 'B') toggleBrake();
  else if (k === '?') showHelp(true);
  else return;
  allowSound();
  // Taken from whatever has the focus: a menu would read B or Up as a choice of its own, a
  // button Space as a press, the volume Up as louder.
  ev.preventDefault();
});
window.addEventListener('blur', () => release({}));
window.addEventListener('resize', relayout);
new ResizeObserver(() => { relayout(); if (follow) toEnd(); }).observe($('desk'));
new ResizeObserver(() => { if (follow) toEnd(); }).observe($('timeline'));

// --- the replay ----------------------------------------------------------------------------

const replayParams = new URLSearchParams(location.search);
const replayState = {
  flight: Number(replayParams.get('flight') || 0),
  tick: Number(replayParams.get('at') || 0),
  end: 0,
  playing: false,
  want: null,        // the moment asked for while another was on its way
  busy: false,
  timer: null,
  lines: [],         // the timeline's lines of the moment shown
  shownTick: -1,
};

function showMoment(m) {
  replayState.tick = m.tick;
  replayState.end = m.end;
  const slider = $('replay-slider');
  slider.max = String(m.end);
  if (document.activeElement !== slider || replayState.playing) slider.value = String(m.tick);
  $('replay-time').textContent = `${m.time} / ${clockText(m.end)}`;
  // Played on, the lines before are the ones shown: only the new ones are added.
  const shownLines = replayState.lines;
  const from = shownLines.length && m.tick >= replayState.shownTick ? m.lines.lastIndexOf(shownLines[shownLines.length - 1]) : -1;
  const fresh = from >= 0 ? m.lines.slice(from + 1) : m.lines;
  if (from < 0) {
    // A moment moved to shows its latest lines.
    follow = true;
    $('follow').hidden = true;
    $('timeline').textContent = '';
    $('checks').textContent = '';
    $('checks-count').textContent = '';
    $('checks-pane').hidden = true;
  }
  let checks = 0;
  for (const line of fresh) {
    addLine(line, true);
    if (whoOf(line) === 'check') { addCheck(line, true); checks++; }
  }
  const pane = $('timeline');
  while (pane.childElementCount > MAX_LINES) pane.firstElementChild.remove();
  if (follow) toEnd();
  if (checks) { countChecks(); $('checks').lastElementChild.scrollIntoView({ block: 'nearest' }); }
  replayState.lines = m.lines;
  replayState.shownTick = m.tick;
  showState(m.state);
  $('status').textContent = replayState.playing ? 'replaying' : 'replay, paused';
  // The voices playing at this moment, while it plays; none while it stands.
  const playing = new Set(replayState.playing ? m.playing.map((v) => v.id) : []);
  for (const id of [...voices.keys()]) if (!playing.has(id)) stopVoice(id);
  if (replayState.playing) for (const v of m.playing) startVoice(v, (m.tick - v.tick) / 18);
  document.body.dataset.replayTick = String(m.tick);
}

function clockText(ticks) {
  const s = Math.floor(ticks / 18), two = (n) => String(n).padStart(2, '0');
  return s >= 3600 ? `${Math.floor(s / 3600)}:${two(Math.floor(s / 60) % 60)}:${two(s % 60)}` : `${two(Math.floor(s / 60))}:${two(s % 60)}`;
}

function replayRefused(why) {
  playReplay(false);
  $('replay-why').textContent = `This flight cannot be replayed: ${why}`;
  $('replay-why').hidden = false;
  $('status').textContent = 'no replay';
  document.body.dataset.replayTick = 'refused';
}

// Moves to a moment; while one is on its way, only the latest asked for follows it.
async function seek(tick) {
  replayState.want = Math.max(0, Math.round(tick));
  if (replayState.busy) return;
  replayState.busy = true;
  try {
    while (replayState.want !== null) {
      const t = replayState.want;
      replayState.want = null;
      const r = await fetch(`/api/replay/at?flight=${replayState.flight}&tick=${t}`, { cache: 'no-store' });
      if (!r.ok) { replayRefused((await r.text()).trim() || `the server answered ${r.status}`); return; }
      showMoment(await r.json());
    }
  } catch (e) {
    replayRefused('lost the server');
  } finally {
    replayState.busy = false;
  }
}

function playReplay(on) {
  replayState.playing = on && $('replay-why').hidden;
  $('replay-play').textContent = replayState.playing ? 'Pause' : 'Play';
  $('replay-play').classList.toggle('on', replayState.playing);
  clearInterval(replayState.timer);
  replayState.timer = null;
  if (!replayState.playing) { stopAllVoices(); seek(replayState.tick); return; }
  if (replayState.tick >= replayState.end) replayState.tick = 0;
  let last = performance.now();
  let at = replayState.tick;
  replayState.timer = setInterval(() => {
    const now = performance.now();
    at = Math.max(at, replayState.tick) + (now - last) / 1000 * 18 * Number($('replay-speed').value);
    last = now;
    if (at >= replayState.end) { at = replayState.end; seek(at); playReplay(false); return; }
    if (!replayState.busy) seek(at);
  }, 100);
}

function startReplay() {
  document.body.dataset.replay = 'yes';
  $('replay-bar').hidden = false;
  document.title = 'Tarvox replay';
  $('replay-slider').addEventListener('input', (ev) => seek(Number(ev.target.value)));
  $('replay-play').addEventListener('click', () => { allowSound(); playReplay(!replayState.playing); });
  fetch(`/api/replay/at?flight=${replayState.flight}&tick=${replayState.tick}`, { cache: 'no-store' })
    .then(async (r) => {
      if (!r.ok) { replayRefused((await r.text()).trim() || `the server answered ${r.status}`); return; }
      const m = await r.json();
      $('replay-title').textContent = m.state.flight.title;
      showMoment(m);
    })
    .catch(() => replayRefused('lost the server'));
}

filterChip('tokens', 'tokens');
showSound();
if (replayMode) startReplay();
else pollForever();
