// The page as a person uses it, in Debian's headless Chromium: served by
// ev-view from the exporter's demo output, judged by what it shows.

import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { displayPixels, settle, shown, text } from '../support/chromium.js';
import { openServedPage } from '../support/ev-view.js';
import { exportSample, remove, scratch } from '../support/folders.js';
import { buildDir } from '../support/paths.js';
import { clickColour, jump, TOF_BLUE } from '../support/page-actions.js';
import { countPixels, differingPixels } from '../support/png.js';

const screenshots = join(buildDir, 'viewer-screenshots');
const BACKGROUND = [0x15, 0x18, 0x1d];
const notBackground = (r, g, b) => Math.abs(r - BACKGROUND[0]) + Math.abs(g - BACKGROUND[1]) + Math.abs(b - BACKGROUND[2]) > 30;
const YELLOW = (r, g, b) => r > 200 && g > 200 && b < 90;
const ORANGE = (r, g, b) => r > 200 && g > 40 && g < 130 && b < 70;

const folder = scratch('page');
let names;
let session;
let chromium;
let page;

const toggle = (path) => page.click(`#type-tree input[data-path="${path}"]`);
const view = async (name) => {
  await page.click(`[data-view="${name}"]`);
  await settle(700);
};

before(async () => {
  mkdirSync(screenshots, { recursive: true });
  names = exportSample(folder);
  const golden = readFileSync(join(folder, names[0]), 'utf8');
  writeFileSync(join(folder, 'DROVEvent_1862_98_0.heprep'), golden.slice(0, golden.length / 2));
  writeFileSync(join(folder, 'DROVEvent_1862_97_0.heprep'), '{"this": "is not HepRep"}\n');
  session = await openServedPage([folder]);
  ({ chromium, page } = session);
});

after(async () => {
  await session?.close();
  remove(folder);
});

test('the first event is drawn, the detector with it', async () => {
  assert.deepEqual(await shown(page), { id: 'DROVEvent_1862_1_0.heprep', state: 'ok' });
  assert.equal(await text(page, '#current-event'), 'Run 1862 · Spill 1 · Event 0');
  await view('side');
  const pixels = await displayPixels(page, join(screenshots, 'first-event-side.png'));
  // The side view puts the detector across the middle of the display.
  const band = { ...pixels, rgba: pixels.rgba.subarray(pixels.width * 4 * Math.floor(pixels.height * 0.4), pixels.width * 4 * Math.floor(pixels.height * 0.6)) };
  assert.ok(countPixels(band, notBackground) > 1500, 'the middle of the display is blank');
  assert.ok(countPixels(pixels, TOF_BLUE) > 50, 'no TOF station drawn');
});

test('the list holds every event file', async () => {
  assert.equal(await text(page, '#event-count'), `${names.length + 2} events`);
  const seen = new Set();
  for (let top = 0; ; top += 200) {
    const atEnd = await page.$eval('#event-list', (list, y) => {
      list.scrollTop = y;
      return list.scrollTop + list.clientHeight >= list.scrollHeight - 1;
    }, top);
    await settle(30);
    for (const name of await page.$$eval('#event-list .row .name', (rows) => rows.map((r) => r.textContent))) seen.add(name);
    if (atEnd) break;
  }
  assert.deepEqual([...seen].sort(), [...names, 'DROVEvent_1862_97_0.heprep', 'DROVEvent_1862_98_0.heprep'].sort());
  await page.$eval('#event-list', (list) => (list.scrollTop = 0));
});

test('next and previous change the event shown, by button and by key', async () => {
  await view('3d');
  const first = await displayPixels(page);
  await page.keyboard.press('ArrowRight');
  assert.equal((await shown(page, 'DROVEvent_1862_1_1.heprep')).state, 'ok');
  assert.equal(await text(page, '#current-event'), 'Run 1862 · Spill 1 · Event 1');
  assert.match(await text(page, '#event-list .row.current'), /DROVEvent_1862_1_1\.heprep/);
  await settle(200);
  assert.ok(differingPixels(first, await displayPixels(page)) > 20, 'the picture did not change');
  await page.click('#next');
  await shown(page, 'DROVEvent_1862_1_2.heprep');
  await page.click('#prev');
  await shown(page, 'DROVEvent_1862_1_1.heprep');
  await page.keyboard.press('ArrowLeft');
  await shown(page, 'DROVEvent_1862_1_0.heprep');
  assert.equal(await text(page, '#current-event'), 'Run 1862 · Spill 1 · Event 0');
});

