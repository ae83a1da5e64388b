// A folder as a physicist's run leaves it: the run as plain files, as one
// archive and as one Phoenix file, with files that broke the display once
// beside them. The page opens on the first event, lists each event once in
// number order, keeps the list still while one steps through it, and shows
// what is wrong with each odd file while the others still draw.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, renameSync, unlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { shown, text } from '../support/chromium.js';
import { openServedPage } from '../support/ev-view.js';
import { exportSample, remove, scratch } from '../support/folders.js';
import { goldenEvent } from '../support/paths.js';
import { jump } from '../support/page-actions.js';

const folder = scratch('order');
let session;
let chromium;
let page;

const heprep = (body) => `<?xml version="1.0"?><heprep:heprep xmlns:heprep="http://www.freehep.org/HepRep">${body}</heprep:heprep>`;
const point = '<heprep:primitive><heprep:point x="1" y="2" z="3"/><heprep:point x="4" y="5" z="6"/></heprep:primitive>';
const nested = (depth) => '<heprep:type name="T"><heprep:instance>'.repeat(depth) + point + '</heprep:instance></heprep:type>'.repeat(depth);
const phoenixLine = (key, event) => `{\n${JSON.stringify(key)}:${JSON.stringify(event)}\n}\n`;

// A zip archive holding a bomb (an entry that inflates to 80 MiB of blanks)
// beside an ordinary event, made with python3's zipfile.
const PYTHON_BOMB =
  'import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:\n' +
  '    z.writestr("Odd_8a.heprep", b" " * (80 << 20))\n    z.write(sys.argv[2], "Odd_8b.heprep")';

// [id of the event shown, file, what is in it (null: made otherwise),
//  state shown, the message, or what the type tree shows]
const ROBUSTNESS = [
  ['Odd_1.heprep', 'Odd_1.heprep', heprep(`<heprep:type name="Fit"><heprep:attvalue name="LineColor" value="constructor"/><heprep:instance>${point}</heprep:instance></heprep:type>`), 'ok', /Fit/],
  ['Odd_2.heprep', 'Odd_2.heprep', heprep(`<heprep:type name="Fit"><heprep:attvalue name="Color" value="__proto__"/><heprep:attvalue name="DrawAs" value="constructor"/><heprep:instance>${point}</heprep:instance></heprep:type>`), 'ok', /Fit/],
  ['Odd_3.heprep', 'Odd_3.heprep', heprep(`<heprep:type name="A/B"><heprep:instance>${point}</heprep:instance></heprep:type><heprep:type name="A"><heprep:instance><heprep:type name="B"><heprep:instance>${point}</heprep:instance></heprep:type></heprep:instance></heprep:type>`), 'ok', /A\/B 1.*A 1.*B 1/s],
  ['Odd_4.json#odd 4', 'Odd_4.json', phoenixLine('odd 4', { Tracks: { Fits: [{ pos: [['NaN', 'NaN', 'NaN'], [1, 2, 3]] }, { pos: [[0, 0, 13900], [10, 10, 14500]] }] } }), 'ok', /Tracks › Fits: 1 of 2 objects skipped/],
  ['Odd_5.json#odd 5', 'Odd_5.json', phoenixLine('odd 5', { Tracks: { Fits: [{ dparams: [0, 0, 0, 1, 0.001] }] } }), 'ok', /Tracks › Fits: 1 of 1 objects skipped/],
  ['Odd_6.heprep', 'Odd_6.heprep', heprep(nested(5000)), 'broken', /elements nested more than 1000 deep/],
  ['Odd_7.heprep', 'Odd_7.heprep', heprep(nested(400)), 'ok', /T/],
  ['Odd_8.heprep.zip#Odd_8a.heprep', 'Odd_8.heprep.zip', null, 'broken', /inflates to more than 64 MiB/],
  ['Odd_8.heprep.zip#Odd_8b.heprep', 'Odd_8.heprep.zip', null, 'ok', /TKUHelicalTrackTest/],
];
const EVENTS = 50 + ROBUSTNESS.length;

before(async () => {
  exportSample(folder, 'heprep,heprep.zip,phoenix');
  // Spill 1 only as plain files, the rest only in the archive and the Phoenix file.
  for (const name of readdirSync(folder)) if (/^DROVEvent_1862_([2-9]|\d\d+)_\d+\.heprep$/.test(name)) unlinkSync(join(folder, name));
  renameSync(join(folder, 'DROVEvent_1862_1_0.heprep'), join(folder, 'DROVEvent_1862_1_0.heprep.tmp'));
  for (const [, name, content] of ROBUSTNESS) if (content !== null) writeFileSync(join(folder, name), content);
  execFileSync('python3', ['-c', PYTHON_BOMB, join(folder, 'Odd_8.heprep.zip'), goldenEvent]);
  writeFileSync(join(folder, 'DROVEvent_1_1_0.unread'), readFileSync(goldenEvent));
  session = await openServedPage([folder]);
  ({ chromium, page } = session);
});

