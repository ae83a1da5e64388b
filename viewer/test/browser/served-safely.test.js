// What a browser makes of ev-view's answers: an event file with scripts in
// it opened at its own address, a page elsewhere reaching the server through
// a name of its own (DNS rebinding), and the page itself under its policy,
// served and written by --static. Served beyond loopback, ev-view runs on a
// test host of the test's own, in a network namespace, and the browser
// reaches it there as it would across a network.

import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { openBrowser, settle, shown, text } from '../support/chromium.js';
import { run, serve } from '../support/ev-view.js';
import { exportSample, remove, scratch } from '../support/folders.js';
import { jump, rowNames } from '../support/page-actions.js';
import { testHost } from '../support/test-host.js';

const RAN = 'hostile script ran';
// Markup a HepRep file may carry that a browser runs when it shows the file
// as a document: an XHTML script element and an SVG onload handler.
const HOSTILE = {
  'DROVEvent_1862_90_0.heprep': `<?xml version="1.0" encoding="UTF-8"?>
<heprep:heprep xmlns:heprep="http://www.freehep.org/HepRep" xmlns:html="http://www.w3.org/1999/xhtml">
<html:script>console.log('${RAN}: xhtml on ' + location.origin)</html:script>
</heprep:heprep>
`,
  'DROVEvent_1862_91_0.heprep': `<?xml version="1.0" encoding="UTF-8"?>
<heprep:heprep xmlns:heprep="http://www.freehep.org/HepRep" xmlns:svg="http://www.w3.org/2000/svg">
<svg:svg onload="console.log('${RAN}: svg on ' + location.origin)"/>
</heprep:heprep>
`,
};
const REBIND = 'rebind.test';
const OUTSIDE = 'viewer.test';
const outside = testHost();

const folder = scratch('served-safely');
let chromium;
let messages;

before(async () => {
  exportSample(folder);
  for (const [name, text] of Object.entries(HOSTILE)) writeFileSync(join(folder, name), text);
  // A name another site controls, resolving to this machine; and the name
  // the test host goes by.
  const rules = [`MAP ${REBIND} 127.0.0.1`, ...(outside.skip ? [] : [`MAP ${OUTSIDE} ${outside.address}`])];
  chromium = await openBrowser({ args: [`--host-resolver-rules=${rules.join(', ')}`] });
  messages = [];
  chromium.page.on('console', (m) => messages.push(m.text()));
  // Opened event files are saved, not shown: refuse the saving.
  const cdp = await chromium.page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'deny' });
});

after(async () => {
  await chromium?.close();
  remove(folder);
  outside.remove?.();
});

// Opens an address as a person would, whatever the browser then does with
// it; returns the response's status, or null when the browser did not show
// a page for it (a download).
async function open(url) {
  try {
    const response = await chromium.page.goto(url, { waitUntil: 'load' });
    return response.status();
  } catch (e) {
    if (/ERR_ABORTED/.test(e.message)) return null;
    throw e;
  }
}

describe('an event file opened at its own address', () => {
  test('runs nothing of what it holds, where served the plain way it would', async () => {
    // The same files served as XML, as a plain file server does: the scripts
    // run, so the files are hostile enough to show the difference.
    const plain = createServer((req, res) => {
      const body = HOSTILE[req.url.slice(1)];
      res.writeHead(body ? 200 : 404, { 'Content-Type': 'application/xml' });
      res.end(body);
    });
    await new Promise((resolve) => plain.listen(0, '127.0.0.1', resolve));
    try {
      for (const name of Object.keys(HOSTILE)) await open(`http://127.0.0.1:${plain.address().port}/${name}`);
      await settle(300);
      assert.equal(messages.filter((m) => m.startsWith(RAN)).length, 2, messages.join('\n'));
    } finally {
      plain.close();
    }

    messages.length = 0;
    const server = await serve([folder]);
    try {
      const statuses = [];
      for (const name of Object.keys(HOSTILE)) statuses.push(await open(`${server.url}files/${name}`));
      // And through the viewer, where they are read as events.
      await chromium.page.goto(server.url);
      await shown(chromium.page);
      for (const name of Object.keys(HOSTILE)) {
        await jump(chromium.page, name);
        await shown(chromium.page, name);
      }
      await settle(300);
      assert.deepEqual(messages.filter((m) => m.startsWith(RAN)), []);
      // Saved, not shown: no page at all came of them.
      assert.deepEqual(statuses, [null, null]);
    } finally {
      await server.stop();
    }
  });
});

