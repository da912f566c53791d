// The captain's voice in a real browser: Chromium takes a WAV file of "gear down" (spoken by
// festival) as its microphone; push to talk is held while it plays, the page sends what it
// heard to the server, and the command comes back in the timeline with the first officer's
// answer, which the page plays.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { openCockpit } from './cockpit_browser.mjs';
import { sleep } from './serve.mjs';

let cockpit, page, work;

// "gear down" in festival's US English voice, half a second of quiet before it (the fake
// microphone loses its first tenth of a second) and after.
function spokenFile(dir) {
  const text = path.join(dir, 'said.txt'), raw = path.join(dir, 'raw.wav'), wav = path.join(dir, 'gear-down.wav');
  fs.writeFileSync(text, 'Gear down.\n');
  execFileSync('text2wave', ['-eval', '(voice_cmu_us_slt_arctic_hts)', '-F', '48000', text, '-o', raw]);
  execFileSync('sox', [raw, '-b', '16', wav, 'pad', '0.5', '0.8']);
  return wav;
}

before(async () => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvox-speech-'));
  const wav = spokenFile(work);
  cockpit = await openCockpit({
    args: ['--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream',
      `--use-file-for-fake-audio-capture=${wav}%noloop`],
    // Every microphone stream the page opens is kept, to see that it is given back.
    beforeGoto: (p) => p.addInitScript(() => {
      const open = navigator.mediaDevices.getUserMedia.bind(navigator.mediaDevices);
      window.tarvoxStreams = [];
      navigator.mediaDevices.getUserMedia = async (c) => {
        const s = await open(c);
        window.tarvoxStreams.push(s);
        return s;
      };
    }),
  });
  ({ page } = cockpit);
});

after(async () => {
  if (cockpit) await cockpit.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

const timeline = () => page.locator('#timeline').innerText();

async function waitForLine(re, timeout = 15000) {
  const until = Date.now() + timeout;
  for (;;) {
    const text = await timeline();
    if (re.test(text)) return text;
    if (Date.now() > until) assert.fail(`the timeline never showed ${re}; its end:\n${text.split('\n').slice(-15).join('\n')}`);
    await sleep(100);
  }
}

test('push to talk held, "gear down" is heard, clicked and answered', async () => {
  const talk = page.locator('#talk');
  await talk.waitFor();
  await page.locator('#sound').click(); // sound on, as a person would
  await talk.hover(); // waits for the button to stand still where it is
  await page.mouse.down();
  await page.waitForFunction(() => document.getElementById('talk').classList.contains('on'));
  await sleep(2600); // the file plays into the microphone while the button is held
  await page.mouse.up();
  await waitForLine(/captain\s+says "gear down"/);
  await waitForLine(/captain\s+presses fopanel GEAR DN/);
  await waitForLine(/first officer\s+says focom\\geardown\.wav/);
  await page.locator('#voices audio[data-path$="focom\\\\geardown.wav"]').waitFor({ state: 'attached' });
  assert.match(await page.locator('#talk-status').innerText(), /gear down/);
  // Let go, the page holds no microphone: it was opened once, and every track of it has ended.
  const tracks = await page.evaluate(() => window.tarvoxStreams.flatMap((s) => s.getTracks().map((t) => t.readyState)));
  assert.deepEqual(tracks, ['ended']);
});

test('the T key held is push to talk too; what is no command is shown as not understood', async () => {
  // The file has played out: the microphone now hears silence, which is no command.
  await page.keyboard.down('t');
  await page.waitForFunction(() => document.getElementById('talk').classList.contains('on'));
  await sleep(800);
  await page.keyboard.up('t');
  await page.waitForFunction(() => /not understood/.test(document.getElementById('talk-status').innerText), null, { timeout: 15000 });
  await waitForLine(/captain\s+not understood/);
});
