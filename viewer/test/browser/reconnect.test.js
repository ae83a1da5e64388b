// The live list across a lost connection: the server stops, an archive is
// rewritten meanwhile, and the server starts again at the same address.

import assert from 'node:assert/strict';
import { copyFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { openBrowser, shown, text } from '../support/chromium.js';
import { serve } from '../support/ev-view.js';
import { exportSample, remove, scratch, zipFiles } from '../support/folders.js';
import { jump, rowNames } from '../support/page-actions.js';

const sample = scratch('reconnect-sample');
const folder = scratch('reconnect');
const archive = join(folder, 'DROVEvents_1862.heprep.zip');
const entries = (...names) => names.map((n) => join(sample, n));
let port;
let server;
let chromium;
let page;

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port: free } = probe.address();
      probe.close(() => resolve(free));
    });
  });
}

const pageShows = (fn, arg, timeout) => page.waitForFunction(fn, { timeout, polling: 50 }, arg);

before(async () => {
  exportSample(sample);
  copyFileSync(join(sample, 'DROVEvent_1862_1_0.heprep'), join(folder, 'DROVEvent_1862_1_0.heprep'));
  zipFiles(archive, entries('DROVEvent_1862_2_0.heprep', 'DROVEvent_1862_2_1.heprep'));
  port = String(await freePort());
  server = await serve(['--port', port, folder]);
  chromium = await openBrowser();
  page = chromium.page;
  await page.goto(server.url);
  await shown(page);
});

after(async () => {
  await chromium?.close();
  await server?.stop();
  remove(folder);
  remove(sample);
});

test('an archive rewritten while the page was cut off is opened again once it is back', async () => {
  await pageShows(() => document.getElementById('event-count').textContent === '3 events', null, 10000);
  await jump(page, '1862 2 1');
  assert.equal((await shown(page, 'DROVEvents_1862.heprep.zip#DROVEvent_1862_2_1.heprep')).state, 'ok');

  await server.stop();
  await pageShows(() => document.getElementById('live-state').dataset.state === 'reconnecting', null, 10000);
  zipFiles(archive, entries('DROVEvent_1862_2_0.heprep', 'DROVEvent_1862_2_1.heprep', 'DROVEvent_1862_2_2.heprep'));
  server = await serve(['--port', port, folder]);
  await pageShows(() => document.getElementById('live-state').dataset.state === 'live', null, 20000);

  // The archive's new entry, once the page has opened it again.
  await pageShows((want) => document.getElementById('event-count').textContent === want, '4 events', 10000).catch(() => {});
  assert.equal(await text(page, '#event-count'), '4 events');
  assert.deepEqual(await rowNames(page), [
    'DROVEvent_1862_1_0.heprep',
    'DROVEvents_1862.heprep.zip › DROVEvent_1862_2_0.heprep',
    'DROVEvents_1862.heprep.zip › DROVEvent_1862_2_1.heprep',
    'DROVEvents_1862.heprep.zip › DROVEvent_1862_2_2.heprep',
  ]);
  assert.equal((await shown(page, 'DROVEvents_1862.heprep.zip#DROVEvent_1862_2_1.heprep')).state, 'ok');
  // The lost connection itself is logged by the browser; nothing may fail in the page.
  assert.deepEqual(chromium.errors.filter((e) => e.startsWith('page:')), []);
});
