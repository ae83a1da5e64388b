// A server listening on every address: the page's own code for anyone,
// nothing of the folder without the token in an Authorization header, no
// cookie ever (a host's cookies reach every port of it), and the Host check
// still on what arrives on loopback. "The network" is a test host of the
// test's own, in a network namespace of its own.

import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { createViewServer } from '../../src/server/server.js';
import { remove, scratch } from '../support/folders.js';
import { goldenEvent } from '../support/paths.js';
import { testHost } from '../support/test-host.js';

const root = scratch('beyond');
const folder = join(root, 'events');
const pageDir = join(root, 'page');
const golden = readFileSync(goldenEvent, 'latin1');
const EVENT = '/files/DROVEvent_1_1_0.heprep';
const httpGet = fileURLToPath(new URL('../support/http-get.js', import.meta.url));
let server;
let port;
let token;
// Where each request came from and arrived at, as the server saw it.
const arrivals = [];
const outside = testHost();

before(async () => {
  mkdirSync(folder);
  mkdirSync(pageDir);
  writeFileSync(join(folder, 'DROVEvent_1_1_0.heprep'), golden, 'latin1');
  writeFileSync(join(folder, 'DROVEvents_1.json'), '{\n"run 1 spill 1 event 0":{"event number":0}\n}\n');
  writeFileSync(join(pageDir, 'index.html'), '<!doctype html><title>page</title>');
  writeFileSync(join(pageDir, 'viewer.js'), 'console.log(1)');
  writeFileSync(join(pageDir, 'viewer.css'), 'body{}');
  server = await createViewServer({ folder, pageDir });
  server.on('request', (req) => arrivals.push({ from: req.socket.remoteAddress, at: req.socket.localAddress }));
  await new Promise((resolve) => server.listen(0, '0.0.0.0', resolve));
  ({ port } = server.address());
  ({ token } = server);
});

after(() => {
  server.close();
  server.closeAllConnections?.();
  remove(root);
  outside.remove?.();
});

function get(path, { address = '127.0.0.1', headers = {} } = {}) {
  return new Promise((resolve, reject) => {
    const req = request({ host: address, port, path, headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks).toString('latin1') }));
    });
    req.on('error', reject);
    req.end();
  });
}

// A GET made from the test host, to this namespace's end of its link.
async function getFromOutside(path, headers) {
  const done = await outside.run(process.execPath, [httpGet, `http://${outside.rootAddress}:${port}${path}`, JSON.stringify(headers)]);
  assert.equal(done.status, 0, done.stderr);
  const res = JSON.parse(done.stdout);
  return { ...res, body: Buffer.from(res.body, 'base64').toString('latin1') };
}

