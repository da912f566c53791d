// Debian's Chromium on the cockpit page, opened the one way every browser suite and benchmark
// opens it: headless, no first-run or background traffic, sound allowed to play, a profile of
// its own that is removed afterwards, and `tarvox serve` started on a free port. An error thrown
// in the page fails the test at once; errors in its console and input the server refused are
// collected for the suite to assert on. Playwright drives it (playwright-core from npm, with no
// browser download of its own). The browser is $TARVOX_CHROMIUM, else /usr/bin/chromium.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { startServe } from './serve.mjs';

export const chromiumPath = process.env.TARVOX_CHROMIUM || '/usr/bin/chromium';
export const chromiumArgs = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--autoplay-policy=no-user-gesture-required'];
export const defaultViewport = { width: 1600, height: 900 };

// Chromium with a persistent profile in a folder of its own: { browser, page, close() }.
// `offline` opens it with no network at all (a page that must stand alone).
export async function launchChromium({ viewport = defaultViewport, args = [], offline = false } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvox-chromium-'));
  let browser;
  try {
    browser = await chromium.launchPersistentContext(profile, {
      executablePath: chromiumPath, headless: true, viewport, offline, args: [...chromiumArgs, ...args],
    });
  } catch (e) {
    fs.rmSync(profile, { recursive: true, force: true });
    throw e;
  }
  const page = browser.pages()[0] || (await browser.newPage());
  return {
    browser, page, profile,
    async close() {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// `tarvox serve` (with serveArgs) and Chromium on its page. `beforeGoto(page)` runs before the
// page is opened (init scripts, listeners); with `ready`, it waits for the cockpit's panels.
// close() closes the browser, removes its profile and stops the server, which must exit 0.
export async function openCockpit({ serveArgs = [], viewport, args = [], beforeGoto, ready = false } = {}) {
  const serve = await startServe(serveArgs);
  let chrome;
  try {
    chrome = await launchChromium({ viewport, args });
  } catch (e) {
    await serve.stop();
    throw e;
  }
  const { browser, page } = chrome;
  const consoleErrors = [];
  const refused = [];  // the server's 4xx and 5xx answers to the page's calls
  page.on('pageerror', (e) => { throw e; });
  page.on('console', (m) => { if (m.type() === 'error') consoleErrors.push(m.text()); });
  page.on('response', (r) => { if (r.url().includes('/api/') && r.status() >= 400) refused.push(`${r.status()} ${r.url()}`); });
  if (beforeGoto) await beforeGoto(page);
  await page.goto(serve.url);
  if (ready) await page.locator('.gauge[data-gauge="deckbar"] .spot[data-spot="FP"]').waitFor();
  return {
    serve, browser, page, profile: chrome.profile, consoleErrors, refused,
    async close() {
      await chrome.close();
      assert.equal(await serve.stop(), 0);
    },
  };
}
