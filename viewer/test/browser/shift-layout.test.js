// The event read at a glance, as a shift crew reads it at 1400x900 before any
// click: the tracks and track points large enough to see (hiding them
// through their own box changes many cells of the display, in the HepRep and
// the Phoenix form alike), scales and momenta as page text, the summary's
// numbers those of the file, a made-up detector's regions found from its own
// types, and the page's honesty points, one row each.

import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { execFileSync } from 'node:child_process';
import { openBrowser, settle, shown, text } from '../support/chromium.js';
import { serve } from '../support/ev-view.js';
import { remove, scratch } from '../support/folders.js';
import { jump } from '../support/page-actions.js';
import { changedCells, crop, decodePng } from '../support/png.js';
import { evExport, sampleSpills } from '../support/paths.js';
import { toDrawables } from '../../src/heprep/drawables.js';
import { parse } from '../../src/heprep/reader.js';
import { numericValues } from '../../src/heprep/values.js';

const CELL = 16;
const HIGHLIGHT = (r, g, b) => r > 200 && g < 110 && b > 200;
const folder = scratch('shift');
let server;
let chromium;
let page;

// A made-up detector of three stations, run 9999 so it sorts last.
const solid = (name, z0, z1, r) =>
  `<type name="${name}"><instance><primitive>${[z0, z1].flatMap((z) => [[-r, -r], [r, -r], [r, r], [-r, r]].map(([x, y]) => `<point x="${x}" y="${y}" z="${z}"/>`)).join('')}</primitive></instance></type>`;
const hits = (z) => [0, 40, 80].map((dz, i) => `<primitive><point x="${10 + i}" y="${5 + i}" z="${z + dz + 10}"/></primitive>`).join('');
const THREE_STATIONS = `<heprep><type name="Apparatus"><instance><attvalue name="DrawAs" value="Prism"/><attvalue name="LineColor" value="0,128,255"/>
${solid('StationA', 0, 100, 60)}${solid('StationB', 1000, 1100, 60)}${solid('StationC', 2000, 2100, 60)}</instance></type>
<type name="Hits"><instance><attvalue name="DrawAs" value="Point"/><attvalue name="MarkName" value="Box"/>${hits(0)}${hits(1000)}${hits(2000)}</instance></type></heprep>`;

before(async () => {
  const work = scratch('shift-work');
  execFileSync(evExport, ['--quiet', '--format', 'heprep,phoenix', '--dest', folder, sampleSpills], { cwd: work, stdio: ['ignore', 'ignore', 'inherit'] });
  remove(work);
  writeFileSync(join(folder, 'DROVEvent_9999_1_0.heprep'), THREE_STATIONS);
  server = await serve([folder]);
  chromium = await openBrowser({ width: 1400, height: 900 });
  page = chromium.page;
  await page.goto(server.url);
  await shown(page, 'DROVEvent_1862_1_0.heprep');
  await settle(500);
});

after(async () => {
  await chromium?.close();
  await server?.stop();
  remove(folder);
});

const window = async () => decodePng(await page.screenshot());
// The display's part of the window: the boxes clicked scroll the side panel,
// which must not count as a change of the picture.
const display = async () => crop(await window(), await page.$eval('#eventDisplay', (e) => e.getBoundingClientRect().toJSON()));
const box = (path) => `#type-tree input[data-path="${path}"]`;
async function setBoxes(paths, ticked) {
  for (const path of paths) if ((await page.$eval(box(path), (b) => b.checked)) !== ticked) await page.click(box(path));
  await settle(400);
}

test('before any click, hiding the tracks or the track points through their own boxes changes many cells of the display', async () => {
  const cases = [
    // form, tracks' boxes, track points' boxes
    ['DROVEvent_1862_1_0.heprep', ['StraightTrack'], ['TrackPoints']],
    ['DROVEvents_1862.json#run 1862 spill 1 event 0', ['Phoenix/Tracks'], ['Phoenix/Vertices/TKUTrackPoints', 'Phoenix/Vertices/TKDTrackPoints']],
  ];
  for (const [id, tracks, points] of cases) {
    await jump(page, id.includes('#') ? `json#${id.split('#')[1]}` : '1862 1 0');
    await shown(page, id);
    await settle(400);
    const all = await display();
    for (const [what, paths, least] of [['tracks', tracks, 70], ['track points', points, 15]]) {
      await setBoxes(paths, false);
      const cells = changedCells(all, await display(), CELL);
      await setBoxes(paths, true);
      assert.ok(cells >= least, `${id}: hiding the ${what} changes ${cells} cells, fewer than ${least}`);
    }
  }
  await jump(page, '1862 1 0');
  await shown(page, 'DROVEvent_1862_1_0.heprep');
});