after(async () => {
  await session?.close();
  remove(folder);
});

// Scrolls the list and waits until the rows in view are drawn (the list draws
// them on its scroll event, after the scroll).
const scrollList = (y) =>
  page.$eval('#event-list', async (list, to) => {
    list.scrollTop = to;
    for (let i = 0; i < 2; i++) await new Promise(requestAnimationFrame);
  }, y);

const rows = () => page.$$eval('#event-list .row', (all) => all.map((r) => [...r.querySelectorAll('.run, .spill, .event')].map((c) => c.textContent).join(' ')));

test('the folder opens on its first event, and lists each event once, in number order', async () => {
  // Spill 1, event 0 is only in the archive and the Phoenix file.
  assert.equal(await text(page, '#current-event'), 'Run 1862 · Spill 1 · Event 0');
  assert.equal(await text(page, '#position'), `1 / ${EVENTS}`);
  const numbers = [];
  for (let spill = 1; spill <= 10; spill++) for (let event = 0; event < 5; event++) numbers.push(`1862 ${spill} ${event}`);
  const listed = [];
  for (let top = 0; listed.length < numbers.length; top += 10 * 24) {
    await scrollList(top);
    for (const r of await rows()) if (/^1862 /.test(r) && !listed.includes(r)) listed.push(r);
  }
  assert.deepEqual(listed, numbers);
  await scrollList(0);
  const forms = await page.$$eval('#event-list .row .forms', (all) => all.slice(0, 6).map((f) => f.textContent));
  assert.deepEqual(forms, ['zipphoenix', 'heprepzipphoenix', 'heprepzipphoenix', 'heprepzipphoenix', 'heprepzipphoenix', 'zipphoenix']);
});

test('the list does not reorder while one steps through it', async () => {
  await scrollList(0);
  const before = await rows();
  for (let i = 0; i < 6; i++) {
    await page.keyboard.press('ArrowDown');
    await shown(page);
  }
  assert.equal(await text(page, '#current-event'), 'Run 1862 · Spill 2 · Event 1');
  const after = await page.$$eval('#event-list .row', (all) => all.map((r) => Number(r.dataset.index)));
  const now = await rows();
  assert.deepEqual(now.slice(0, 5), before.slice(after[0], after[0] + 5));
});

test('a click on a form shows the event from it', async () => {
  await jump(page, '1862 1 2');
  await shown(page, 'DROVEvent_1862_1_2.heprep');
  // Clicked in the page in one step: the list draws its rows again when an
  // archive being opened lists its events, which can fall between finding a
  // row and clicking it on a loaded machine.
  await page.$eval('#event-list .row.current .form:last-child', (form) => form.click());
  assert.equal((await shown(page, 'DROVEvents_1862.json#run 1862 spill 1 event 2')).state, 'ok');
  assert.match(await text(page, '#type-tree'), /TKUHelicalTrackTest/);
});

test('when the file shown goes, the event is shown from another form that holds it', async () => {
  await jump(page, '1862 1 3');
  await shown(page, 'DROVEvent_1862_1_3.heprep');
  unlinkSync(join(folder, 'DROVEvent_1862_1_3.heprep'));
  assert.equal((await shown(page, 'DROVEvents_1862.heprep.zip#DROVEvent_1862_1_3.heprep', 10000)).state, 'ok');
  assert.equal(await text(page, '#current-event'), 'Run 1862 · Spill 1 · Event 3');
  assert.equal(await text(page, '#event-list .row.current .forms'), 'zipphoenix');
});

test('files that broke the display once: each shows what it can, and says what it left out', async () => {
  for (const [id, name, , state, expected] of ROBUSTNESS) {
    await jump(page, id);
    assert.equal((await shown(page, id, 30000)).state, state, id);
    const shownText = state === 'ok' && !name.endsWith('.json') ? await text(page, '#type-tree') : await text(page, '#message');
    assert.match(shownText, expected, id);
  }
  // And the run's own events still draw.
  await jump(page, '1862 3 3');
  assert.equal((await shown(page, 'DROVEvents_1862.heprep.zip#DROVEvent_1862_3_3.heprep')).state, 'ok');
});

test('no errors in the console', () => {
  assert.deepEqual(chromium.errors, []);
});
