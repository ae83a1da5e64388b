// Every form of event file the page opens, side by side in one folder:
// plain, gzip, zip archive, Phoenix JSON, and broken copies of them.

import assert from 'node:assert/strict';
import { copyFileSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { displayPixels, settle, shown, text } from '../support/chromium.js';
import { openServedPage } from '../support/ev-view.js';
import { exportSample, gzipFile, remove, scratch, zipFiles } from '../support/folders.js';
import { fixtures } from '../support/paths.js';
import { clickColour, jump, pixelsOnceDrawn, RED, rowNames, TOF_BLUE } from '../support/page-actions.js';
import { countPixels, differingPixels } from '../support/png.js';

const HIGHLIGHT = (r, g, b) => r > 200 && g < 110 && b > 200;


const sample = scratch('formats-sample');
const folder = scratch('formats');
let session;
let chromium;
let page;


before(async () => {
  exportSample(sample);
  const from = (name) => join(sample, name);
  copyFileSync(from('DROVEvent_1862_1_0.heprep'), join(folder, 'DROVEvent_1862_1_0.heprep'));
  gzipFile(from('DROVEvent_1862_1_1.heprep'), join(folder, 'DROVEvent_1862_1_1.heprep.gz'));
  zipFiles(join(folder, 'DROVEvents_1862.heprep.zip'), ['DROVEvent_1862_2_2.heprep', 'DROVEvent_1862_2_0.heprep', 'DROVEvent_1862_2_1.heprep'].map(from));
  copyFileSync(join(fixtures, 'DROVEvents_1862.json'), join(folder, 'DROVEvents_1862.json'));
  gzipFile(from('DROVEvent_1862_9_0.heprep'), join(sample, 'whole.gz'));
  const gz = readFileSync(join(sample, 'whole.gz'));
  writeFileSync(join(folder, 'DROVEvent_1862_9_0.heprep.gz'), gz.subarray(0, gz.length / 2));
  writeFileSync(join(folder, 'DROVEvents_1863.heprep.zip'), 'not a zip archive');
  session = await openServedPage([folder]);
  ({ chromium, page } = session);
});

after(async () => {
  await session?.close();
  remove(folder);
  remove(sample);
});

test('each event of every file is listed: archives and Phoenix files by their events', async () => {
  await page.waitForFunction(() => document.getElementById('event-count').textContent === '9 events', { timeout: 10000 });
  assert.deepEqual(await rowNames(page), [
    'DROVEvent_1862_1_0.heprep',
    'DROVEvent_1862_1_1.heprep.gz',
    'DROVEvents_1862.heprep.zip › DROVEvent_1862_2_0.heprep',
    'DROVEvents_1862.heprep.zip › DROVEvent_1862_2_1.heprep',
    'DROVEvents_1862.heprep.zip › DROVEvent_1862_2_2.heprep',
    'DROVEvents_1862.json › run 1862 spill 3 event 0',
    'DROVEvents_1862.json › run 1862 spill 3 event 1',
    'DROVEvent_1862_9_0.heprep.gz',
    'DROVEvents_1863.heprep.zip',
  ]);
});

test('a gzip file and a zip archive entry are drawn like plain files', async () => {
  await jump(page, '1862 1 1');
  assert.equal((await shown(page, 'DROVEvent_1862_1_1.heprep.gz')).state, 'ok');
  assert.ok((await pixelsOnceDrawn(page, TOF_BLUE, 51)) > 50);
  await jump(page, '1862 2 2');
  assert.equal((await shown(page, 'DROVEvents_1862.heprep.zip#DROVEvent_1862_2_2.heprep')).state, 'ok');
  assert.equal(await text(page, '#current-event'), 'Run 1862 · Spill 2 · Event 2');
  assert.ok((await pixelsOnceDrawn(page, TOF_BLUE, 51)) > 50);
  assert.match(await text(page, '#type-tree'), /TKUTrackPoint/);
});

test('a Phoenix event is drawn by Phoenix\'s loader, in the detector, with its collections', async () => {
  await jump(page, '1862 3 0');
  assert.equal((await shown(page, 'DROVEvents_1862.json#run 1862 spill 3 event 0')).state, 'ok');
  const tree = await text(page, '#type-tree');
  for (const part of ['Tracks', 'HelicalTracks', 'Hits', 'SpacePoints']) assert.ok(tree.includes(part), `${part} in ${tree}`);
  await page.click('[data-view="side"]');
  await settle(700);
  // The side view frames the event's own objects; the whole detector around them.
  await page.keyboard.press('g');
  await settle(400);
  assert.ok((await pixelsOnceDrawn(page, TOF_BLUE, 21)) > 20, 'no detector around the Phoenix event');
  const first = await displayPixels(page);
  const panel = await clickColour(page, RED);
  assert.match(panel, /Tracks › HelicalTracks/);
  assert.match(panel, /pz211\.8/);
  assert.ok(countPixels(await displayPixels(page), HIGHLIGHT) > 20, 'the clicked track is not highlighted');
  // A cut on the tracks' pz: outside its range the track goes, the hits stay.
  await page.select('#cut-type', 'Phoenix/Tracks/HelicalTracks');
  await page.select('#cut-attribute', 'pz');
  await page.$eval('#cut-min', (e) => (e.value = '300'));
  await page.$eval('#cut-max', (e) => (e.value = '400'));
  await page.click('#cut-apply');
  await settle(400);
  const cut = await displayPixels(page);
  assert.ok(countPixels(cut, RED) < countPixels(first, RED) / 10, 'the track outside the cut is still drawn');
  assert.equal(countPixels(cut, HIGHLIGHT), 0, 'the hidden track is still highlighted');
  assert.ok(countPixels(cut, TOF_BLUE) > 20, 'the cut hid the detector');
  await page.click('#cut-list button');
  await settle(400);
  assert.ok(countPixels(await displayPixels(page), RED) > countPixels(first, RED) * 0.9, 'the track did not come back');
  await page.keyboard.press('ArrowRight');
  await shown(page, 'DROVEvents_1862.json#run 1862 spill 3 event 1');
  await settle(200);
  assert.ok(differingPixels(first, await displayPixels(page)) > 20);
});

test('broken files show what is wrong with them', async () => {
  const cases = [
    ['1862 9 0', 'DROVEvent_1862_9_0.heprep.gz', /DROVEvent_1862_9_0\.heprep\.gz: not a complete gzip file/],
    ['DROVEvents_1863', 'DROVEvents_1863.heprep.zip', /DROVEvents_1863\.heprep\.zip: not a complete zip archive/],
  ];
  for (const [query, id, message] of cases) {
    await jump(page, query);
    assert.equal((await shown(page, id)).state, 'broken');
    assert.match(await text(page, '#message'), message);
  }
});

test('a copied link to an event inside an archive or a Phoenix file shows that event', async () => {
  const cases = [
    ['DROVEvents_1862.heprep.zip#DROVEvent_1862_2_1.heprep', 'Run 1862 · Spill 2 · Event 1'],
    ['DROVEvents_1862.json#run 1862 spill 3 event 1', 'Run 1862 · Spill 3 · Event 1'],
  ];
  for (const [id, title] of cases) {
    const link = new URL(page.url());
    link.hash = encodeURIComponent(id);
    await page.goto('about:blank');
    await page.goto(link.href);
    assert.equal((await shown(page, id)).state, 'ok', id);
    await settle(500);
    assert.equal(await text(page, '#current-event'), title);
    assert.equal(await text(page, '#event-list .row.current .name'), id.replace('#', ' › '));
    assert.ok((await pixelsOnceDrawn(page, TOF_BLUE, 21)) > 20, `no detector drawn for ${id}`);
  }
});

test('no errors in the console', () => {
  assert.deepEqual(chromium.errors, []);
});
