// ev-view in headless Chromium with software WebGL: time to the first event
// drawn, time to the next event, for the demo folder and for one of 10,000
// events; the listing's cost per file; the longest stall of the page; and
// the frame rate while an event with 20 helical tracks rotates.
//
//   EV_BUILD_DIR=build-release node viewer/bench/viewer-bench.mjs [--runs 3]

import { linkSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { openBrowser, settle, shown } from '../test/support/chromium.js';
import { serve } from '../test/support/ev-view.js';
import { exportSample, remove, scratch } from '../test/support/folders.js';
import { bundledGeometry } from '../test/support/paths.js';
import { NEXT_STEPS, nextEvents } from './next-events.mjs';

const { values } = parseArgs({ options: { runs: { type: 'string', default: '3' } } });
const RUNS = Number(values.runs);

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x) => `${Math.round(x)} ms`;

// Long tasks (main-thread stalls) are recorded from the page's first moment.
const recordStalls = () => {
  window.evStalls = [];
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) window.evStalls.push(e.duration);
  }).observe({ type: 'longtask', buffered: true });
};
const longestStall = (page) => page.evaluate(() => Math.max(0, ...window.evStalls));

// A folder of `count` events: the demo files hard-linked under new names.
function manyEvents(demo, names, count) {
  const folder = scratch(`bench-${count}`);
  for (let i = 0; i < count; i++) {
    const spill = Math.floor(i / 5) + 1;
    linkSync(join(demo, names[i % names.length]), join(folder, `DROVEvent_1862_${spill}_${i % 5}.heprep`));
  }
  return folder;
}

// The bundled geometry and 20 helices of 300 samples each, as the exporter
// draws its helical tracks.
function helicesEvent(folder) {
  const geometry = readFileSync(bundledGeometry, 'utf8').replace(/<\/heprep:heprep>\s*$/, '');
  const lines = ['  <heprep:type version="null" name="StraightTrack">', '    <heprep:instance>',
    '      <heprep:attvalue showLabel="NONE" name="DrawAs" value="Line"/>', '      <heprep:attvalue showLabel="NONE" name="LineColor" value="255,0,0"/>'];
  for (let t = 0; t < 20; t++) {
    const r = 20 + 3 * t;
    const phase = (t * Math.PI) / 10;
    lines.push(`      <heprep:type version="null" name="Helix${t}">`, '        <heprep:instance>', '          <heprep:primitive>');
    for (let k = 1; k <= 300; k++) {
      const z = 13908 + k * 4;
      const phi = phase + k * 0.02;
      lines.push(`            <heprep:point x="${(r * Math.cos(phi)).toFixed(3)}" y="${(r * Math.sin(phi)).toFixed(3)}" z="${z}"/>`);
    }
    lines.push('          </heprep:primitive>', '        </heprep:instance>', '      </heprep:type>');
  }
  lines.push('    </heprep:instance>', '  </heprep:type>', '</heprep:heprep>', '');
  writeFileSync(join(folder, 'DROVEvent_1_1_0.heprep'), geometry + lines.join('\n'));
}

// Opens the page on the folder; returns the times to the first event drawn
// and to the full list, and the browser with the page still open.
async function firstEvent(url, count) {
  const chromium = await openBrowser();
  const { page } = chromium;
  await page.evaluateOnNewDocument(recordStalls);
  const start = performance.now();
  await page.goto(url);
  await shown(page, null, 60000);
  const drawn = performance.now() - start;
  await page.waitForFunction((n) => document.getElementById('event-count').textContent === `${n} events`, { timeout: 60000 }, count);
  const listed = performance.now() - start;
  return { chromium, page, drawn, listed };
}

// The server's listing of the folder, fetched whole (median of 5), in ms.
async function listingTime(url) {
  const times = [];
  for (let i = 0; i < 5; i++) {
    const start = performance.now();
    await (await fetch(`${url}api/files`)).json();
    times.push(performance.now() - start);
  }
  return median(times);
}

