// The display's tools as a physicist uses them, judged by what the page
// shows: the framing on opening, the flat projections, zoom to the cursor,
// fit and zoom to an object, highlight and hover, colour by type, cuts, the
// saved picture, the help, the keys and the type boxes, the light theme.

import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, afterEach, before, test } from 'node:test';
import { displayPixels, settle, shown, text } from '../support/chromium.js';
import { openServedPage } from '../support/ev-view.js';
import { exportSample, remove, scratch } from '../support/folders.js';
import { TOF_BLUE } from '../support/page-actions.js';
import { clusters, countPixels, decodePng, differingPixels } from '../support/png.js';

const BACKGROUND = [0x15, 0x18, 0x1d];
const notBackground = (r, g, b) => Math.abs(r - BACKGROUND[0]) + Math.abs(g - BACKGROUND[1]) + Math.abs(b - BACKGROUND[2]) > 30;
const YELLOW = (r, g, b) => r > 200 && g > 200 && b < 90;
const ORANGE = (r, g, b) => r > 200 && g > 40 && g < 130 && b < 70;
const HIGHLIGHT = (r, g, b) => r > 200 && g < 110 && b > 200;
const WHITE = (r, g, b) => r > 235 && g > 235 && b > 235;
const near = ([R, G, B], tolerance = 40) => (r, g, b) => Math.abs(r - R) + Math.abs(g - G) + Math.abs(b - B) < tolerance;

const folder = scratch('display');
const downloads = scratch('display-downloads');
let session;
let chromium;
let page;

const box = (path) => `#type-tree input[data-path="${path}"]`;
const toggle = async (path) => {
  await page.click(box(path));
  await settle(250);
};
const boxState = (path) => page.$eval(box(path), (b) => (b.indeterminate ? 'mixed' : b.checked ? 'ticked' : 'unticked'));
const press = async (key) => {
  await page.keyboard.press(key);
  await settle(300);
};
const click = async (selector) => {
  await page.click(selector);
  await settle(400);
};

// Bounding box of the pixels that pass the test: { left, right, top, bottom, width, height } or null.
function extent({ width, height, rgba }, test) {
  let left = width;
  let right = -1;
  let top = height;
  let bottom = -1;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 4;
      if (!test(rgba[i], rgba[i + 1], rgba[i + 2])) continue;
      left = Math.min(left, x);
      right = Math.max(right, x);
      top = Math.min(top, y);
      bottom = Math.max(bottom, y);
    }
  }
  return right < 0 ? null : { left, right, top, bottom, width: right - left + 1, height: bottom - top + 1 };
}

// Only the named types shown, everything else hidden (through the top boxes).
const TOP_TYPES = ['Detector', 'TOFPoints', 'TrackPoints', 'SpacePoints', 'StraightTrack'];
async function showOnly(...paths) {
  // A mixed box ticks everything under it at the first click, unticks at the second.
  for (const top of TOP_TYPES) while ((await boxState(top)) !== 'unticked') await toggle(top);
  for (const path of paths) await toggle(path);
  const shownBoxes = await page.$$eval('#type-tree input', (boxes) => boxes.filter((b) => b.checked).map((b) => b.dataset.path));
  assert.deepEqual(shownBoxes.filter((p) => !paths.some((q) => p === q || p.startsWith(`${q}/`) || q.startsWith(`${p}/`))), [], 'other types still ticked');
}
async function showAll() {
  for (const top of TOP_TYPES) {
    // A mixed box ticks its children at its first click.
    if ((await boxState(top)) !== 'ticked') await page.click(box(top));
  }
  await settle(250);
}

async function canvasPoint(x, y) {
  const b = await (await page.$('#three-canvas')).boundingBox();
  return { x: b.x + x, y: b.y + y };
}

before(async () => {
  exportSample(folder);
  mkdirSync(downloads, { recursive: true });
  session = await openServedPage([folder]);
  ({ chromium, page } = session);
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
});

// Each test starts from every type shown, no cut, the file's colours.
afterEach(async () => {
  if (!page) return;
  await page.keyboard.press('Escape');
  await showAll();
  if (await page.$eval('#colour-by-type', (b) => b.checked)) await page.click('#colour-by-type');
  while (await page.$('#cut-list button')) await page.click('#cut-list button');
  await settle(300);
});

after(async () => {
  await session?.close();
  remove(folder);
  if (!process.env.EV_KEEP) remove(downloads);
});