test('scales in mm and the first track point\'s momentum are page text; the summary\'s numbers are the file\'s', async () => {
  const scales = await page.$$eval('#axes text', (t) => t.map((e) => e.textContent));
  for (const name of ['z / mm', 'y / mm', 'x / mm']) assert.ok(scales.includes(name), `no "${name}" on the scales`);
  assert.ok(scales.some((s) => /^y drawn ×\d+(\.\d)? the scale of z$/.test(s)), 'the overview does not say it stretches y');
  assert.ok(scales.filter((s) => /^-?\d+$/.test(s)).length > 20, 'too few tick labels');
  const titles = await page.$$eval('#axes .panel-title', (t) => t.map((e) => e.textContent));
  assert.deepEqual(titles, ['Whole beamline · side (z–y)', 'Tracker0 · beam (x–y)', 'Tracker0 · side (z–y)', 'Tracker1 · beam (x–y)', 'Tracker1 · side (z–y)']);

  // The file's own values: the first track point of each tracker.
  const { types, drawables } = toDrawables(parse(readFileSync(join(folder, 'DROVEvent_1862_1_0.heprep'), 'utf8')));
  const rows = await page.$$eval('#summary tr.object', (trs) => trs.map((tr) => [...tr.children].map((td) => td.textContent)));
  for (const tracker of ['TKUTrackPoint', 'TKDTrackPoint']) {
    const first = drawables.find((d) => types[d.typeId].name === tracker);
    const v = Object.fromEntries(numericValues(first.scope).map((a) => [a.name, a.value]));
    const row = rows.find((r) => r[0] === tracker);
    assert.ok(row, `no ${tracker} row in ${JSON.stringify(rows)}`);
    assert.equal(Number(row[1]), drawables.filter((d) => types[d.typeId].name === tracker).length);
    const [pt, pz, p] = row.slice(2).map(Number);
    assert.ok(Math.abs(pt - Math.hypot(v.Px, v.Py)) < 0.01, `${tracker} pT ${pt}`);
    assert.ok(Math.abs(pz - v.Pz) < 0.06, `${tracker} pz ${pz} against ${v.Pz}`);
    assert.ok(Math.abs(p - Math.hypot(v.Px, v.Py, v.Pz)) < 0.06, `${tracker} |p| ${p}`);
  }
  assert.match(await text(page, '#summary'), /in GeV, as the file labels them/);
  assert.equal(rows.filter((r) => r[0] === 'TOFPoints').length, 3, 'not one TOF row per station');
});

test('a made-up detector of three stations gets three close-ups, named as its file names them', async () => {
  await jump(page, '9999 1 0');
  await shown(page, 'DROVEvent_9999_1_0.heprep');
  await settle(300);
  const titles = await page.$$eval('#axes .panel-title', (t) => t.map((e) => e.textContent));
  assert.deepEqual(titles.filter((t) => t.includes('· beam')), ['StationA · beam (x–y)', 'StationB · beam (x–y)', 'StationC · beam (x–y)']);
  await jump(page, '1862 1 0');
  await shown(page, 'DROVEvent_1862_1_0.heprep');
  await settle(300);
});

// The highlight's pixels per panel of the shift layout.
async function highlightedPanels() {
  const pixels = await window();
  const rects = await page.$$eval('#axes .panel', (gs) => gs.map((g) => {
    const r = g.querySelector('rect').getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  }));
  return rects.map((r) => {
    let n = 0;
    for (let y = Math.round(r.y); y < r.y + r.height; y++) {
      for (let x = Math.round(r.x); x < r.x + r.width; x++) {
        const i = (y * pixels.width + x) * 4;
        if (HIGHLIGHT(pixels.rgba[i], pixels.rgba[i + 1], pixels.rgba[i + 2])) n++;
      }
    }
    return { ...r, n };
  });
}