test('a click on a track point shows its momentum; on a space point, its cluster values', async () => {
  await view('side');
  for (let i = 0; i < 6; i++) await page.keyboard.press('+');
  for (const path of ['Detector', 'SpacePoints', 'StraightTrack', 'TOFPoints']) await toggle(path);
  await settle(300);
  const trackPoint = await clickColour(page, YELLOW);
  assert.match(trackPoint, /TrackPoints › TK[UD]TrackPoints › TK[UD]TrackPoint/);
  for (const part of ['Px', 'Py', 'Pz', 'GeV', 'Track momentum x component']) assert.ok(trackPoint.includes(part), `${part} in ${trackPoint}`);
  await toggle('SpacePoints');
  await toggle('TrackPoints');
  await settle(300);
  const spacePoint = await clickColour(page, ORANGE);
  assert.match(spacePoint, /SpacePoints › TK[UD]SpacePoints › TK[UD]SpacePoint/);
  for (const part of ['alpha P0', 'z P0', 'alpha P1', 'z P1', 'alpha P2', 'z P2', 'channel', 'mm']) assert.ok(spacePoint.includes(part), `${part} in ${spacePoint}`);
  await toggle('SpacePoints');
  await toggle('TrackPoints');
  await settle(300);
  await clickColour(page, YELLOW);
  for (const path of ['Detector', 'SpacePoints', 'StraightTrack', 'TOFPoints']) await toggle(path);
  await settle(300);
  await page.screenshot({ path: join(screenshots, 'ev-view.png') });
});

test('hiding TOF takes it off the picture, showing it brings it back', async () => {
  await view('side');
  const before = await displayPixels(page);
  await toggle('Detector/TOF');
  await settle(300);
  const hidden = await displayPixels(page, join(screenshots, 'tof-hidden.png'));
  await toggle('Detector/TOF');
  await settle(300);
  const back = await displayPixels(page);
  const tof = countPixels(before, TOF_BLUE);
  assert.ok(tof > 50, 'no TOF on screen to begin with');
  assert.ok(countPixels(hidden, TOF_BLUE) < tof / 10, 'TOF still on screen');
  assert.ok(differingPixels(before, hidden) > 50);
  assert.ok(countPixels(back, TOF_BLUE) > tof * 0.9, 'TOF did not come back');
});

test('a broken file shows its message, and the other events stay viewable', async () => {
  await jump(page, '1862 98 0');
  assert.equal((await shown(page, 'DROVEvent_1862_98_0.heprep')).state, 'broken');
  const message = await text(page, '#message');
  assert.match(message, /DROVEvent_1862_98_0\.heprep: not a well-formed HepRep file: line \d+, column \d+: the file ends too early \(truncated\?\)/);
  await jump(page, '1862 97 0');
  assert.equal((await shown(page, 'DROVEvent_1862_97_0.heprep')).state, 'broken');
  assert.match(await text(page, '#message'), /DROVEvent_1862_97_0\.heprep: not a well-formed HepRep file: line 2, column 0: text data outside of root node/);
  await page.keyboard.press('Home');
  assert.equal((await shown(page, 'DROVEvent_1862_1_0.heprep')).state, 'ok');
  assert.equal(await page.$eval('#message', (e) => e.hidden), true);
  assert.ok(countPixels(await displayPixels(page), notBackground) > 1500);
});

test('live: a new file in the folder joins the list and, with follow on, is shown', async () => {
  await page.click('#follow');
  copyFileSync(join(folder, 'DROVEvent_1862_10_4.heprep'), join(folder, 'DROVEvent_1862_99_0.heprep'));
  assert.equal((await shown(page, 'DROVEvent_1862_99_0.heprep', 15000)).state, 'ok');
  assert.equal(await text(page, '#event-count'), `${names.length + 3} events`);
  assert.equal(await text(page, '#current-event'), 'Run 1862 · Spill 99 · Event 0');
  assert.equal(await text(page, '#live-state'), 'live');
});

test('no errors in the console', () => {
  assert.deepEqual(chromium.errors, []);
});
