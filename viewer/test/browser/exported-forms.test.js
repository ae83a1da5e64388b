// What `ev-export --format heprep.gz,heprep.zip,phoenix` writes of the bundled
// sample opens in the page: each gzip file, each archive entry and each event
// of the Phoenix file listed, and drawn.

import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import { after, before, test } from 'node:test';
import { displayPixels, settle, shown, text } from '../support/chromium.js';
import { openServedPage } from '../support/ev-view.js';
import { exportSample, remove, scratch } from '../support/folders.js';
import { clickColour, jump, pixelsOnceDrawn, RED, TOF_BLUE } from '../support/page-actions.js';
import { countPixels, differingPixels } from '../support/png.js';


const folder = scratch('forms');
let session;
let chromium;
let page;


before(async () => {
  exportSample(folder, 'heprep.gz,heprep.zip,phoenix');
  session = await openServedPage([folder]);
  ({ chromium, page } = session);
});

after(async () => {
  await session?.close();
  remove(folder);
});

test('the export wrote the three forms and the page lists each event once, its row naming the forms that hold it', async () => {
  const files = readdirSync(folder);
  assert.equal(files.filter((n) => n.endsWith('.heprep.gz')).length, 50);
  assert.deepEqual(files.filter((n) => !n.endsWith('.heprep.gz')).sort(), ['DROVEvents_1862.heprep.zip', 'DROVEvents_1862.json']);
  await page.waitForFunction(() => document.getElementById('event-count').textContent === '50 events', { timeout: 20000 });
  const rows = await page.$$eval('#event-list .row', (all) => all.map((r) => [r.querySelector('.name').textContent, r.querySelector('.forms').textContent]));
  assert.deepEqual(rows[0], ['DROVEvent_1862_1_0.heprep.gz', 'gzzipphoenix']);
  assert.ok(rows.every(([, forms]) => forms === 'gzzipphoenix'), rows.map((r) => r.join(' ')).join('\n'));
});

test('a gzip file and an archive entry of the export are drawn', async () => {
  const cases = [
    ['DROVEvent_1862_4_2.heprep.gz', 'DROVEvent_1862_4_2.heprep.gz'],
    ['heprep.zip#DROVEvent_1862_7_3', 'DROVEvents_1862.heprep.zip#DROVEvent_1862_7_3.heprep'],
  ];
  for (const [query, id] of cases) {
    await jump(page, query);
    assert.equal((await shown(page, id)).state, 'ok', id);
    assert.ok((await pixelsOnceDrawn(page, TOF_BLUE, 51)) > 50, `no detector drawn for ${id}`);
    assert.match(await text(page, '#type-tree'), /TKUHelicalTrackTest/);
  }
});

test('a Phoenix event of the export is drawn with its collections, its tracks in the detector', async () => {
  await jump(page, 'json#run 1862 spill 2 event 1');
  assert.equal((await shown(page, 'DROVEvents_1862.json#run 1862 spill 2 event 1')).state, 'ok');
  const tree = await text(page, '#type-tree');
  for (const part of ['Hits', 'TOFPoints', 'Vertices', 'TKUTrackPoints', 'TKDSpacePoints', 'Tracks', 'TKUStraightTrack', 'TKUHelicalTrackTest', 'TKDHelicalTrackTest']) {
    assert.ok(tree.includes(part), `${part} not in ${tree}`);
  }
  await page.click('[data-view="side"]');
  await settle(700);
  const first = await displayPixels(page);
  assert.ok(countPixels(first, TOF_BLUE) > 20, 'no detector around the Phoenix event');
  // The track points lie on the tracks and are picked first: hidden here.
  await page.click('#type-tree input[data-path="Phoenix/Vertices"]');
  await settle(300);
  assert.match(await clickColour(page, RED), /Tracks › TK[UD](HelicalTrackTest|StraightTrack)/);
  await page.click('#type-tree input[data-path="Phoenix/Vertices"]');
  await jump(page, 'json#run 1862 spill 2 event 2');
  await shown(page, 'DROVEvents_1862.json#run 1862 spill 2 event 2');
  await settle(200);
  assert.ok(differingPixels(first, await displayPixels(page)) > 20, 'the next Phoenix event looks the same');
});

test('no errors in the console', () => {
  assert.deepEqual(chromium.errors, []);
});