test('on opening, the shift layout spreads the event across the display, the detector around it', async () => {
  await settle(300);
  const pixels = await displayPixels(page);
  assert.ok(countPixels(pixels, YELLOW) > 30, 'no track points in view');
  assert.ok(countPixels(pixels, ORANGE) > 30, 'no space points in view');
  assert.ok(countPixels(pixels, TOF_BLUE) > 50, 'no detector around the event');
  // What is left with the detector hidden is the event's own.
  await toggle('Detector');
  const event = await displayPixels(page);
  const drawn = extent(event, notBackground);
  assert.ok(drawn, 'no event drawn');
  assert.ok(drawn.width > 0.6 * event.width, `the event spans ${drawn.width} of ${event.width} pixels across`);
  assert.ok(drawn.height > 0.4 * event.height, `the event spans ${drawn.height} of ${event.height} pixels down`);
});

test('side and beam are flat projections, 3D is in perspective; a parent box ticks its children and shows a mixed state', async () => {
  // The parent box: unticking hides everything under it, one child back makes it mixed.
  await toggle('TrackPoints');
  assert.equal(await boxState('TrackPoints/TKUTrackPoints'), 'unticked');
  assert.equal(await boxState('TrackPoints/TKUTrackPoints/TKUTrackPoint'), 'unticked');
  assert.ok(countPixels(await displayPixels(page), YELLOW) < 5, 'track points still drawn');
  await toggle('TrackPoints/TKUTrackPoints');
  assert.equal(await boxState('TrackPoints'), 'mixed');
  assert.equal(await boxState('TrackPoints/TKUTrackPoints/TKUTrackPoint'), 'ticked');
  assert.ok(countPixels(await displayPixels(page), YELLOW) > 10, 'the ticked child is not drawn');
  await toggle('TrackPoints');
  assert.equal(await boxState('TrackPoints'), 'ticked');
  assert.equal(await boxState('TrackPoints/TKDTrackPoints'), 'ticked');

  // TOF0 and TOF2 are the same size, 16 m apart along the beam.
  let picture;
  const widthOf = async (path) => {
    await showOnly(path);
    picture = await displayPixels(page);
    const tof = extent(picture, TOF_BLUE);
    assert.ok(tof, `${path} not drawn`);
    return tof;
  };
  const compare = async (view) => {
    await click(`[data-view="${view}"]`);
    await click('#fit-detector');
    return { tof0: await widthOf('Detector/TOF/TOF0'), tof2: await widthOf('Detector/TOF/TOF2') };
  };
  const beam = await compare('beam');
  assert.equal(await boxState('Detector'), 'mixed');
  assert.equal(await boxState('Detector/TOF'), 'mixed');
  assert.ok(Math.abs(beam.tof0.width - beam.tof2.width) <= 2, `beam view: TOF0 ${beam.tof0.width} px wide, TOF2 ${beam.tof2.width} px`);
  // TOF0, the widest of the detector across the beam, framed to fill the display.
  const fills = Math.max(beam.tof0.width / picture.width, beam.tof0.height / picture.height);
  assert.ok(fills > 0.8, `beam view: TOF0 spans ${beam.tof0.width} x ${beam.tof0.height} of the ${picture.width} x ${picture.height} display`);
  const side = await compare('side');
  assert.ok(Math.abs(side.tof0.height - side.tof2.height) <= 2, `side view: TOF0 ${side.tof0.height} px high, TOF2 ${side.tof2.height} px`);
  // Seen along the beam, one hides the other exactly.
  assert.ok(Math.abs(beam.tof0.left - beam.tof2.left) <= 2 && Math.abs(beam.tof0.top - beam.tof2.top) <= 2, 'beam view: TOF0 and TOF2 apart');
  const perspective = await compare('3d');
  const area = ({ width, height }) => width * height;
  const ratio = area(perspective.tof0) / area(perspective.tof2);
  assert.ok(ratio > 1.15 || ratio < 1 / 1.15, `3D: TOF0 and TOF2 look the same size (${ratio})`);
  await showAll();
  assert.equal(await boxState('Detector/TOF'), 'ticked');
});

