// Debian's Chromium, headless with software WebGL, driven by puppeteer-core.
// The browser is found on PATH or through EV_VIEW_CHROMIUM; none is ever
// downloaded.

import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';
import { onPath } from '../../src/server/browser.js';
import { decodePng } from './png.js';

export function findChromium(env = process.env) {
  const found = env.EV_VIEW_CHROMIUM || onPath('chromium', env) || onPath('chromium-browser', env);
  if (found) return found;
  throw new Error('no chromium on PATH: install Debian\'s chromium (scripts/install-deps.sh does) or set EV_VIEW_CHROMIUM');
}

// A browser with one page of the given size, whose system asks for the given
// colour scheme. The page's console errors, uncaught exceptions and breaches
// of its Content-Security-Policy are collected in `errors`. args: more
// Chromium switches.
export async function openBrowser({ width = 1400, height = 860, scheme = 'dark', args: more = [] } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'ev-view-chromium-'));
  const args = [
    '--enable-unsafe-swiftshader',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    `--window-size=${width},${height}`,
    ...more,
  ];
  // Chromium refuses to start as root with its sandbox on.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, userDataDir: profile, args });
  const page = await browser.newPage();
  await page.setViewport({ width, height });
  await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
  const errors = [];
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(`console: ${m.text()}`);
  });
  page.on('pageerror', (e) => errors.push(`page: ${e.message}`));
  // Chromium logs most breaches as console errors; the event names them all.
  await page.evaluateOnNewDocument(() =>
    document.addEventListener('securitypolicyviolation', (e) => console.error(`policy violated: ${e.effectiveDirective} ${e.blockedURI}`)),
  );
  return {
    browser,
    page,
    errors,
    async close() {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// What the page shows in the display area, as pixels.
export async function displayPixels(page, path) {
  const canvas = await page.$('#three-canvas');
  return decodePng(await canvas.screenshot(path ? { path } : {}));
}

// Waits until the page has drawn the given event (or any, with no id) and
// says so.
export async function shown(page, id, timeout = 20000) {
  const state = () => page.evaluate(() => ({ id: document.body.dataset.shown, state: document.body.dataset.state }));
  try {
    await page.waitForFunction((want) => document.body.dataset.shown && (!want || document.body.dataset.shown === want), { timeout, polling: 50 }, id ?? null);
  } catch {
    const now = await state();
    const header = await page.$eval('#current-event', (el) => el.textContent);
    throw new Error(`${id ?? 'an event'} not shown in ${timeout} ms: the page shows ${now.id} (${now.state}), "${header}"`);
  }
  return state();
}

export const text = (page, selector) => page.$eval(selector, (e) => e.textContent);
export const settle = (ms) => new Promise((r) => setTimeout(r, ms));
