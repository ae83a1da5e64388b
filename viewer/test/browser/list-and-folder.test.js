// A long run in the list, and the folder changing under the event shown: no
// run, spill or event number runs into the next column, whatever its digits
// (1,003 spills, and numbers of nine digits); the event shown removed or
// rewritten is said on the page, and what took its place is shown.

import assert from 'node:assert/strict';
import { copyFileSync, linkSync, renameSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { displayPixels, openBrowser, settle, shown, text } from '../support/chromium.js';
import { serve } from '../support/ev-view.js';
import { exportSample, remove, scratch } from '../support/folders.js';
import { jump } from '../support/page-actions.js';
import { differingPixels } from '../support/png.js';

const SPILLS = 1003;
const sample = scratch('list-sample');
const folder = scratch('list');
let server;
let chromium;
let page;

before(async () => {
  exportSample(sample);
  const event = join(sample, 'DROVEvent_1862_1_0.heprep');
  // Links, not copies: a thousand names of one file cost no room.
  for (let spill = 1; spill <= SPILLS; spill++) linkSync(event, join(folder, `DROVEvent_1862_${spill}_0.heprep`));
  linkSync(event, join(folder, 'DROVEvent_123456789_987654321_123456789.heprep'));
  server = await serve([folder]);
  chromium = await openBrowser({ width: 1400, height: 900 });
  page = chromium.page;
  await page.goto(server.url);
  await shown(page, 'DROVEvent_1862_1_0.heprep');
});

after(async () => {
  await chromium?.close();
  await server?.stop();
  remove(folder);
  remove(sample);
});

// The number cells of the rows on screen whose text is wider than their column.
const overflowing = () =>
  page.$$eval('#event-list .row', (rows) =>
    rows.flatMap((row) => [...row.querySelectorAll('.run, .spill, .event')].filter((c) => c.scrollWidth > c.clientWidth).map((c) => `${row.textContent}: ${c.className} "${c.textContent}"`)),
  );

test('no number of the list overflows its column, from spill 1 to spill 1003 and numbers of nine digits', async () => {
  assert.equal(await text(page, '#event-count'), `${SPILLS + 1} events`);
  const height = await page.$eval('#event-list', (e) => e.scrollHeight);
  let seen = 0;
  for (const at of [0, 0.25, 0.5, 0.75, 1]) {
    await page.$eval('#event-list', (e, f) => (e.scrollTop = f * e.scrollHeight), at);
    await settle(200);
    assert.deepEqual(await overflowing(), [], `at ${Math.round(at * height)} px`);
    seen += await page.$$eval('#event-list .row', (rows) => rows.length);
  }
  assert.ok(seen > 100, `only ${seen} rows looked at`);
  const last = await page.$$eval('#event-list .row .spill', (cells) => cells.map((c) => c.textContent));
  assert.ok(last.includes('987654321'), 'the nine-digit spill was not on screen');
});

test('the event shown removed from the folder: said so, and the event that followed it shown', async () => {
  await jump(page, '1862 500 0');
  await shown(page, 'DROVEvent_1862_500_0.heprep');
  rmSync(join(folder, 'DROVEvent_1862_500_0.heprep'));
  await shown(page, 'DROVEvent_1862_501_0.heprep', 30000);
  assert.match(await text(page, '#message'), /DROVEvent_1862_500_0\.heprep was removed from the folder/);
  assert.equal(await text(page, '#current-event'), 'Run 1862 · Spill 501 · Event 0');
});

test('the event shown rewritten in place: said so, and its new content drawn', async () => {
  await jump(page, '1862 700 0');
  await shown(page, 'DROVEvent_1862_700_0.heprep');
  await settle(300);
  const old = await displayPixels(page);
  // Written beside and renamed over, as the exporter writes.
  const target = join(folder, 'DROVEvent_1862_700_0.heprep');
  copyFileSync(join(sample, 'DROVEvent_1862_5_3.heprep'), `${target}.new`);
  renameSync(`${target}.new`, target);
  await page.waitForFunction(() => /was rewritten/.test(document.getElementById('message').textContent), { timeout: 30000, polling: 100 });
  await shown(page, 'DROVEvent_1862_700_0.heprep');
  await settle(300);
  assert.match(await text(page, '#message'), /DROVEvent_1862_700_0\.heprep was rewritten; this is its new content/);
  assert.ok(differingPixels(old, await displayPixels(page)) > 200, 'the picture is still the old content');
});

test('no errors in the console', () => {
  assert.deepEqual(chromium.errors, []);
});
