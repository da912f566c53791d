// The cockpit page: polls the live flight for its state and events, draws the open windows
// with their panels, plays the crew's voices at their ticks, and sends the captain's input.
'use strict';

const $ = (id) => document.getElementById(id);
const view = { gen: 0, seq: 0, sv: 0, tick: 0, speed: 1, paused: false, state: null };
const windows = new Map();   // ident -> element
const spots = new Map();     // gauge -> [{label, x, y, w, h}] for this generation
const voices = new Map();    // voice id -> audio element
let soundAllowed = false;
const MAX_LINES = 3000;

// Input goes one request after another, so the host takes a press before its release.
let sending = Promise.resolve();
function post(what, params = {}) {
  const q = new URLSearchParams({ do: what, ...params });
  sending = sending.then(() => fetch('/api/input?' + q.toString(), { method: 'POST' })).catch(() => {});
  return sending;
}

// --- the timeline --------------------------------------------------------------------------

function addLine(text) {
  const pane = $('timeline');
  const atEnd = pane.scrollTop + pane.clientHeight >= pane.scrollHeight - 4;
  const div = document.createElement('div');
  const who = text.substring(11, 27).trim();
  div.className = 'line' + (text.includes(' says ') ? ' voice' : '') + (who === 'captain' ? ' captain' : '') +
    (who === 'check' ? (text.includes('FAILED') ? ' failed' : ' check') : '');
  div.textContent = text;
  pane.appendChild(div);
  while (pane.childElementCount > MAX_LINES) pane.firstElementChild.remove();
  if (atEnd) pane.scrollTop = pane.scrollHeight;
}

// --- the voices ----------------------------------------------------------------------------

function startVoice(ev, offsetSeconds = 0) {
  if (voices.has(ev.id)) return;
  const a = document.createElement('audio');
  a.dataset.id = ev.id;
  a.dataset.tick = ev.tick;          // the tick the host started it at
  a.dataset.startedAt = view.tick;   // the tick the page had seen when it started it here
  a.dataset.path = ev.path;
  a.loop = !!ev.loop;
  a.preload = 'auto';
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
  b.textContent = soundAllowed ? 'Sound on' : 'Sound off: click';
  b.classList.toggle('on', soundAllowed);
}

// Browsers let a page play sound only after a click on it.
function allowSound() {
  if (soundAllowed) return;
  soundAllowed = true;
  showSound();
  for (const a of voices.values()) if (a.src && a.paused) a.play().catch(() => {});
}

// --- the windows and panels ----------------------------------------------------------------

async function spotsOf(name) {
  if (spots.has(name)) return spots.get(name);
  spots.set(name, []);
  try {
    const r = await fetch('/api/spots/' + name);
    if (r.ok) spots.set(name, await r.json());
  } catch (e) { spots.delete(name); }
  return spots.get(name);
}

function gaugePoint(img, ev) {
  const r = img.getBoundingClientRect();
  const w = img.naturalWidth || img.dataset.w, h = img.naturalHeight || img.dataset.h;
  return { x: Math.floor((ev.clientX - r.left) * w / r.width), y: Math.floor((ev.clientY - r.top) * h / r.height) };
}

let held = null;  // { gauge, img, right }

function press(gauge, img, ev) {
  if (ev.button !== 0 && ev.button !== 2) return;
  ev.preventDefault();
  allowSound();
  const right = ev.button === 2;
  const p = gaugePoint(img, ev);
  held = { gauge, img, right };
  post('press', { gauge, x: p.x, y: p.y, button: right ? 'right' : 'left' });
}

function release(ev) {
  if (!held) return;
  const p = gaugePoint(held.img, ev);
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
      d.title = s.label;
      d.style.left = (100 * s.x / g.w) + '%';
      d.style.top = (100 * s.y / g.h) + '%';
      d.style.width = (100 * s.w / g.w) + '%';
      d.style.height = (100 * s.h / g.h) + '%';
      box.appendChild(d);
    }
  });
  return box;
}