test('the page is honest and the panels are linked: one row per point', async () => {
  const rowOf = async (type) => (await page.evaluateHandle((t) => [...document.querySelectorAll("#summary tr.object")].find((tr) => tr.firstChild.textContent === t), type)).asElement();
  const cases = [
    ['hovering a summary row highlights its object in every panel it is in', async () => {
      const row = await rowOf('TKUHelicalTrackTest');
      await row.hover();
      await settle(400);
      const lit = (await highlightedPanels()).filter((p) => p.n > 10);
      assert.ok(lit.length >= 3, `highlighted in ${lit.length} panels`);
      await page.mouse.move(5, 890);
      await settle(300);
    }],
    ['a click on a row selects its object: highlighted, its attributes shown', async () => {
      await (await rowOf('TKUTrackPoint')).click();
      await settle(400);
      assert.match(await text(page, '#attributes'), /TKUTrackPoint[\s\S]*Px/);
      assert.ok((await highlightedPanels()).filter((p) => p.n > 10).length >= 3, 'not highlighted in the overview and both close-ups');
    }],
    ['"Zoom to this" frames the whole track, not a box around one point', async () => {
      await (await rowOf('TKUHelicalTrackTest')).click();
      await page.click('#zoom-selected');
      await settle(500);
      const side = (await highlightedPanels())[2];
      const pixels = await window();
      let left = Infinity;
      let right = -Infinity;
      for (let y = Math.round(side.y); y < side.y + side.height; y++) {
        for (let x = Math.round(side.x); x < side.x + side.width; x++) {
          const i = (y * pixels.width + x) * 4;
          if (HIGHLIGHT(pixels.rgba[i], pixels.rgba[i + 1], pixels.rgba[i + 2])) [left, right] = [Math.min(left, x), Math.max(right, x)];
        }
      }
      assert.ok(right - left > 0.6 * side.width && left >= side.x && right < side.x + side.width, `the track spans ${left}–${right} of ${side.x}–${side.x + side.width}`);
      await page.keyboard.press('o');
      await settle(400);
    }],
    ['the hover label near the right edge is flipped inside the view', async () => {
      const panel = await page.$eval('#axes .panel rect', (r) => r.getBoundingClientRect().toJSON());
      const view = await page.$eval('#eventDisplay', (e) => e.getBoundingClientRect().toJSON());
      // TOF2's hit, at the downstream end of the overview.
      const canvas = await window();
      let at = null;
      for (let x = Math.round(panel.right) - 2; x > panel.right - 60 && !at; x--) {
        for (let y = Math.round(panel.top); y < panel.bottom; y++) {
          const i = (y * canvas.width + x) * 4;
          if (canvas.rgba[i] < 90 && canvas.rgba[i + 1] > 200 && canvas.rgba[i + 2] > 200) { at = { x, y }; break; }
        }
      }
      assert.ok(at, 'no TOF2 hit at the end of the overview');
      await page.mouse.move(at.x - 20, at.y);
      await page.mouse.move(at.x, at.y, { steps: 3 });
      await settle(400);
      const label = await page.$eval('#hover-label', (e) => (e.hidden ? null : e.getBoundingClientRect().toJSON()));
      assert.ok(label, 'no hover label over the TOF2 hit');
      assert.ok(label.right <= view.right && label.left >= view.left, `the label runs from ${label.left} to ${label.right}, the view ends at ${view.right}`);
    }],
    ['an active cut is said on the page, counting the event\'s objects only', async () => {
      await page.select('#cut-type', 'TrackPoints');
      await page.select('#cut-attribute', 'Pz');
      await page.$eval('#cut-min', (e) => (e.value = '100000'));
      await page.$eval('#cut-max', (e) => (e.value = '100001'));
      await page.click('#cut-apply');
      await settle(400);
      // 3 TOF hits, 10 track points, 10 space points, 4 tracks: 27; the 55 solids are not counted.
      assert.match(await text(page, '#cut-badge'), /TrackPoints Pz .* 17 of 27 event objects shown/);
      assert.match(await text(page, '#cut-status'), /^17 of 27 objects pass the cuts$/);
      await page.click('#cut-list button');
      await settle(400);
      assert.equal(await page.$eval('#cut-badge', (e) => e.hidden), true, 'the cut badge stayed without a cut');
    }],
    ['the saved picture carries the scales', async () => {
      const downloads = scratch('shift-downloads');
      const cdp = await page.createCDPSession();
      await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
      await page.keyboard.press('s');
      const file = join(downloads, 'DROVEvent_1862_1_0.png');
      for (let i = 0; i < 300 && !existsSync(file); i++) await settle(100);
      await settle(200);
      const picture = decodePng(readFileSync(file));
      remove(downloads);
      // The labels of the upstream tracker's beam panel, left edge, where the canvas is background.
      const canvas = await page.$eval('#three-canvas', (e) => e.getBoundingClientRect().toJSON());
      const labels = await page.$$eval('#axes .panel:nth-of-type(2) .tick-label:not([text-anchor])', (t) => t.map((e) => e.getBoundingClientRect().toJSON()));
      assert.ok(labels.length >= 3, 'too few labels on the beam panel');
      const ratio = picture.width / canvas.width;
      const lit = labels.filter((r) => {
        const area = crop(picture, { x: (r.x - canvas.x) * ratio, y: (r.y - canvas.y) * ratio, width: r.width * ratio, height: r.height * ratio });
        let bright = 0;
        for (let i = 0; i < area.rgba.length; i += 4) if (area.rgba[i] > 170 && area.rgba[i + 1] > 170 && area.rgba[i + 2] > 170) bright++;
        return bright > 5;
      });
      assert.equal(lit.length, labels.length, `${labels.length - lit.length} of ${labels.length} tick labels missing from the picture`);
    }],
    ['a loading mark while the picture is not yet the event the header names', async () => {
      // The next event's bytes held back until the page has been looked at.
      let release;
      const held = new Promise((r) => (release = r));
      await page.setRequestInterception(true);
      const hold = async (request) => {
        if (request.url().includes('DROVEvent_1862_1_2')) await held;
        request.continue();
      };
      page.on('request', hold);
      try {
        await page.keyboard.press('ArrowRight');
        await shown(page, 'DROVEvent_1862_1_1.heprep');
        await page.keyboard.press('ArrowRight');
        await page.waitForFunction(() => document.getElementById('current-event').textContent.endsWith('Event 2'), { timeout: 20000 });
        assert.equal(await page.$eval('#loading', (e) => e.hidden), false, 'no loading mark while the picture is the previous event');
        assert.equal(await page.evaluate(() => document.body.dataset.shown), 'DROVEvent_1862_1_1.heprep');
        release();
        await shown(page, 'DROVEvent_1862_1_2.heprep');
        assert.equal(await page.$eval('#loading', (e) => e.hidden), true, 'the loading mark stayed');
      } finally {
        release();
        page.off('request', hold);
        await page.setRequestInterception(false);
      }
      await jump(page, '1862 1 0');
      await shown(page, 'DROVEvent_1862_1_0.heprep');
      await settle(300);
    }],
    ['a copied address shows a colleague the same picture: event, view, hidden types, cuts', async () => {
      await jump(page, '1862 2 1');
      await shown(page, 'DROVEvent_1862_2_1.heprep');
      await page.click('[data-view="beam"]');
      await setBoxes(['SpacePoints'], false);
      await page.select('#cut-type', 'TrackPoints');
      await page.select('#cut-attribute', 'Pz');
      await page.$eval('#cut-min', (e) => (e.value = '0'));
      await page.$eval('#cut-max', (e) => (e.value = '1000'));
      await page.click('#cut-apply');
      await settle(500);
      const link = page.url();
      const mine = await display();
      const colleague = await chromium.browser.newPage();
      try {
        await colleague.setViewport({ width: 1400, height: 900 });
        await colleague.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
        await colleague.goto(link);
        await shown(colleague, 'DROVEvent_1862_2_1.heprep');
        await settle(800);
        assert.equal(await colleague.$eval(box('SpacePoints'), (b) => b.checked), false, 'the hidden type is shown');
        assert.match(await text(colleague, '#cut-list'), /TrackPoints Pz/);
        const theirs = crop(decodePng(await colleague.screenshot()), await colleague.$eval('#eventDisplay', (e) => e.getBoundingClientRect().toJSON()));
        assert.ok(changedCells(mine, theirs, CELL) < 5, `the colleague's picture differs in ${changedCells(mine, theirs, CELL)} cells`);
      } finally {
        await colleague.close();
      }
      await page.click('#cut-list button');
      await setBoxes(['SpacePoints'], true);
      await page.keyboard.press('o');
      await jump(page, '1862 1 0');
      await shown(page, 'DROVEvent_1862_1_0.heprep');
      await settle(300);
    }],
    ['the panels saved as a vector picture: every panel, its markers and lines, its scales', async () => {
      const downloads = scratch('shift-svg');
      const cdp = await page.createCDPSession();
      await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
      await page.keyboard.press('v');
      const file = join(downloads, 'DROVEvent_1862_1_0.svg');
      for (let i = 0; i < 300 && !existsSync(file); i++) await settle(100);
      await settle(200);
      const svg = readFileSync(file, 'utf8');
      if (!process.env.EV_KEEP) remove(downloads);
      assert.equal((svg.match(/clip-path="url\(#panel-\d+\)"/g) ?? []).length, 5, 'not five panels');
      // 10 track points in the overview, and 5 in each of the four close-ups.
      const yellowMarkers = (svg.match(/<circle[^>]*stroke="#ffff00"/g) ?? []).length;
      assert.ok(yellowMarkers >= 30, `${yellowMarkers} track point markers`);
      assert.ok((svg.match(/<line[^>]*stroke="#ff0000"/g) ?? []).length > 100, 'too few track segments');
      for (const words of ['z / mm', 'x / mm', 'Tracker0 · beam (x–y)']) assert.ok(svg.includes(words), `"${words}" not in the picture`);
    }],
    ['the toolbar fits one row at 1400 pixels', async () => {
      const tops = await page.$$eval('#toolbar button, #toolbar input', (els) => els.map((e) => Math.round(e.getBoundingClientRect().top)));
      assert.ok(Math.max(...tops) - Math.min(...tops) < 10, `toolbar rows at ${[...new Set(tops)]}`);
      const bar = await page.$eval('#toolbar', (e) => ({ scroll: e.scrollWidth, client: e.clientWidth }));
      assert.ok(bar.scroll <= bar.client, 'the toolbar runs past the window');
    }],
    ['a type hidden stays hidden in the next event', async () => {
      await setBoxes(['TrackPoints'], false);
      await page.keyboard.press('ArrowRight');
      await shown(page, 'DROVEvent_1862_1_1.heprep');
      await settle(400);
      assert.equal(await page.$eval(box('TrackPoints'), (b) => b.checked), false);
      const yellow = (await window()).rgba.reduce((n, v, i, a) => (i % 4 === 0 && a[i] > 200 && a[i + 1] > 200 && a[i + 2] < 90 ? n + 1 : n), 0);
      assert.ok(yellow < 10, `${yellow} track point pixels drawn in the next event`);
      await setBoxes(['TrackPoints'], true);
      await page.keyboard.press('ArrowLeft');
      await shown(page, 'DROVEvent_1862_1_0.heprep');
      await settle(300);
    }],
    ['the wheel turned away zooms a panel in, toward the cursor; turned back, out', async () => {
      const zRange = async () => {
        // The labels along the bottom: z, in the upstream tracker's side panel.
        const values = await page.$$eval('#axes .panel:nth-of-type(3) .tick-label[text-anchor="middle"]', (t) => t.map((e) => Number(e.textContent)));
        assert.ok(values.length >= 2, 'fewer than two z labels');
        return Math.max(...values) - Math.min(...values);
      };
      const rect = await page.$eval('#axes .panel:nth-of-type(3) rect', (r) => r.getBoundingClientRect().toJSON());
      const before = await zRange();
      await page.mouse.move(rect.x + rect.width / 2, rect.y + rect.height / 2);
      for (let i = 0; i < 3; i++) await page.mouse.wheel({ deltaY: -200 });
      await settle(400);
      const zoomedIn = await zRange();
      for (let i = 0; i < 6; i++) await page.mouse.wheel({ deltaY: 200 });
      await settle(400);
      const zoomedOut = await zRange();
      assert.ok(zoomedIn < before, `zooming in: the ticks span ${before} mm, then ${zoomedIn} mm`);
      assert.ok(zoomedOut > before, `zooming out: the ticks span ${before} mm, then ${zoomedOut} mm`);
      await page.keyboard.press('f');
      await settle(300);
    }],
  ];
  for (const [what, check] of cases) await test(what, check);
});

test('no errors in the console', () => {
  assert.deepEqual(chromium.errors, []);
});
