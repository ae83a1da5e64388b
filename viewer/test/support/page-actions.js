// What a person does on the page and the colours they look for, shared by
// the browser tests.

import assert from 'node:assert/strict';
import { displayPixels, settle, text } from './chromium.js';
import { clusters, countPixels } from './png.js';

// The TOF stations' outline: drawn as (0, 186, 253), or spread over two
// columns of pixels, each half as bright, when a line falls between them.
// Which one a station shows depends on where the display's edges fall, so
// the test is by hue: blue with less green, not the cyan of the TOF points.
export const TOF_BLUE = (r, g, b) => b > 120 && r < 0.45 * b && g > 0.45 * b && g < 0.85 * b;
export const RED = (r, g, b) => r > 150 && g < 90 && b < 90;

// Types a query into the jump box and goes there.
export async function jump(page, query) {
  await page.$eval('#jump-input', (e) => (e.value = ''));
  await page.type('#jump-input', query);
  await page.keyboard.press('Enter');
}

// The count of pixels of the colour once at least `least` are drawn, or the
// last count when the timeout passes first: a loaded machine draws late.
export async function pixelsOnceDrawn(page, colour, least, timeout = 20000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const count = countPixels(await displayPixels(page), colour);
    if (count >= least || Date.now() > deadline) return count;
    await settle(200);
  }
}

export const rowNames = (page) => page.$$eval('#event-list .row .name', (rows) => rows.map((r) => r.textContent));

// Clicks the largest patch of the colour in the display; returns the
// attribute panel's text.
export async function clickColour(page, colour) {
  const [target] = clusters(await displayPixels(page), colour);
  assert.ok(target, 'nothing of that colour on screen');
  const box = await (await page.$('#three-canvas')).boundingBox();
  await page.mouse.click(box.x + target.x, box.y + target.y);
  await settle(100);
  return text(page, '#attributes');
}