test('the wheel zooms toward the cursor', async () => {
  await click('[data-view="side"]');
  await click('#fit-detector');
  await showOnly('Detector/TOF');
  const before = clusters(await displayPixels(page), TOF_BLUE, 8).sort((a, b) => a.x - b.x);
  assert.ok(before.length >= 3, 'the TOF stations are not apart');
  const [tof0, tof1] = before;
  const at = await canvasPoint(tof0.x, tof0.y);
  await page.mouse.move(at.x, at.y);
  for (let i = 0; i < 3; i++) {
    await page.mouse.wheel({ deltaY: -200 });
    await settle(150);
  }
  await settle(600);
  const after = clusters(await displayPixels(page), TOF_BLUE, 8);
  const nearest = after.reduce((best, c) => (Math.hypot(c.x - tof0.x, c.y - tof0.y) < Math.hypot(best.x - tof0.x, best.y - tof0.y) ? c : best));
  assert.ok(Math.hypot(nearest.x - tof0.x, nearest.y - tof0.y) < 12, `TOF0 moved from under the cursor to ${JSON.stringify(nearest)}`);
  // Zoomed in, not moved: the next station, still in view, lies farther from TOF0.
  const [, next] = after.sort((a, b) => a.x - b.x);
  assert.ok(next, `only ${after.length} station left in view`);
  assert.ok(next.x - tof0.x > 1.2 * (tof1.x - tof0.x), `the next station moved from ${tof1.x - tof0.x} to ${next.x - tof0.x} pixels from TOF0`);
  await showAll();
});

test('fit detector and fit event frame again; a double-click zooms to an object, which is highlighted', async () => {
  await click('[data-view="side"]');
  await click('#fit-detector');
  const fitted = await displayPixels(page);
  for (let i = 0; i < 4; i++) await press('+');
  assert.ok(differingPixels(fitted, await displayPixels(page)) > 200, 'zooming changed nothing');
  await press('g');
  assert.ok(differingPixels(fitted, await displayPixels(page)) < 100, '"fit detector" did not frame the detector again');

  // A track point, double-clicked: in the middle of the view, ringed. The
  // space points, drawn at the same places, are hidden (afterEach shows them).
  await toggle('SpacePoints');
  const [point] = clusters(await displayPixels(page), YELLOW);
  assert.ok(point, 'no track point to double-click');
  assert.equal(countPixels(await displayPixels(page), HIGHLIGHT), 0, 'highlight before any selection');
  const at = await canvasPoint(point.x, point.y);
  await page.mouse.click(at.x, at.y, { clickCount: 2 });
  await settle(500);
  const zoomed = await displayPixels(page);
  const ring = extent(zoomed, HIGHLIGHT);
  assert.ok(ring, 'the selected object is not highlighted');
  const centre = { x: (ring.left + ring.right) / 2, y: (ring.top + ring.bottom) / 2 };
  assert.ok(Math.abs(centre.x - zoomed.width / 2) < 0.1 * zoomed.width && Math.abs(centre.y - zoomed.height / 2) < 0.1 * zoomed.height, `the object is at ${JSON.stringify(centre)}, not in the middle`);
  assert.match(await text(page, '#attributes'), /TK[UD]TrackPoint/);
  assert.ok(differingPixels(fitted, zoomed) > 200, 'the view did not zoom');

  await press('f');
  const event = extent(await displayPixels(page), notBackground);
  assert.ok(event.width > 0.6 * zoomed.width, '"fit event" did not frame the event');
  // A click on nothing lets the selection go.
  const empty = await canvasPoint(5, 5);
  await page.mouse.click(empty.x, empty.y);
  await settle(300);
  assert.equal(countPixels(await displayPixels(page), HIGHLIGHT), 0, 'the highlight stayed');
});

test('hovering shows a short label: the type and its key values', async () => {
  await click('[data-view="side"]');
  await click('#fit-detector');
  for (let i = 0; i < 6; i++) await press('+');
  const [point] = clusters(await displayPixels(page), YELLOW);
  const at = await canvasPoint(point.x, point.y);
  await page.mouse.move(at.x - 30, at.y - 30);
  await page.mouse.move(at.x, at.y, { steps: 3 });
  await settle(300);
  assert.equal(await page.$eval('#hover-label', (e) => e.hidden), false, 'no label over a track point');
  assert.match(await text(page, '#hover-label'), /^TK[UD]TrackPoint · Px -?[\d.]+ GeV · Py -?[\d.]+ GeV · Pz -?[\d.]+ GeV$/);
  const empty = await canvasPoint(5, 5);
  await page.mouse.move(empty.x, empty.y, { steps: 3 });
  await settle(300);
  assert.equal(await page.$eval('#hover-label', (e) => e.hidden), true, 'the label stayed over nothing');
});

