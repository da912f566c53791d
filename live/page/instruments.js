// The aircraft's instruments, drawn as a pilot reads them: the speed and altitude tapes with
// the vertical speed beside them, a heading card, and the flaps, gear and brake. The numbers
// stay in the page's list for screen readers; this picture is for the eyes only.
'use strict';

(function () {
  const ink = '#e8edf2', dim = '#7c8794', amber = '#f0c060', green = '#7fdf7f', face = '#0c0f12';

  function tape(c, x, y, w, h, value, step, label, unit, decimals) {
    c.save();
    c.fillStyle = face;
    c.fillRect(x, y, w, h);
    c.beginPath();
    c.rect(x, y, w, h);
    c.clip();
    const mid = y + h / 2, perTick = h / 6;
    const v = Number.isFinite(value) ? value : 0;
    const first = Math.floor(v / step) - 4;
    c.font = '11px "DejaVu Sans Mono", monospace';
    c.textAlign = 'right';
    c.textBaseline = 'middle';
    for (let i = first; i <= first + 8; ++i) {
      const mark = i * step;
      const ty = mid - (mark - v) / step * perTick;
      c.strokeStyle = dim;
      c.beginPath();
      c.moveTo(x + w - 8, ty);
      c.lineTo(x + w, ty);
      c.stroke();
      if (mark >= 0) {
        c.fillStyle = dim;
        c.fillText(String(mark), x + w - 11, ty);
      }
    }
    c.restore();
    // The window with the value now.
    c.fillStyle = '#000';
    c.strokeStyle = amber;
    c.lineWidth = 1.5;
    c.fillRect(x - 2, mid - 11, w + 4, 22);
    c.strokeRect(x - 2, mid - 11, w + 4, 22);
    c.fillStyle = ink;
    c.font = 'bold 14px "DejaVu Sans Mono", monospace';
    c.textAlign = 'center';
    c.textBaseline = 'middle';
    c.fillText(Number.isFinite(value) ? value.toFixed(decimals) : '---', x + w / 2, mid + 1);
    c.fillStyle = dim;
    c.font = '10px "DejaVu Sans", sans-serif';
    c.fillText(`${label} ${unit}`, x + w / 2, y + h + 9);
  }

  function vsi(c, x, y, w, h, fpm) {
    c.fillStyle = face;
    c.fillRect(x, y, w, h);
    const mid = y + h / 2;
    const scale = (v) => Math.sign(v) * Math.min(1, Math.sqrt(Math.abs(v) / 6000)) * (h / 2 - 6);
    c.strokeStyle = dim;
    c.fillStyle = dim;
    c.font = '9px "DejaVu Sans Mono", monospace';
    c.textAlign = 'left';
    c.textBaseline = 'middle';
    for (const m of [-6000, -2000, -1000, 0, 1000, 2000, 6000]) {
      const ty = mid - scale(m);
      c.beginPath();
      c.moveTo(x, ty);
      c.lineTo(x + 5, ty);
      c.stroke();
      if (m !== 0) c.fillText(String(Math.abs(m) / 1000), x + 6, ty);
    }
    const v = Number.isFinite(fpm) ? fpm : 0;
    c.strokeStyle = green;
    c.lineWidth = 2;
    c.beginPath();
    c.moveTo(x + w, mid);
    c.lineTo(x + 2, mid - scale(v));
    c.stroke();
    c.lineWidth = 1;
    c.fillStyle = dim;
    c.font = '10px "DejaVu Sans", sans-serif';
    c.textAlign = 'center';
    c.fillText('V/S', x + w / 2, y + h + 9);
  }

  function heading(c, cx, cy, r, hdg) {
    c.fillStyle = face;
    c.beginPath();
    c.arc(cx, cy, r, 0, 2 * Math.PI);
    c.fill();
    const h = Number.isFinite(hdg) ? hdg : 0;
    c.strokeStyle = dim;
    c.fillStyle = ink;
    c.font = '10px "DejaVu Sans Mono", monospace';
    c.textAlign = 'center';
    c.textBaseline = 'middle';
    for (let d = 0; d < 360; d += 10) {
      const a = (d - h - 90) * Math.PI / 180;
      const inner = d % 30 === 0 ? r - 8 : r - 4;
      c.beginPath();
      c.moveTo(cx + Math.cos(a) * inner, cy + Math.sin(a) * inner);
      c.lineTo(cx + Math.cos(a) * r, cy + Math.sin(a) * r);
      c.stroke();
      if (d % 30 === 0) {
        const t = { 0: 'N', 90: 'E', 180: 'S', 270: 'W' }[d] || String(d / 10);
        c.fillText(t, cx + Math.cos(a) * (r - 16), cy + Math.sin(a) * (r - 16));
      }
    }
    c.fillStyle = amber;
    c.beginPath();
    c.moveTo(cx, cy - r + 1);
    c.lineTo(cx - 5, cy - r - 7);
    c.lineTo(cx + 5, cy - r - 7);
    c.fill();
    c.font = 'bold 12px "DejaVu Sans Mono", monospace';
    c.fillText(Number.isFinite(hdg) ? String(Math.round(h) % 360).padStart(3, '0') : '---', cx, cy);
  }

  function lamp(c, x, y, w, label, value, lit, colour) {
    c.fillStyle = lit ? colour : '#20262d';
    c.fillRect(x, y, w, 18);
    c.fillStyle = lit ? '#000' : dim;
    c.font = 'bold 11px "DejaVu Sans", sans-serif';
    c.textAlign = 'center';
    c.textBaseline = 'middle';
    c.fillText(`${label} ${value}`, x + w / 2, y + 9.5);
  }

  window.drawInstruments = function (canvas, a) {
    const dpr = window.devicePixelRatio || 1;
    const cw = canvas.clientWidth, ch = canvas.clientHeight;
    if (!cw || !ch) return;
    // Drawn at the size it is shown, in device pixels: never a scaled picture.
    if (canvas.width !== Math.round(cw * dpr) || canvas.height !== Math.round(ch * dpr)) {
      canvas.width = Math.round(cw * dpr);
      canvas.height = Math.round(ch * dpr);
    }
    const c = canvas.getContext('2d');
    c.setTransform(dpr, 0, 0, dpr, 0, 0);
    c.clearRect(0, 0, cw, ch);
    const h = ch - 36;
    const tapeW = Math.min(70, cw * 0.2);
    tape(c, 4, 4, tapeW, h, a.airspeed, 10, 'IAS', 'kt', 0);
    const hdgR = Math.min((cw - 2 * tapeW - 50) / 2 - 6, h / 2 + 2);
    heading(c, 4 + tapeW + 14 + hdgR, 4 + h / 2 + 4, Math.max(20, hdgR), a.heading);
    const altX = cw - tapeW - 30;
    tape(c, altX, 4, tapeW, h, a.altitude, 100, 'ALT', 'ft', 0);
    vsi(c, altX + tapeW + 4, 4, 22, h, a.vs);
    const lw = (cw - 16) / 3;
    lamp(c, 4, ch - 20, lw, 'FLAPS', a.flaps, a.flaps !== 'UP', amber);
    lamp(c, 8 + lw, ch - 20, lw, 'GEAR', a.gear === 'down' ? 'DOWN' : 'UP', a.gear === 'down', green);
    lamp(c, 12 + 2 * lw, ch - 20, lw, 'BRAKE', a.brake ? 'SET' : 'OFF', a.brake, '#ff8a60');
  };
})();