function drawWindows(state) {
  const screen = $('screen');
  const sw = state.screen.w, sh = state.screen.h;
  const seen = new Set();
  for (const w of state.windows) {
    seen.add(w.ident);
    let el = windows.get(w.ident);
    if (!el) {
      el = document.createElement('div');
      el.className = 'window';
      el.dataset.ident = w.ident;
      el.dataset.title = w.title;
      const t = document.createElement('div');
      t.className = 'title';
      t.textContent = w.title;
      el.appendChild(t);
      windows.set(w.ident, el);
      screen.appendChild(el);
    }
    el.classList.toggle('bare', w.gauges.length === 0);
    // Windows with panels above the aircraft's own; newer above older.
    el.style.zIndex = String((w.gauges.length ? 1000000 : 0) + Math.max(0, w.opened) % 1000000);
    el.style.left = (100 * w.x / sw) + '%';
    el.style.top = (100 * w.y / sh) + '%';
    el.style.width = (100 * w.w / sw) + '%';
    el.style.height = (100 * w.h / sh) + '%';
    for (const g of w.gauges) {
      let box = el.querySelector(`.gauge[data-gauge="${g.name}"]`);
      if (!box) { box = makeGauge(g); el.appendChild(box); }
      box.style.left = (100 * g.x / w.w) + '%';
      box.style.top = (100 * g.y / w.h) + '%';
      box.style.width = (100 * g.w / w.w) + '%';
      box.style.height = (100 * g.h / w.h) + '%';
      const img = box.querySelector('img');
      const src = `/api/panel/${g.name}.png?g=${view.gen}&v=${g.v}`;
      if (img.dataset.src !== src) { img.dataset.src = src; img.src = src; img.dataset.v = g.v; }
    }
  }
  for (const [ident, el] of windows) {
    if (!seen.has(ident)) { el.remove(); windows.delete(ident); }
  }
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
  $('ac-heading').textContent = fmt(a.heading, '°');
  $('ac-flaps').textContent = a.flaps;
  $('ac-gear').textContent = a.gear;
  $('ac-ground').textContent = a.ground ? 'on the ground' : 'in the air';
  $('ac-brake').textContent = a.brake ? 'set' : 'released';
  let status = s.paused ? 'paused' : s.lag > 0.2 ? `behind by ${s.lag.toFixed(1)} s` : '';
  if (s.scenario && s.scenario !== 'none') status += (status ? ' · ' : '') + 'scenario: ' + s.scenario;
  $('status').textContent = status;
  drawWindows(s);
}

function apply(r) {
  if (r.reset) {
    $('timeline').textContent = '';
    stopAllVoices();
    if (r.gen !== view.gen) {
      spots.clear();
      for (const el of windows.values()) el.remove();
      windows.clear();
    }
  }
  view.gen = r.gen;
  view.seq = r.seq;
  view.sv = r.sv;
  if (r.state) showState(r.state);
  for (const ev of r.events) {
    if (ev.t === 'line') addLine(ev.text);
    else if (ev.t === 'voice' && !r.reset) startVoice(ev);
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
    } catch (e) {
      $('status').textContent = 'lost the host: trying again';
      await new Promise((ok) => setTimeout(ok, 1000));
    }
  }
}

// --- the controls --------------------------------------------------------------------------

$('pause').addEventListener('click', () => post(view.paused ? 'resume' : 'pause'));
$('step').addEventListener('click', () => post('step', { count: 1 }));
$('step-second').addEventListener('click', () => post('step', { count: 18 }));
$('restart').addEventListener('click', () => post('restart'));
$('speed').addEventListener('change', (ev) => post('speed', { value: ev.target.value }));
$('dial-up').addEventListener('click', () => { allowSound(); post('dial', { count: 1 }); });
$('dial-down').addEventListener('click', () => { allowSound(); post('dial', { count: -1 }); });
$('sound').addEventListener('click', allowSound);
document.addEventListener('mousedown', allowSound, { capture: true });
document.addEventListener('mouseup', release);
document.addEventListener('keydown', (ev) => {
  if (ev.target instanceof HTMLSelectElement || ev.ctrlKey || ev.altKey || ev.metaKey) return;
  const k = ev.key;
  if (k === 'ArrowUp' || k === '+' || k === 'PageUp') post('dial', { count: 1 });
  else if (k === 'ArrowDown' || k === '-' || k === 'PageDown') post('dial', { count: -1 });
  else if (k === ' ') post(view.paused ? 'resume' : 'pause');
  else if (k === '.') post('step', { count: 1 });
  else return;
  allowSound();
  ev.preventDefault();
});
window.addEventListener('blur', () => { if (held) release({ clientX: 0, clientY: 0 }); });

showSound();
pollForever();