test('colour by type tells the straight and the helical fits apart, with a legend', async () => {
  await showOnly('StraightTrack');
  await click('[data-view="side"]');
  await page.click('#fit-event');
  await settle(400);
  const red = (r, g, b) => r > 200 && g < 80 && b < 80;
  const fileColours = await displayPixels(page);
  assert.ok(countPixels(fileColours, red) > 50, 'the fits are not drawn in the file\'s red');
  assert.equal(await page.$eval('#legend', (e) => e.hidden), true);

  await page.click('#colour-by-type');
  await settle(400);
  const legend = await page.$$eval('#legend div', (rows) => rows.map((r) => ({ name: r.textContent, color: getComputedStyle(r.querySelector('.swatch')).backgroundColor })));
  const colourOf = (name) => {
    const entry = legend.find((l) => l.name === name);
    assert.ok(entry, `${name} not in the legend ${JSON.stringify(legend)}`);
    return entry.color.match(/\d+/g).map(Number);
  };
  const straight = colourOf('TKUStraightTrack');
  const helical = colourOf('TKUHelicalTrackTest');
  assert.notDeepEqual(straight, helical);
  assert.equal(new Set(legend.map((l) => l.color)).size, legend.length, 'two types share a colour');
  const byType = await displayPixels(page, join(downloads, 'by-type.png'));
  assert.ok(countPixels(byType, near(straight)) > 20, 'no straight fit in its legend colour');
  assert.ok(countPixels(byType, near(helical)) > 20, 'no helical fit in its legend colour');
  assert.ok(countPixels(byType, red) < countPixels(fileColours, red) / 4, 'the fits are still red');

  await page.click('#colour-by-type');
  await settle(400);
  assert.equal(await page.$eval('#legend', (e) => e.hidden), true);
  assert.ok(countPixels(await displayPixels(page), red) > 50, 'the file\'s colours did not come back');
  await showAll();
});

test('a cut on a numeric attribute hides the objects outside its range', async () => {
  await click('[data-view="side"]');
  await click('#fit-detector');
  const before = await displayPixels(page);
  const yellow = countPixels(before, YELLOW);
  const tof = countPixels(before, TOF_BLUE);
  assert.ok(yellow > 30 && tof > 30, `${yellow} track point and ${tof} TOF pixels`);

  await page.select('#cut-type', 'TrackPoints');
  await page.select('#cut-attribute', 'Pz');
  const [low, high] = [await page.$eval('#cut-min', (e) => Number(e.value)), await page.$eval('#cut-max', (e) => Number(e.value))];
  assert.ok(low < high, `the offered range of Pz is ${low} to ${high}`);
  const setRange = async (from, to) => {
    await page.$eval('#cut-min', (e, v) => (e.value = v), String(from));
    await page.$eval('#cut-max', (e, v) => (e.value = v), String(to));
    await page.click('#cut-apply');
    await settle(400);
  };
  await setRange(high + 1, high + 2);
  const none = await displayPixels(page);
  assert.ok(countPixels(none, YELLOW) < yellow / 20, 'track points outside the range are still drawn');
  // The space points, under the track points until now, and the rest stay.
  assert.ok(countPixels(none, ORANGE) > 30, 'the cut hid the space points too');
  assert.ok(Math.abs(countPixels(none, TOF_BLUE) - tof) < tof / 10, 'the cut hid the detector');
  assert.match(await text(page, '#cut-list'), /TrackPoints Pz/);
  assert.match(await text(page, '#cut-status'), /^\d+ of \d+ objects pass the cuts$/);

  await setRange(low, (low + high) / 2);
  const some = countPixels(await displayPixels(page), YELLOW);
  assert.ok(some > 0 && some < yellow, `half the range shows ${some} of ${yellow} track point pixels`);

  // The cut stays for the next event.
  await press('ArrowRight');
  await shown(page, 'DROVEvent_1862_1_1.heprep');
  assert.match(await text(page, '#cut-list'), /TrackPoints Pz/);
  await press('ArrowLeft');
  await shown(page, 'DROVEvent_1862_1_0.heprep');
  await settle(300);

  await page.click('#cut-list button');
  await settle(400);
  assert.ok(countPixels(await displayPixels(page), YELLOW) > yellow * 0.9, 'the track points did not come back');
  assert.equal(await text(page, '#cut-list'), '');

  await setRange(5, 1);
  assert.match(await text(page, '#cuts .problem'), /lower first/);
  assert.equal(await text(page, '#cut-list'), '');
});