describe('beyond loopback', () => {
  test('the address given out carries the token, a long random one of its own', () => {
    assert.match(token, /^[A-Za-z0-9_-]{32}$/);
    assert.equal(server.pageAddress('viewer.example'), `http://viewer.example:${port}/?token=${token}`);
    assert.equal(server.beyondLoopback(), true);
  });

  test('the page\'s own code and style load without the token, and no cookie is ever set', async () => {
    for (const path of ['/', `/?token=${token}`, '/index.html', '/viewer.js', '/viewer.css']) {
      const res = await get(path);
      assert.equal(res.status, 200, path);
      assert.equal(res.headers['set-cookie'], undefined, path);
    }
  });

  test('the token in an Authorization header opens the folder: its files, its listing, its live stream', async () => {
    for (const authorization of [`Bearer ${token}`, `bearer ${token}`]) {
      const headers = { Authorization: authorization };
      const file = await get(EVENT, { headers });
      assert.deepEqual([file.status, file.body, file.headers['set-cookie']], [200, golden, undefined], authorization);
      const listing = await get('/api/files', { headers });
      assert.deepEqual(JSON.parse(listing.body).map((f) => f.name), ['DROVEvent_1_1_0.heprep', 'DROVEvents_1.json']);
      const index = await get('/api/index/DROVEvents_1.json', { headers });
      assert.deepEqual(JSON.parse(index.body).entries.map((e) => e.entry), ['run 1 spill 1 event 0']);
    }
    const stream = await new Promise((resolve, reject) => {
      const req = request({ host: '127.0.0.1', port, path: '/api/files/stream', headers: { Authorization: `Bearer ${token}` } }, (res) => {
        res.once('data', (chunk) => {
          resolve({ status: res.statusCode, first: chunk.toString() });
          req.destroy();
        });
      });
      req.on('error', reject);
      req.end();
    });
    assert.equal(stream.status, 200);
    assert.match(stream.first, /^event: list/);
  });

  test('nothing of the folder for anything that is not the token in that header, however close', async () => {
    const changed = token.slice(0, -1) + (token.endsWith('A') ? 'B' : 'A');
    const near = [
      {},
      { Authorization: '' },
      { Authorization: 'Bearer ' },
      { Authorization: `Bearer ${token.slice(0, -1)}` },
      { Authorization: `Bearer ${token}x` },
      { Authorization: `Bearer ${changed}` },
      { Authorization: `Bearer ${token.toLowerCase()}` },
      { Authorization: `Bearer ${token} ${token}` },
      { Authorization: `Basic ${token}` },
      { Authorization: token },
      { 'X-Token': token },
      // The ways of before: a cookie, the address.
      { Cookie: `ev-view-token-${port}=${token}` },
      { Cookie: `token=${token}` },
    ];
    const paths = [EVENT, '/api/files', '/api/files/stream', '/api/index/DROVEvents_1.json'];
    for (const path of paths) {
      for (const headers of [...near, 'token in the query']) {
        const res = headers === 'token in the query' ? await get(`${path}?token=${token}`) : await get(path, { headers });
        const label = `${path} ${JSON.stringify(headers)}`;
        assert.equal(res.status, 403, label);
        assert.match(res.body, /needs its token/, label);
        assert.ok(!res.body.includes('heprep:'), 'no event data');
        assert.equal(res.headers['set-cookie'], undefined);
      }
    }
  });

  test('what arrives on loopback must still name loopback in its Host header, token or not', async () => {
    for (const path of [EVENT, '/']) {
      const res = await get(path, { headers: { Host: `attacker.example:${port}`, Authorization: `Bearer ${token}` } });
      assert.deepEqual([res.status, res.body], [403, 'unexpected Host\n'], path);
    }
    const near = await get(EVENT, { headers: { Host: `localhost.attacker.example:${port}`, Authorization: `Bearer ${token}` } });
    assert.equal(near.status, 403);
  });

  test('what arrives from the network is let in by its token alone, whatever host it names', { skip: outside.skip }, async () => {
    const headers = { Host: `viewer.example:${port}` };
    arrivals.length = 0;
    assert.equal((await getFromOutside(EVENT, { ...headers, Authorization: `Bearer ${token}` })).body, golden);
    assert.equal((await getFromOutside(`${EVENT}?token=${token}`, headers)).status, 403);
    // Both came from the test host, to an address that is not loopback.
    assert.deepEqual(arrivals, Array(2).fill({ from: outside.address, at: outside.rootAddress }));
  });
});

test('on loopback no token is asked for, and none is given out', async () => {
  const local = await createViewServer({ folder, pageDir });
  await new Promise((resolve) => local.listen(0, '127.0.0.1', resolve));
  try {
    assert.equal(local.beyondLoopback(), false);
    assert.equal(local.pageAddress('127.0.0.1'), `http://127.0.0.1:${local.address().port}/`);
    const res = await new Promise((resolve) => request({ host: '127.0.0.1', port: local.address().port, path: EVENT }, resolve).end());
    assert.equal(res.statusCode, 200);
    res.resume();
  } finally {
    local.close();
    local.closeAllConnections?.();
  }
});
