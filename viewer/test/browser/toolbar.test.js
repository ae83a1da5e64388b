// The toolbar in a wide window and in narrower ones: every control lies
// inside the window and the toolbar, nothing covers it, a click on the last
// ones works, and the list, the display and the details below take the
// rest of the window without the toolbar over them, each panel's labels clear
// of each other.

import assert from 'node:assert/strict';
import { mkdirSync, readdirSync, utimesSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { settle, shown } from '../support/chromium.js';
import { openServedPage } from '../support/ev-view.js';
import { exportSample, remove, scratch } from '../support/folders.js';
import { buildDir } from '../support/paths.js';

const screenshots = join(buildDir, 'viewer-screenshots');
// The file that arrived last, which Follow shows.
const NEWEST = 'DROVEvent_1862_7_2.heprep';
const folder = scratch('toolbar');
let session;
let chromium;
let page;

before(async () => {
  mkdirSync(screenshots, { recursive: true });
  exportSample(folder);
  const hourAgo = new Date(Date.now() - 3600 * 1000);
  for (const name of readdirSync(folder)) if (name !== NEWEST) utimesSync(join(folder, name), hourAgo, hourAgo);
  session = await openServedPage([folder], { width: 1400, height: 900 });
  ({ chromium, page } = session);
});

after(async () => {
  await session?.close();
  remove(folder);
});

// What is wrong with the toolbar and the panels below it, as lines of text:
// a control (or a readout of the event shown) that lies outside the window
// or the toolbar, or under something else; a panel that does not start
// where the toolbar ends and reach the window's bottom; panels that leave a
// gap across the window; a display whose picture or scales are not of its size.
const layoutProblems = () =>
  page.evaluate(() => {
    const problems = [];
    const box = (el) => el.getBoundingClientRect();
    const name = (el) => el.id || el.dataset.view || el.textContent.trim() || el.tagName;
    const toolbar = box(document.getElementById('toolbar'));
    const view = { left: 0, top: 0, right: document.documentElement.clientWidth, bottom: document.documentElement.clientHeight };
    const inside = (b, outer) => b.left >= outer.left - 0.5 && b.right <= outer.right + 0.5 && b.top >= outer.top - 0.5 && b.bottom <= outer.bottom + 0.5;
    const at = (b) => `[${Math.round(b.left)}, ${Math.round(b.right)}] x [${Math.round(b.top)}, ${Math.round(b.bottom)}]`;
    const controls = document.querySelectorAll('#toolbar button, #toolbar input, #follow-label, #toolbar .shown-event, #position, #live-state');
    for (const control of controls) {
      const b = box(control);
      const label = `${name(control)} ${at(b)}`;
      if (b.width === 0 || b.height === 0) problems.push(`${label}: not shown`);
      else if (!inside(b, view)) problems.push(`${label}: outside the window ${at(view)}`);
      else if (!inside(b, toolbar)) problems.push(`${label}: outside the toolbar ${at(toolbar)}`);
      else {
        const hit = document.elementFromPoint((b.left + b.right) / 2, (b.top + b.bottom) / 2);
        if (!control.contains(hit)) problems.push(`${label}: under ${hit?.id || hit?.className || hit?.tagName}`);
      }
    }
    const panels = ['events', 'eventDisplay', 'details'].map((id) => [id, box(document.getElementById(id))]);
    for (const [id, b] of panels) {
      if (Math.abs(b.top - toolbar.bottom) > 0.5) problems.push(`${id} starts at ${b.top}, the toolbar ends at ${toolbar.bottom}`);
      if (Math.abs(b.bottom - view.bottom) > 0.5) problems.push(`${id} ends at ${b.bottom}, the window at ${view.bottom}`);
    }
    for (let i = 1; i < panels.length; i++) {
      if (Math.abs(panels[i][1].left - panels[i - 1][1].right) > 0.5) problems.push(`${panels[i - 1][0]} ends at ${panels[i - 1][1].right}, ${panels[i][0]} starts at ${panels[i][1].left}`);
    }
    if (panels[0][1].left !== 0 || Math.abs(panels[2][1].right - view.right) > 0.5) problems.push(`the panels span ${panels[0][1].left} to ${panels[2][1].right} of ${view.right}`);
    // The picture drawn at the display's size, and the shift layout's
    // panels tiling it.
    const display = box(document.getElementById('eventDisplay'));
    const canvas = document.getElementById('three-canvas');
    const scale = devicePixelRatio || 1;
    if (Math.abs(canvas.width - display.width * scale) > 2 || Math.abs(canvas.height - display.height * scale) > 2) {
      problems.push(`the picture is ${canvas.width}x${canvas.height} pixels, the display ${display.width}x${display.height}`);
    }
    const frames = [...document.querySelectorAll('#axes .panel .frame')].map(box);
    if (!frames.length) problems.push('no panels of the shift layout');
    else {
      const union = {
        left: Math.min(...frames.map((f) => f.left)),
        right: Math.max(...frames.map((f) => f.right)),
        top: Math.min(...frames.map((f) => f.top)),
        bottom: Math.max(...frames.map((f) => f.bottom)),
      };
      for (const side of ['left', 'right', 'top', 'bottom']) {
        if (Math.abs(union[side] - display[side]) > 2) problems.push(`the shift layout's ${side} edge at ${union[side]}, the display's at ${display[side]}`);
      }
    }
    // Each panel's title, note and scale names readable: inside the panel, none over another.
    const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    for (const g of document.querySelectorAll('#axes .panel')) {
      const frame = box(g.querySelector('.frame'));
      const labels = [...g.querySelectorAll('.panel-title, .panel-note, .axis-name')].map((t) => [t.textContent, box(t)]);
      for (const [text, b] of labels) if (!inside(b, frame)) problems.push(`"${text}" ${at(b)}: outside its panel ${at(frame)}`);
      for (let i = 0; i < labels.length; i++) {
        for (let j = i + 1; j < labels.length; j++) {
          if (overlap(labels[i][1], labels[j][1])) problems.push(`"${labels[i][0]}" and "${labels[j][0]}" overlap`);
        }
      }
    }
    return { controls: controls.length, problems };
  });

// Clicks the element's centre, where the page shows it.
async function clickCentre(selector) {
  const b = await (await page.$(selector)).boundingBox();
  await page.mouse.click(b.x + b.width / 2, b.y + b.height / 2);
}

// [window width, height]
const WINDOWS = [
  [1400, 900],
  [1100, 800],
  [900, 700],
];

test('in a wide window and narrower ones, every control of the toolbar can be seen and clicked, and the panels fill the rest', async () => {
  for (const [width, height] of WINDOWS) {
    const size = `${width}x${height}`;
    await page.setViewport({ width, height });
    await settle(700);
    await page.screenshot({ path: join(screenshots, `toolbar-${width}.png`) });
    const { controls, problems } = await layoutProblems();
    assert.ok(controls >= 20, `${size}: only ${controls} controls looked at`);
    assert.deepEqual(problems, [], size);

    // The help button, and Follow, the last control: clicked where they show.
    await clickCentre('#help-button');
    assert.equal(await page.$eval('#help', (h) => !h.hidden && h.getBoundingClientRect().width > 0), true, `${size}: no help after a click on ?`);
    await page.keyboard.press('Escape');
    await clickCentre('#follow-label');
    assert.equal(await page.$eval('#follow', (f) => f.checked), true, `${size}: Follow not on after a click`);
    assert.equal((await shown(page, NEWEST)).state, 'ok', size);
    await clickCentre('#follow-label');
    assert.equal(await page.$eval('#follow', (f) => f.checked), false, `${size}: Follow not off after a second click`);
    await page.keyboard.press('Home');
    await shown(page, 'DROVEvent_1862_1_0.heprep');
  }
});

test('no errors in the console', () => {
  assert.deepEqual(chromium.errors, []);
});