async function folderFigures(label, folder, count) {
  const server = await serve([folder]);
  const listing = await listingTime(server.url);
  const firsts = [];
  const lists = [];
  let nexts = [];
  let stall = 0;
  try {
    for (let run = 0; run < RUNS; run++) {
      const { chromium, page, drawn, listed } = await firstEvent(server.url, count);
      firsts.push(drawn);
      lists.push(listed);
      if (run === 0) {
        nexts = await nextEvents(page);
        // Through the list and back, as a person scrolls it.
        await page.$eval('#event-list', async (list) => {
          for (let y = 0; y < list.scrollHeight; y += list.scrollHeight / 50) {
            list.scrollTop = y;
            await new Promise(requestAnimationFrame);
          }
        });
        await page.keyboard.press('End');
        await shown(page, null, 30000);
        await settle(300);
        stall = await longestStall(page);
      }
      await chromium.close();
    }
  } finally {
    await server.stop();
  }
  console.log(`${label} (${count} events): first event drawn ${ms(median(firsts))} (min ${ms(Math.min(...firsts))}, max ${ms(Math.max(...firsts))}), ` +
    `list complete ${ms(median(lists))} (server listing ${listing.toFixed(1)} ms), next event ${ms(median(nexts))} median / ${ms(Math.max(...nexts))} max over ${NEXT_STEPS}, longest stall ${ms(stall)}`);
  return { first: median(firsts), list: median(lists), listing, next: median(nexts), nextMax: Math.max(...nexts), stall };
}

async function rotation(folder) {
  helicesEvent(folder);
  const server = await serve([folder]);
  const chromium = await openBrowser();
  try {
    const { page } = chromium;
    await page.goto(server.url);
    await shown(page);
    await page.click('[data-view="side"]');
    await settle(800);
    // Phoenix's own turntable (Shift+R) turns the camera every frame.
    await page.keyboard.down('Shift');
    await page.keyboard.press('KeyR');
    await page.keyboard.up('Shift');
    const fps = await page.evaluate(
      () =>
        new Promise((resolve) => {
          let frames = 0;
          const start = performance.now();
          const tick = (now) => {
            frames++;
            if (now - start < 5000) requestAnimationFrame(tick);
            else resolve((frames * 1000) / (now - start));
          };
          requestAnimationFrame(tick);
        }),
    );
    console.log(`rotating an event with 20 helical tracks (6000 points) and the detector: ${fps.toFixed(1)} frames per second`);
    return fps;
  } finally {
    await chromium.close();
    await server.stop();
  }
}

const demo = scratch('bench-demo');
const helices = scratch('bench-helices');
const folders = [demo, helices];
try {
  const names = exportSample(demo);
  console.log(`== ev-view in headless Chromium (software WebGL), ${RUNS} runs per first-event figure`);
  const small = await folderFigures('demo folder', demo, names.length);
  const thousand = manyEvents(demo, names, 1000);
  const tenThousand = manyEvents(demo, names, 10000);
  folders.push(thousand, tenThousand);
  const mid = await folderFigures('1,000-event folder', thousand, 1000);
  const big = await folderFigures('10,000-event folder', tenThousand, 10000);
  console.log(`server listing: ${((mid.listing / 1000) * 1000).toFixed(1)} µs per file at 1,000 files, ${((big.listing / 10000) * 1000).toFixed(1)} µs per file at 10,000`);
  const fps = await rotation(helices);
  const verdict = (ok) => (ok ? 'met' : 'MISSED');
  console.log(`targets: first event < 3 s: ${verdict(Math.max(small.first, big.first) < 3000)}; next event < 300 ms: ${verdict(Math.max(small.next, big.next) < 300)}; ` +
    `no stall over 1 s with 10,000 events: ${verdict(big.stall < 1000)}; listing cost per file not growing: ${verdict(big.listing / 10000 <= (mid.listing / 1000) * 1.2)}; frame rate ${fps.toFixed(1)}/s`);
} finally {
  for (const f of folders) remove(f);
}
