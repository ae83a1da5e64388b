// The same 10,000 events three ways, measured side by side in one run, in
// headless Chromium: as plain files, as the run's one .heprep.zip, and as
// its one Phoenix file (made by ev-export --format). For each: the time to
// the first event drawn, the page's JS heap and the tab's resident memory
// then (the renderer process, so data held outside the heap counts), and
// the time to the next event. Prints the figures and the ratios against the
// plain files.
//
//   EV_BUILD_DIR=build-release node viewer/bench/forms-bench.mjs [--runs 3]

import { execFileSync } from 'node:child_process';
import { linkSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { openBrowser, shown } from '../test/support/chromium.js';
import { serve } from '../test/support/ev-view.js';
import { remove, scratch } from '../test/support/folders.js';
import { evExport, sourceDir } from '../test/support/paths.js';
import { NEXT_STEPS, nextEvents } from './next-events.mjs';

const { values } = parseArgs({ options: { runs: { type: 'string', default: '3' } } });
const RUNS = Number(values.runs);
const SPILLS = 100;
const EVENTS_PER_SPILL = 100;
const EVENTS = SPILLS * EVENTS_PER_SPILL;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const MiB = (bytes) => `${(bytes / 1048576).toFixed(0)} MiB`;

// The renderer processes of the browser (Chromium's own children), by
// their command lines; the tab's is the one holding the most.
function rendererResident(browserPid) {
  let most = 0;
  for (const pid of readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const cmdline = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      if (!cmdline.includes('--type=renderer')) continue;
      const status = readFileSync(`/proc/${pid}/status`, 'utf8');
      const parent = Number(/PPid:\s+(\d+)/.exec(status)[1]);
      const grandparent = Number(/PPid:\s+(\d+)/.exec(readFileSync(`/proc/${parent}/status`, 'utf8'))[1]);
      if (parent !== browserPid && grandparent !== browserPid) continue;
      most = Math.max(most, Number(/VmRSS:\s+(\d+)/.exec(status)[1]) * 1024);
    } catch {
      // A process that ended while it was looked at.
    }
  }
  return most;
}

async function measure(url) {
  const chromium = await openBrowser();
  const { browser, page } = chromium;
  try {
    const start = performance.now();
    await page.goto(url);
    await shown(page, null, 120000);
    const first = performance.now() - start;
    const client = await page.createCDPSession();
    await client.send('Performance.enable');
    const { metrics } = await client.send('Performance.getMetrics');
    const heap = metrics.find((m) => m.name === 'JSHeapUsedSize').value;
    const resident = rendererResident(browser.process().pid);
    return { chromium, page, first, heap, resident };
  } catch (e) {
    await chromium.close();
    throw e;
  }
}

// The runs of the three folders alternate, so a change in the machine's load
// falls on all three alike.
async function measureAll(folders) {
  const servers = await Promise.all(folders.map((f) => serve([f.folder])));
  const figures = folders.map(() => ({ first: [], heap: [], resident: [], next: [] }));
  try {
    for (let run = 0; run < RUNS; run++) {
      for (let i = 0; i < folders.length; i++) {
        const { chromium, page, first, heap, resident } = await measure(servers[i].url);
        try {
          Object.entries({ first, heap, resident }).forEach(([k, v]) => figures[i][k].push(v));
          if (run === 0) figures[i].next = await nextEvents(page);
        } finally {
          await chromium.close();
        }
      }
    }
  } finally {
    await Promise.all(servers.map((s) => s.stop()));
  }
  return figures.map((f) => ({ first: median(f.first), heap: median(f.heap), resident: median(f.resident), next: median(f.next), nextMax: Math.max(...f.next) }));
}

const work = scratch('forms-bench-work');
const exported = scratch('forms-bench-export');
const folders = [
  { label: 'plain files', folder: scratch('forms-bench-plain') },
  { label: 'one .heprep.zip', folder: scratch('forms-bench-zip') },
  { label: 'one Phoenix file', folder: scratch('forms-bench-phoenix') },
];
try {
  const spills = join(work, 'spills.jsonl');
  execFileSync('python3', [join(sourceDir, 'tools', 'sample-generator', 'generate_sample.py'), '--spills', String(SPILLS), '--events', String(EVENTS_PER_SPILL), '-o', spills]);
  execFileSync(evExport, ['--quiet', '--jobs', '4', '--format', 'heprep,heprep.zip,phoenix', '--dest', exported, spills], { cwd: work, stdio: ['ignore', 'ignore', 'inherit'] });
  for (const name of readdirSync(exported)) {
    const to = name.endsWith('.heprep') ? folders[0] : name.endsWith('.heprep.zip') ? folders[1] : name.endsWith('.json') ? folders[2] : null;
    if (to) linkSync(join(exported, name), join(to.folder, name));
  }
  console.log(`== ev-view: ${EVENTS} events as plain files, as one archive, as one Phoenix file; headless Chromium (software WebGL), median of ${RUNS} runs`);
  const [plain, ...others] = await measureAll(folders);
  const figures = [plain, ...others];
  figures.forEach((f, i) => {
    console.log(`${folders[i].label}: first event drawn ${Math.round(f.first)} ms, JS heap ${MiB(f.heap)}, tab resident ${MiB(f.resident)}, ` +
      `next event ${Math.round(f.next)} ms median / ${Math.round(f.nextMax)} ms max over ${NEXT_STEPS}`);
  });
  const verdict = (ok) => (ok ? 'met' : 'MISSED');
  others.forEach((f, i) => {
    const ratios = { first: f.first / plain.first, heap: f.heap / plain.heap, resident: f.resident / plain.resident };
    console.log(`${folders[i + 1].label} against plain files: first event ${ratios.first.toFixed(2)}x, JS heap ${ratios.heap.toFixed(2)}x, tab resident ${ratios.resident.toFixed(2)}x; ` +
      `targets: within 1.5x the time ${verdict(ratios.first <= 1.5)}, within 1.5x the memory ${verdict(ratios.heap <= 1.5 && ratios.resident <= 1.5)}, next event under 300 ms ${verdict(f.next < 300)}`);
  });
} finally {
  for (const f of [work, exported, ...folders.map((x) => x.folder)]) remove(f);
}
