// The shift layout's figures in headless Chromium at 1400x900 on the demo's
// first event, before any click: how many cells of 16x16 pixels of the
// display change when the tracks, or the track points, are hidden through
// their own boxes (HepRep and Phoenix forms); and, for an event of about
// 50 MB, the time until it is drawn and the page's longest stall meanwhile
// (its parse runs in a worker), with a drag's answer while it loads.
//
//   EV_BUILD_DIR=build-release node viewer/bench/shift-bench.mjs

import { execFileSync } from 'node:child_process';
import { readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { openBrowser, settle, shown } from '../test/support/chromium.js';
import { serve } from '../test/support/ev-view.js';
import { remove, scratch } from '../test/support/folders.js';
import { jump } from '../test/support/page-actions.js';
import { bundledGeometry, evExport, sampleSpills } from '../test/support/paths.js';
import { changedCells, crop, decodePng } from '../test/support/png.js';

const FORMS = [
  ['HepRep', '1862 1 0', 'DROVEvent_1862_1_0.heprep', ['StraightTrack'], ['TrackPoints']],
  ['Phoenix', 'json#run 1862 spill 1 event 0', 'DROVEvents_1862.json#run 1862 spill 1 event 0', ['Phoenix/Tracks'], ['Phoenix/Vertices/TKUTrackPoints', 'Phoenix/Vertices/TKDTrackPoints']],
];

// The display's part of the window (the boxes clicked scroll the side panel).
const display = async (page) => crop(decodePng(await page.screenshot()), await page.$eval('#eventDisplay', (e) => e.getBoundingClientRect().toJSON()));

async function hiddenCells(page, paths) {
  const all = await display(page);
  for (const p of paths) await page.click(`#type-tree input[data-path="${p}"]`);
  await settle(500);
  const cells = changedCells(all, await display(page));
  for (const p of paths) await page.click(`#type-tree input[data-path="${p}"]`);
  await settle(500);
  return cells;
}

// The bundled geometry and space points enough for about `megabytes` MB.
function largeEvent(file, megabytes) {
  const geometry = readFileSync(bundledGeometry, 'utf8').replace(/<\/heprep:heprep>\s*$/, '');
  const lines = ['<heprep:type version="null" name="SpacePoints"><heprep:instance><heprep:attvalue name="DrawAs" value="Point"/>'];
  let size = geometry.length;
  for (let i = 0; size < megabytes * 1e6; i++) {
    const line = `<heprep:type version="null" name="TKUSpacePoint"><heprep:instance><heprep:attvalue name="alpha P0" value="${i % 200}"/><heprep:primitive><heprep:point x="${(i % 300) - 150}" y="${((i * 7) % 300) - 150}" z="${13908 + (i % 1200)}"/></heprep:primitive></heprep:instance></heprep:type>`;
    lines.push(line);
    size += line.length + 1;
  }
  lines.push('</heprep:instance></heprep:type></heprep:heprep>');
  writeFileSync(file, `${geometry}${lines.join('\n')}\n`);
}

const folder = scratch('shift-bench');
const large = scratch('shift-bench-large');
try {
  const work = scratch('shift-bench-work');
  execFileSync(evExport, ['--quiet', '--format', 'heprep,phoenix', '--dest', folder, sampleSpills], { cwd: work, stdio: ['ignore', 'ignore', 'inherit'] });
  remove(work);
  const server = await serve([folder]);
  const chromium = await openBrowser({ width: 1400, height: 900 });
  try {
    const { page } = chromium;
    await page.goto(server.url);
    await shown(page, 'DROVEvent_1862_1_0.heprep');
    console.log('== the shift layout at 1400x900, the demo\'s first event, before any click');
    for (const [form, query, id, tracks, points] of FORMS) {
      await jump(page, query);
      await shown(page, id);
      await settle(800);
      const t = await hiddenCells(page, tracks);
      const p = await hiddenCells(page, points);
      console.log(`${form}: hiding the tracks changes ${t} cells of 16x16 (target 70: ${t >= 70 ? 'met' : 'MISSED'}), the track points ${p} (target 15: ${p >= 15 ? 'met' : 'MISSED'})`);
    }
  } finally {
    await chromium.close();
    await server.stop();
  }

  const file = join(large, 'DROVEvent_1_1_0.heprep');
  largeEvent(file, 50);
  const bigServer = await serve([large]);
  const big = await openBrowser({ width: 1400, height: 900 });
  try {
    const { page } = big;
    await page.evaluateOnNewDocument(() => {
      window.evStalls = [];
      new PerformanceObserver((list) => list.getEntries().forEach((e) => window.evStalls.push(e.duration))).observe({ type: 'longtask', buffered: true });
    });
    const start = performance.now();
    await page.goto(bigServer.url);
    // A drag on the list while the event loads: how long until the page answers a frame.
    await page.waitForSelector('#event-list .row');
    const answer = await page.evaluate(() => new Promise((resolve) => {
      const t0 = performance.now();
      requestAnimationFrame(() => resolve(performance.now() - t0));
    }));
    await shown(page, null, 120000);
    const drawn = performance.now() - start;
    const stall = await page.evaluate(() => Math.max(0, ...window.evStalls));
    console.log(`an event of ${(statSync(file).size / 1e6).toFixed(0)} MB: drawn after ${Math.round(drawn)} ms, the page's longest stall ${Math.round(stall)} ms, a frame ${Math.round(answer)} ms after it was asked for while the event loaded`);
  } finally {
    await big.close();
    await bigServer.stop();
  }
} finally {
  remove(folder);
  remove(large);
}
