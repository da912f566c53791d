// Push to talk: the captain speaks his commands. Hold the Talk button or the T key; the page
// takes the microphone only while it is held, then sends what was said to the server
// (POST /api/speech, a 16 kHz mono WAV), which hears it and acts on it. Loaded only where the
// server has a recogniser (GET /api/speech answers).
(() => {
  'use strict';
  const RATE = 16000;
  let talking = null; // {stream, ctx, node, chunks, rate} while held
  let button = null;

  function show(text) {
    const s = document.getElementById('talk-status');
    if (s) s.textContent = text;
  }

  async function start() {
    if (talking) return;
    talking = { chunks: [], pending: true };
    const mine = talking;
    button.classList.add('on');
    button.setAttribute('aria-pressed', 'true');
    show('listening…');
    try {
      // The browser's own noise suppression, gain control and echo cancellation, where it has
      // them: a quiet or distant voice comes up to a level the recogniser hears, and the fan or
      // the simulator's own sound from the speakers goes down (constraints it cannot meet are
      // left out, not refused).
      const stream = await navigator.mediaDevices.getUserMedia({
        audio: { channelCount: 1, echoCancellation: true, noiseSuppression: true, autoGainControl: true },
      });
      if (talking !== mine) { // let go while the microphone was being opened
        stream.getTracks().forEach((t) => t.stop());
        return;
      }
      const ctx = new AudioContext();
      const source = ctx.createMediaStreamSource(stream);
      const node = ctx.createScriptProcessor(4096, 1, 1);
      node.onaudioprocess = (e) => { mine.chunks.push(new Float32Array(e.inputBuffer.getChannelData(0))); };
      source.connect(node);
      node.connect(ctx.destination);
      Object.assign(mine, { stream, ctx, node, rate: ctx.sampleRate, pending: false });
    } catch (err) {
      talking = null;
      button.classList.remove('on');
      button.setAttribute('aria-pressed', 'false');
      show('no microphone: ' + err.message);
    }
  }

  async function stop() {
    const mine = talking;
    if (!mine) return;
    talking = null;
    button.classList.remove('on');
    button.setAttribute('aria-pressed', 'false');
    if (mine.pending) { show(''); return; }
    mine.stream.getTracks().forEach((t) => t.stop()); // the microphone is given back at once
    mine.node.disconnect();
    await mine.ctx.close();
    const wav = toWav(mine.chunks, mine.rate);
    show('hearing…');
    try {
      const r = await fetch('/api/speech', { method: 'POST', headers: { 'Content-Type': 'audio/wav' }, body: wav });
      if (!r.ok) { show((await r.text()).trim()); return; }
      const j = await r.json();
      show(j.command ? `“${j.command}”` : 'not understood');
    } catch (err) {
      show('not sent: ' + err.message);
    }
  }

  // The samples at 16 kHz (each output sample the mean of the input samples it covers), as a
  // 16-bit mono WAV file.
  function toWav(chunks, rate) {
    let n = 0;
    for (const c of chunks) n += c.length;
    const all = new Float32Array(n);
    let at = 0;
    for (const c of chunks) { all.set(c, at); at += c.length; }
    const step = rate / RATE;
    const out = new Int16Array(Math.floor(n / step));
    for (let i = 0; i < out.length; i++) {
      const a = Math.floor(i * step), b = Math.max(a + 1, Math.floor((i + 1) * step));
      let sum = 0;
      for (let k = a; k < b && k < n; k++) sum += all[k];
      const v = Math.max(-1, Math.min(1, sum / (b - a)));
      out[i] = Math.round(v * 32767);
    }
    const buf = new ArrayBuffer(44 + out.length * 2);
    const d = new DataView(buf);
    const text = (o, s) => { for (let i = 0; i < s.length; i++) d.setUint8(o + i, s.charCodeAt(i)); };
    text(0, 'RIFF'); d.setUint32(4, 36 + out.length * 2, true); text(8, 'WAVE');
    text(12, 'fmt '); d.setUint32(16, 16, true); d.setUint16(20, 1, true); d.setUint16(22, 1, true);
    d.setUint32(24, RATE, true); d.setUint32(28, RATE * 2, true); d.setUint16(32, 2, true); d.setUint16(34, 16, true);
    text(36, 'data'); d.setUint32(40, out.length * 2, true);
    new Int16Array(buf, 44).set(out);
    return buf;
  }

  async function setUp() {
    try {
      const r = await fetch('/api/speech');
      if (!r.ok) return; // this server hears nothing: no Talk button
    } catch { return; }
    const bar = document.getElementById('top');
    if (!bar) return;
    button = document.createElement('button');
    button.id = 'talk';
    button.textContent = 'Talk';
    button.title = 'hold to speak a command (or hold T)';
    button.setAttribute('aria-pressed', 'false');
    const status = document.createElement('span');
    status.id = 'talk-status';
    status.setAttribute('aria-live', 'polite');
    bar.append(button, status);
    // The button keeps the pointer while held, so talking goes on if the pointer strays off it
    // (or the bar's text moves it); letting go anywhere ends it.
    button.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      button.setPointerCapture(e.pointerId);
      start();
    });
    for (const ev of ['pointerup', 'pointercancel', 'lostpointercapture']) button.addEventListener(ev, () => stop());
    document.addEventListener('keydown', (e) => {
      if ((e.key === 't' || e.key === 'T') && !e.repeat && !e.ctrlKey && !e.metaKey && !e.altKey) {
        e.preventDefault();
        start();
      }
    });
    document.addEventListener('keyup', (e) => { if (e.key === 't' || e.key === 'T') stop(); });
    window.addEventListener('blur', () => stop());
  }

  setUp();
})();
