// A page written by ev-view --static, opened from disk with no server.

import assert from 'node:assert/strict';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, test } from 'node:test';
import { displayPixels, openBrowser, shown, text } from '../support/chromium.js';
import { run } from '../support/ev-view.js';
import { exportSample, remove, scratch } from '../support/folders.js';
import { TOF_BLUE } from '../support/page-actions.js';
import { countPixels } from '../support/png.js';

const folder = scratch('static');
const output = scratch('static-page');
let names;
let chromium;

before(async () => {
  names = exportSample(folder);
  const page = join(output, 'events.html');
  const result = await run(['--static', folder, '-o', page]);
  assert.equal(result.status, 0, result.stderr);
  chromium = await openBrowser();
  await chromium.page.goto(pathToFileURL(page).href);
  await shown(chromium.page);
});

after(async () => {
  await chromium?.close();
  remove(folder);
  remove(output);
});

test('opened from disk, the page shows its events with no server', async () => {
  const { page } = chromium;
  assert.deepEqual(await shown(page), { id: 'DROVEvent_1862_1_0.heprep', state: 'ok' });
  assert.equal(await text(page, '#event-count'), `${names.length} events`);
  assert.equal(await text(page, '#live-state'), 'saved page');
  assert.equal(await page.$eval('#follow-label', (e) => e.hidden), true);
  assert.ok(countPixels(await displayPixels(page), TOF_BLUE) > 50);
  await page.keyboard.press('End');
  assert.equal((await shown(page, 'DROVEvent_1862_10_4.heprep')).state, 'ok');
  assert.equal(await text(page, '#current-event'), 'Run 1862 · Spill 10 · Event 4');
  assert.deepEqual(chromium.errors, []);
});
