// A run exported in every form (the SVG pictures beside the four forms the
// page reads), its forms arriving in the folder while the page is open: the
// rows grow a line for them without moving the list, and every form of a
// row can be seen and clicked inside the list, in a wide window and a
// narrower one, dark or light, the name above them still readable.

import assert from 'node:assert/strict';
import { mkdirSync, readdirSync, renameSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { settle, shown } from '../support/chromium.js';
import { openServedPage } from '../support/ev-view.js';
import { exportSample, remove, scratch } from '../support/folders.js';
import { jump } from '../support/page-actions.js';
import { buildDir } from '../support/paths.js';
import { decodePng } from '../support/png.js';

const screenshots = join(buildDir, 'viewer-screenshots');
const store = scratch('list-forms-export');
const folder = scratch('list-forms');
let session;
let chromium;
let page;

// Moves the exported files whose names end so into the folder shown.
const arrive = (...suffixes) => {
  for (const name of readdirSync(store)) if (suffixes.some((s) => name.endsWith(s))) renameSync(join(store, name), join(folder, name));
};

// Waits until the rows in view name these forms, once the files holding them are read.
const formsListed = (forms) =>
  page.waitForFunction((want) => [...document.querySelectorAll('#event-list .row')].every((r) => r.querySelector('.forms')?.textContent === want), { timeout: 20000, polling: 100 }, forms);

// The run, spill and event of the row at the top of the list's view.
const topRow = () =>
  page.$eval('#event-list', (list) => {
    const top = list.getBoundingClientRect().top + list.clientTop + 1;
    const row = [...list.querySelectorAll('.row')].find((r) => r.getBoundingClientRect().top <= top && r.getBoundingClientRect().bottom > top);
    return row && [...row.querySelectorAll('.run, .spill, .event')].map((c) => c.textContent).join(' ');
  });

before(async () => {
  mkdirSync(screenshots, { recursive: true });
  exportSample(store, 'heprep,heprep.gz,heprep.zip,phoenix,svg');
  arrive('.heprep', '.svg');
  session = await openServedPage([folder], { width: 1400, height: 900 });
  ({ chromium, page } = session);
});

after(async () => {
  await session?.close();
  remove(folder);
  remove(store);
});

test('rows grow a line for the forms that arrive, and the event shown stays at the top of the list', async () => {
  assert.equal(await page.$$eval('#event-list .form', (f) => f.length), 0, 'forms named while each event has one');
  // Its row scrolled to the top of the list: farther down than a list of
  // 50 short rows scrolls, once its rows are tall.
  await jump(page, '1862 4 0');
  await shown(page, 'DROVEvent_1862_4_0.heprep');
  await page.$eval('#event-list', (list) => (list.scrollTop += list.querySelector('.row.current').getBoundingClientRect().top - list.getBoundingClientRect().top - list.clientTop));
  await settle(300);
  assert.equal(await topRow(), '1862 4 0');
  arrive('.heprep.zip');
  await formsListed('heprepzip');
  assert.equal(await topRow(), '1862 4 0', 'the archive read');
  arrive('.heprep.gz', '.json');
  await formsListed('heprepgzzipphoenix');
  assert.equal(await topRow(), '1862 4 0', 'the gzip and Phoenix files read');
});

// What is wrong with the rows wholly in view, as lines of text: a form that
// lies outside the list's visible box or its own row, or under something
// else, a name of which less than half shows. rows: how many were looked at.
const listProblems = () =>
  page.$eval('#event-list', (list) => {
    const outer = list.getBoundingClientRect();
    const left = outer.left + list.clientLeft;
    const top = outer.top + list.clientTop;
    const visible = { left, right: left + list.clientWidth, top, bottom: top + list.clientHeight };
    const inside = (b, box) => b.left >= box.left && b.right <= box.right && b.top >= box.top && b.bottom <= box.bottom;
    const problems = [];
    let rows = 0;
    for (const row of list.querySelectorAll('.row')) {
      const rowBox = row.getBoundingClientRect();
      if (rowBox.top < visible.top || rowBox.bottom > visible.bottom) continue;
      rows++;
      const name = row.querySelector('.name');
      const label = `${row.dataset.index} ${name.textContent}`;
      if (name.clientWidth < name.scrollWidth / 2) problems.push(`${label}: ${name.clientWidth} of the name's ${name.scrollWidth} pixels show`);
      const forms = [...row.querySelectorAll('.form')];
      if (forms.map((f) => f.textContent).join(' ') !== 'heprep gz zip phoenix') problems.push(`${label}: forms ${forms.map((f) => f.textContent)}`);
      for (const form of forms) {
        const b = form.getBoundingClientRect();
        const at = `${label} ${form.textContent} [${b.left}, ${b.right}] x [${b.top}, ${b.bottom}]`;
        if (!inside(b, visible)) problems.push(`${at}: outside the list [${visible.left}, ${visible.right}]`);
        if (!inside(b, rowBox)) problems.push(`${at}: outside its row`);
        const hit = document.elementFromPoint((b.left + b.right) / 2, (b.top + b.bottom) / 2);
        if (!form.contains(hit)) problems.push(`${at}: under ${hit?.id || hit?.className || hit?.tagName}`);
      }
    }
    return { rows, problems };
  });

// How many pixels of the box differ clearly from its commonest colour: the
// ink of a badge's text and border.
async function ink(box) {
  const { width, height, rgba } = decodePng(await page.screenshot({ clip: box }));
  const counts = new Map();
  for (let i = 0; i < rgba.length; i += 4) {
    const key = (rgba[i] << 16) | (rgba[i + 1] << 8) | rgba[i + 2];
    counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  const [common] = [...counts].reduce((a, b) => (b[1] > a[1] ? b : a));
  const [R, G, B] = [common >> 16, (common >> 8) & 255, common & 255];
  let pixels = 0;
  for (let i = 0; i < rgba.length; i += 4) if (Math.abs(rgba[i] - R) + Math.abs(rgba[i + 1] - G) + Math.abs(rgba[i + 2] - B) > 90) pixels++;
  return { pixels, of: width * height };
}

// [window width, height, colour scheme, the row whose last form is clicked]
const WINDOWS = [
  [1400, 900, 'dark', 2],
  [1400, 900, 'light', 3],
  [1100, 800, 'dark', 4],
  [1100, 800, 'light', 5],
];

test('every form of every row lies inside the list, and a click on the last shows the event from it', async () => {
  const names = readdirSync(folder);
  const count = (suffix) => names.filter((n) => n.endsWith(suffix)).length;
  assert.deepEqual([count('.heprep'), count('.heprep.gz'), count('.heprep.zip'), count('.json'), count('.svg')], [50, 50, 1, 1, 50], 'not every form exported');
  for (const [width, height, scheme, index] of WINDOWS) {
    const window = `${width}x${height} ${scheme}`;
    await page.setViewport({ width, height });
    await page.$eval('#event-list', (list) => (list.scrollTop = 0));
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
    await settle(500);
    await page.screenshot({ path: join(screenshots, `list-forms-${width}-${scheme}.png`) });
    const { rows, problems } = await listProblems();
    assert.ok(rows >= 10, `${window}: only ${rows} rows in view`);
    assert.deepEqual(problems, [], window);

    // The last form as a person clicks it: where the page shows it.
    const row = `#event-list .row[data-index="${index}"]`;
    const last = await page.$(`${row} .form:last-child`);
    const box = await last.boundingBox();
    const drawn = await ink(box);
    assert.ok(drawn.pixels > drawn.of / 10, `${window}: the last form shows ${drawn.pixels} of ${drawn.of} pixels of ink`);
    const [spill, event] = await page.$eval(row, (r) => [r.querySelector('.spill').textContent, r.querySelector('.event').textContent]);
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    const id = `DROVEvents_1862.json#run 1862 spill ${spill} event ${event}`;
    assert.equal((await shown(page, id)).state, 'ok', window);
    assert.equal(await page.$eval('#event-list .row.current .form.shown', (f) => f.textContent), 'phoenix', window);
  }
});

test('no errors in the console', () => {
  assert.deepEqual(chromium.errors, []);
});
