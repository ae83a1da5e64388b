// The page's requests to the server, as the browser sends them: beyond
// loopback the token goes with every request and nowhere else (no cookie,
// which the browser would send to every port of the host), and an archive's
// or a Phoenix file's events are read by range only from the state of the
// file the page indexed.

import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { openBrowser, shown } from '../support/chromium.js';
import { serve } from '../support/ev-view.js';
import { exportSample, remove, scratch, zipFiles } from '../support/folders.js';
import { fixtures } from '../support/paths.js';
import { jump } from '../support/page-actions.js';

const folder = scratch('server-requests');
const sample = scratch('server-requests-sample');
let chromium;
let entry; // an event of the archive

before(async () => {
  const names = exportSample(sample);
  zipFiles(join(folder, 'DROVEvents_1862.heprep.zip'), names.slice(0, 3).map((n) => join(sample, n)));
  entry = names[1];
  // A Phoenix file of one event a line, as ev-export writes it.
  const events = Object.entries(JSON.parse(readFileSync(join(fixtures, 'DROVEvents_1862.json'), 'utf8')));
  const lines = events.map(([key, value], i) => `${i ? ',' : ''}${JSON.stringify(key)}:${JSON.stringify(value)}`);
  writeFileSync(join(folder, 'DROVEvents_1863.json'), `{\n${lines.join('\n')}\n}\n`);
  chromium = await openBrowser();
});

after(async () => {
  await chromium?.close();
  remove(folder);
  remove(sample);
});

const liveState = (page) => page.$eval('#live-state', (e) => e.dataset.state);

test('beyond loopback: the token taken from the address into the tab, sent with each request, and never to another port of the host', async () => {
  const server = await serve(['--host', '0.0.0.0', folder]);
  // Another service of the same host, on another port: what the browser sends it.
  const seen = [];
  const other = createServer((req, res) => {
    seen.push(JSON.stringify(req.headers));
    res.end('another service');
  });
  await new Promise((resolve) => other.listen(0, '127.0.0.1', resolve));
  const { page, browser } = chromium;
  const base = `http://127.0.0.1:${new URL(server.url).port}/`;
  let fresh;
  try {
    await page.goto(`${base}?token=${server.token}`);
    assert.equal((await shown(page)).state, 'ok');
    assert.equal(await page.evaluate(() => location.origin + location.pathname + location.search), base);
    assert.ok(!(await page.evaluate(() => location.href)).includes(server.token), 'the token left in the address bar');
    assert.equal(await page.evaluate(() => document.cookie), '');
    assert.deepEqual((await page.cookies()).map((c) => c.name), []);
    await page.keyboard.press('ArrowRight');
    assert.equal(await liveState(page), 'live');

    // The same tab, opened again at the bare address: its own copy of the token.
    await page.goto(base);
    assert.equal((await shown(page)).state, 'ok');

    await page.goto(`http://127.0.0.1:${other.address().port}/`);
    await page.goto(`http://localhost:${other.address().port}/`);
    assert.ok(seen.length >= 2);
    for (const headers of seen) assert.ok(!headers.includes(server.token), `another port received the token: ${headers}`);

    // Another tab has no token: the page loads, the folder does not.
    fresh = await browser.newPage();
    await fresh.goto(base);
    await fresh.waitForFunction(() => document.getElementById('live-state').dataset.state === 'refused', { timeout: 20000, polling: 50 });
    assert.equal(await fresh.evaluate(() => document.body.dataset.shown), undefined);
  } finally {
    await fresh?.close();
    other.close();
    await server.stop();
  }
});

test('every range the page reads of an archive or a Phoenix file names, in If-Match, the state the file was indexed in', async () => {
  const server = await serve([folder]);
  const { page } = chromium;
  const ranges = [];
  const record = (request) => {
    const headers = request.headers();
    if (headers.range) ranges.push({ file: decodeURIComponent(new URL(request.url()).pathname.replace(/^\/files\//, '')), ifMatch: headers['if-match'] });
  };
  page.on('request', record);
  try {
    await page.goto(server.url);
    await shown(page);
    for (const [query, id] of [
      ['run 1862 spill 3 event 1', 'DROVEvents_1863.json#run 1862 spill 3 event 1'],
      [`DROVEvents_1862.heprep.zip#${entry}`, `DROVEvents_1862.heprep.zip#${entry}`],
    ]) {
      await jump(page, query);
      assert.equal((await shown(page, id)).state, 'ok', id);
    }
    const tags = {};
    for (const name of ['DROVEvents_1862.heprep.zip', 'DROVEvents_1863.json']) tags[name] = (await (await fetch(`${server.url}api/index/${encodeURIComponent(name)}`)).json()).tag;
    assert.deepEqual([...new Set(ranges.map((r) => r.file))].sort(), Object.keys(tags).sort());
    for (const { file, ifMatch } of ranges) assert.equal(ifMatch, tags[file], `a range of ${file}`);
  } finally {
    page.off('request', record);
    await server.stop();
  }
});

test('a folder with no event files yet: the page says so, and shows the first that arrives', async () => {
  const empty = scratch('server-requests-empty');
  const server = await serve([empty]);
  const { page } = chromium;
  try {
    await page.goto(server.url);
    await page.waitForFunction(() => !document.getElementById('message').hidden, { timeout: 20000, polling: 50 });
    assert.match(await page.$eval('#message', (e) => e.textContent), /No event files in this folder yet \(\.heprep, .*Phoenix \.json\)/);
    writeFileSync(join(empty, 'DROVEvent_1862_1_0.heprep'), readFileSync(join(sample, 'DROVEvent_1862_1_0.heprep')));
    assert.equal((await shown(page, 'DROVEvent_1862_1_0.heprep', 30000)).state, 'ok');
  } finally {
    await server.stop();
    remove(empty);
  }
});