describe('a page elsewhere, through a name of its own', () => {
  // What such a page can read of the server: the page itself, and with the
  // page's origin, the listing and an event file.
  async function whatItReads(base) {
    const status = await open(base);
    const reads = await chromium.page.evaluate(async () => {
      const got = [];
      for (const path of ['/api/files', '/files/DROVEvent_1862_1_0.heprep']) {
        const res = await fetch(path);
        got.push([res.status, /heprep|DROVEvent/.test(await res.text())]);
      }
      return got;
    });
    return { status, body: await chromium.page.evaluate(() => document.body.innerText), reads };
  }

  test('gets nothing from a server on loopback', async () => {
    const server = await serve([folder]);
    try {
      const { status, body, reads } = await whatItReads(`http://${REBIND}:${new URL(server.url).port}/`);
      assert.deepEqual([status, body.trim(), reads], [403, 'unexpected Host', [[403, false], [403, false]]]);
    } finally {
      await server.stop();
    }
  });

  test('gets nothing from a server beyond loopback that it reaches on loopback, token or not', async () => {
    const server = await serve(['--host', '0.0.0.0', folder]);
    const port = new URL(server.url).port;
    try {
      for (const query of ['', `?token=${server.token}`]) {
        const { status, reads } = await whatItReads(`http://${REBIND}:${port}/${query}`);
        assert.deepEqual([status, reads], [403, [[403, false], [403, false]]], query);
      }
    } finally {
      await server.stop();
    }
  });

  test('gets nothing from a server beyond loopback that it reaches from the network without its token', { skip: outside.skip }, async () => {
    const server = await serve(['--host', '0.0.0.0', folder], undefined, { within: outside });
    try {
      // The page's own code loads, and holds nothing of the folder; the folder is refused.
      const { status, reads } = await whatItReads(`http://${OUTSIDE}:${new URL(server.url).port}/`);
      assert.deepEqual([status, reads], [200, [[403, false], [403, false]]]);
      await chromium.page.waitForFunction(() => document.getElementById('live-state').dataset.state === 'refused', { timeout: 20000, polling: 50 });
      assert.match(await text(chromium.page, '#live-state'), /open the address ev-view printed/);
    } finally {
      await server.stop();
    }
  });
});

describe('the page under its policy: it works, with no breach reported', () => {
  test('served beyond loopback, opened at the address printed, the token kept by the tab and no cookie set', { skip: outside.skip }, async () => {
    const server = await serve(['--host', '0.0.0.0', folder], undefined, { within: outside });
    try {
      chromium.errors.length = 0;
      const base = `http://${OUTSIDE}:${new URL(server.url).port}/`;
      await chromium.page.goto(`${base}?token=${server.token}`);
      assert.equal((await shown(chromium.page)).state, 'ok');
      await chromium.page.keyboard.press('ArrowRight');
      assert.equal((await shown(chromium.page, 'DROVEvent_1862_1_1.heprep')).state, 'ok');
      assert.equal(await chromium.page.evaluate(() => document.cookie), '');
      // Once taken, the tab's own copy of the token lets it back in.
      assert.equal(await open(base), 200);
      assert.equal((await shown(chromium.page)).state, 'ok');
      assert.deepEqual(chromium.errors, []);
    } finally {
      await server.stop();
    }
  });

  test('written by --static, with markup in a file name, opened from disk', async () => {
    const small = scratch('served-safely-static');
    try {
      const hostile = 'DROVEvent_1862_1_0 <!--<script>.heprep';
      mkdirSync(join(small, 'events'));
      copyFileSync(join(folder, 'DROVEvent_1862_1_0.heprep'), join(small, 'events', hostile));
      copyFileSync(join(folder, 'DROVEvent_1862_1_1.heprep'), join(small, 'events', 'DROVEvent_1862_1_1.heprep'));
      const page = join(small, 'events.html');
      const result = await run(['--static', join(small, 'events'), '-o', page]);
      assert.equal(result.status, 0, result.stderr);
      chromium.errors.length = 0;
      await chromium.page.goto(pathToFileURL(page).href);
      assert.equal((await shown(chromium.page)).state, 'ok');
      assert.deepEqual((await rowNames(chromium.page)).sort(), ['DROVEvent_1862_1_1.heprep', hostile].sort());
      assert.equal(await text(chromium.page, '#event-count'), '2 events');
      assert.deepEqual(chromium.errors, []);
    } finally {
      remove(small);
    }
  });
});