test('"Save picture" writes a PNG of the view with run, spill and event on it', async () => {
  await click('[data-view="3d"]');
  const view = await displayPixels(page);
  await page.click('#save-picture');
  const file = join(downloads, 'DROVEvent_1862_1_0.png');
  // Chromium renames the finished download into place; on a loaded machine that takes seconds.
  for (let i = 0; i < 300 && !existsSync(file); i++) await settle(100);
  assert.ok(existsSync(file), 'no picture saved');
  await settle(200);
  const picture = decodePng(readFileSync(file));
  assert.equal(picture.width, view.width);
  assert.equal(picture.height, view.height);
  // The caption, top left: white text where the view has none.
  const corner = (image) => {
    const rows = [];
    for (let y = 0; y < 50; y++) rows.push(image.rgba.subarray((y * image.width) * 4, (y * image.width + 260) * 4));
    return { rgba: Uint8Array.from(rows.flatMap((r) => [...r])) };
  };
  assert.ok(countPixels(corner(picture), WHITE) > 150, 'no caption on the picture');
  assert.ok(countPixels(corner(view), WHITE) < 5);
  // Below the caption, the picture is the view.
  const lower = (image) => ({ rgba: image.rgba.subarray(image.width * 4 * 80) });
  assert.ok(differingPixels(lower(picture), lower(view)) < 200, 'the picture is not the view');
  // The caption's words are the page's.
  assert.equal(await text(page, '#current-event'), 'Run 1862 · Spill 1 · Event 0');
});

test('? shows the keys; the arrow keys step after a box is clicked, not while typing', async () => {
  // Typed as on a keyboard: shift and the slash key.
  await page.keyboard.down('Shift');
  await page.keyboard.press('Slash');
  await page.keyboard.up('Shift');
  await settle(300);
  assert.equal(await page.$eval('#help', (e) => e.hidden), false);
  const help = await text(page, '#help');
  for (const words of ['Fit event', 'Fit detector', 'Zoom to the selected object', 'Save picture', 'Colour by type', 'Next event']) assert.ok(help.includes(words), `${words} not in the help`);
  await press('Escape');
  assert.equal(await page.$eval('#help', (e) => e.hidden), true);

  await page.click(box('TOFPoints'));
  await page.click(box('TOFPoints'));
  await press('ArrowRight');
  assert.equal((await shown(page, 'DROVEvent_1862_1_1.heprep')).state, 'ok');
  await page.click('#colour-by-type');
  await page.click('#colour-by-type');
  await press('ArrowLeft');
  assert.equal((await shown(page, 'DROVEvent_1862_1_0.heprep')).state, 'ok');

  // The display library's own shift shortcuts (swap its cameras, switch its
  // theme, turn the view) are the page's keys no more: the picture stays.
  await page.evaluate(() => document.activeElement?.blur());
  await settle(300);
  const still = await displayPixels(page);
  for (const code of ['KeyV', 'KeyT', 'KeyR', 'KeyC']) {
    await page.keyboard.down('Shift');
    await page.keyboard.press(code);
    await page.keyboard.up('Shift');
  }
  // A move of the mouse over the display draws the next frame.
  const corner = await canvasPoint(5, 5);
  await page.mouse.move(corner.x, corner.y, { steps: 3 });
  await settle(600);
  assert.ok(differingPixels(still, await displayPixels(page)) < 20, 'a shift shortcut changed the view');

  await page.click('#jump-input');
  await press('ArrowRight');
  assert.equal(await page.evaluate(() => document.body.dataset.shown), 'DROVEvent_1862_1_0.heprep');
  await page.$eval('#jump-input', (e) => e.blur());
});

test('a light theme follows the system\'s preference', async () => {
  await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'light' }]);
  await settle(500);
  const light = await displayPixels(page, join(downloads, 'light.png'));
  const background = extent(light, (r, g, b) => r > 235 && g > 235 && b > 235);
  assert.ok(background && background.width > 0.9 * light.width, 'the display is not light');
  assert.ok(countPixels(light, TOF_BLUE) > 50, 'the detector is not drawn on the light background');
  const toolbar = await page.$eval('#toolbar', (e) => getComputedStyle(e).backgroundColor);
  assert.ok(toolbar.match(/\d+/g).slice(0, 3).every((c) => Number(c) > 220), `toolbar ${toolbar}`);
  await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
  await settle(500);
  assert.ok(countPixels(await displayPixels(page), (r, g, b) => r > 235 && g > 235 && b > 235) < light.width * 10, 'back to dark, the display stayed light');
});

test('no errors in the console', () => {
  assert.deepEqual(chromium.errors, []);
});
