// A run writing into the folder while someone looks down the list: a file
// arriving below the view or above it, an archive opened, the event shown
// rewritten leave the rows the user scrolled to where they are, and the
// event shown as it was. Only while the event shown is in view, or with
// Follow on, does the list move to keep the event shown in view.

import assert from 'node:assert/strict';
import { copyFileSync, linkSync, mkdirSync, renameSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { settle, shown, text } from '../support/chromium.js';
import { openServedPage } from '../support/ev-view.js';
import { exportSample, remove, scratch, zipFiles } from '../support/folders.js';
import { jump } from '../support/page-actions.js';
import { buildDir } from '../support/paths.js';

const screenshots = join(buildDir, 'viewer-screenshots');
const SPILLS = 200;
const FIRST = 'DROVEvent_1862_1_0.heprep';
const sample = scratch('live-list-sample');
const folder = scratch('live-list');
let event;
let session;
let chromium;
let page;

// A file of the folder, of the given run, spill and event numbers.
const named = (spill, number = 0) => join(folder, `DROVEvent_1862_${spill}_${number}.heprep`);
// Written beside and renamed in, as the exporter writes: of this moment, so
// that Follow takes it for the newest.
const arrive = (path, from = event) => {
  copyFileSync(from, `${path}.new`);
  renameSync(`${path}.new`, path);
};

before(async () => {
  mkdirSync(screenshots, { recursive: true });
  exportSample(sample);
  event = join(sample, FIRST);
  // Links, not copies: two hundred names of one file cost no room.
  for (let spill = 1; spill <= SPILLS; spill++) linkSync(event, named(spill));
  session = await openServedPage([folder], { width: 1400, height: 900 });
  ({ chromium, page } = session);
  await shown(page, FIRST);
});

after(async () => {
  await session?.close();
  remove(folder);
  remove(sample);
});

// Where the list is: its scrollTop, the numbers of the row at the top of its
// view, and whether the row of the event shown lies wholly in view.
const listState = () =>
  page.$eval('#event-list', (list) => {
    const outer = list.getBoundingClientRect();
    const top = outer.top + list.clientTop;
    const bottom = top + list.clientHeight;
    const numbers = (row) => [...row.querySelectorAll('.run, .spill, .event')].map((c) => c.textContent).join(' ');
    const rows = [...list.querySelectorAll('.row')];
    const first = rows.find((r) => r.getBoundingClientRect().bottom > top + 1);
    const current = list.querySelector('.row.current')?.getBoundingClientRect();
    return { scrollTop: list.scrollTop, top: first && numbers(first), currentInView: !!current && current.top >= top - 0.5 && current.bottom <= bottom + 0.5 };
  });

// Scrolls the list to put the row at index at its top, and waits until the
// rows in view are drawn (the list draws them on its scroll event).
const scrollToRow = (index) =>
  page.$eval(
    '#event-list',
    async (list, i) => {
      list.scrollTop = i * list.querySelector('.row').getBoundingClientRect().height;
      for (let n = 0; n < 2; n++) await new Promise(requestAnimationFrame);
    },
    index,
  );

const countIs = (count) => page.waitForFunction((want) => document.getElementById('event-count').textContent === want, { timeout: 30000, polling: 100 }, `${count} events`);

let count = SPILLS;

test('while the event shown is in view, the list keeps it in view as rows arrive in view above it', async () => {
  // Its row the last in view, as the jump leaves it.
  await jump(page, `1862 ${SPILLS / 2} 0`);
  const id = `DROVEvent_1862_${SPILLS / 2}_0.heprep`;
  await shown(page, id);
  await settle(200);
  assert.equal((await listState()).currentInView, true, 'the row jumped to is not in view');
  // Two rows more between the view's top and it push it out of view, unless
  // the list follows.
  arrive(named(SPILLS / 2 - 10, 1));
  arrive(named(SPILLS / 2 - 5, 1));
  count += 2;
  await countIs(count);
  await settle(300);
  assert.equal((await listState()).currentInView, true, 'the row of the event shown was pushed out of view');
  assert.equal(await page.evaluate(() => document.body.dataset.shown), id);
  await page.keyboard.press('Home');
  await shown(page, FIRST);
});

// [what the folder does, the rows it adds, how many rows the view's top moves down]
const CHANGES = [
  ['a file arriving below the view', () => arrive(named(300)), 1, 0],
  ['a file arriving above the view', () => arrive(named(50, 1)), 1, 1],
  [
    'an archive of two events arriving below the view',
    () => {
      const zip = join(sample, 'more.heprep.zip');
      const entries = [310, 311].map((spill) => join(sample, `DROVEvent_1862_${spill}_0.heprep`));
      for (const entry of entries) linkSync(event, entry);
      zipFiles(zip, entries);
      renameSync(zip, join(folder, 'more.heprep.zip'));
    },
    2,
    0,
  ],
];

test('scrolled away from the event shown, the list stays where the user scrolled as the folder changes', async () => {
  for (const [change, act, added, moved] of CHANGES) {
    await scrollToRow(100);
    const before = await listState();
    assert.ok(before.scrollTop > 0, `${change}: the list did not scroll`);
    assert.equal(before.currentInView, false, `${change}: the event shown is still in view`);
    act();
    count += added;
    await countIs(count);
    await settle(300);
    const now = await listState();
    const rowHeight = await page.$eval('#event-list .row', (r) => r.getBoundingClientRect().height);
    assert.equal(now.top, before.top, `${change}: the row at the top of the list`);
    assert.ok(Math.abs(now.scrollTop - (before.scrollTop + moved * rowHeight)) <= 1, `${change}: scrollTop ${before.scrollTop} -> ${now.scrollTop}`);
    assert.equal(await page.evaluate(() => document.body.dataset.shown), FIRST, change);
    assert.equal(await text(page, '#current-event'), 'Run 1862 · Spill 1 · Event 0', change);
    assert.equal(await text(page, '#position'), `1 / ${count}`, change);
  }
  await page.screenshot({ path: join(screenshots, 'live-list-scrolled.png') });
});

test('scrolled away from the event shown, its file rewritten: drawn anew, and the list stays', async () => {
  await scrollToRow(100);
  const before = await listState();
  arrive(named(1), join(sample, 'DROVEvent_1862_5_3.heprep'));
  await page.waitForFunction(() => /was rewritten/.test(document.getElementById('message').textContent), { timeout: 30000, polling: 100 });
  assert.equal((await shown(page, FIRST)).state, 'ok');
  await settle(300);
  assert.deepEqual(await listState(), before);
});

test('with Follow on, each event that arrives is shown and the list moves to it', async () => {
  await page.click('#follow');
  await scrollToRow(100);
  assert.equal((await listState()).currentInView, false, 'the list did not scroll away');
  arrive(named(400));
  count += 1;
  assert.equal((await shown(page, 'DROVEvent_1862_400_0.heprep', 30000)).state, 'ok');
  await settle(300);
  const now = await listState();
  assert.equal(now.currentInView, true, `the row of the event followed is not in view (the list's top: ${now.top})`);
  assert.equal(await text(page, '#position'), `${count} / ${count}`);
});

test('no errors in the console', () => {
  assert.deepEqual(chromium.errors, []);
});
