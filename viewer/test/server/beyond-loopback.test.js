// A server listening on every address: nothing without its token, the token
// exchanged for a cookie, and the Host check still on what arrives on
// loopback.

import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { networkInterfaces } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { createViewServer } from '../../src/server/server.js';
import { remove, scratch } from '../support/folders.js';
import { goldenEvent } from '../support/paths.js';

const root = scratch('beyond');
const folder = join(root, 'events');
const pageDir = join(root, 'page');
const golden = readFileSync(goldenEvent, 'latin1');
const EVENT = '/files/DROVEvent_1_1_0.heprep';
let server;
let port;
let token;
let cookieName;

before(async () => {
  mkdirSync(folder);
  mkdirSync(pageDir);
  writeFileSync(join(folder, 'DROVEvent_1_1_0.heprep'), golden, 'latin1');
  writeFileSync(join(pageDir, 'index.html'), '<!doctype html><title>page</title>');
  writeFileSync(join(pageDir, 'viewer.js'), 'console.log(1)');
  writeFileSync(join(pageDir, 'viewer.css'), 'body{}');
  server = await createViewServer({ folder, pageDir });
  await new Promise((resolve) => server.listen(0, '0.0.0.0', resolve));
  ({ port } = server.address());
  ({ token } = server);
  cookieName = `ev-view-token-${port}`;
});

after(() => {
  server.close();
  server.closeAllConnections?.();
  remove(root);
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

// An address of this machine that is not loopback, if it has one.
const outsideAddress = Object.values(networkInterfaces())
  .flat()
  .find((a) => a.family === 'IPv4' && !a.internal)?.address;

describe('beyond loopback', () => {
  test('the address given out carries the token, a long random one of its own', () => {
    assert.match(token, /^[A-Za-z0-9_-]{32}$/);
    assert.equal(server.pageAddress('viewer.example'), `http://viewer.example:${port}/?token=${token}`);
    assert.equal(server.beyondLoopback(), true);
  });

  test('the token in the address opens the page and is kept in a strict, script-proof cookie', async () => {
    const res = await get(`/?token=${token}`);
    assert.equal(res.status, 200);
    assert.equal(res.headers['set-cookie'][0], `${cookieName}=${token}; Path=/; HttpOnly; SameSite=Strict`);
    for (const path of [EVENT, '/api/files', '/viewer.js']) {
      const next = await get(path, { headers: { Cookie: `other=1; ${cookieName}=${token}` } });
      assert.equal(next.status, 200, path);
      assert.equal(next.headers['set-cookie'], undefined);
    }
    assert.equal((await get(`${EVENT}?view=1&token=${token}`)).body, golden);
  });

  test('nothing is given for anything that is not the token, however close', async () => {
    const changed = token.slice(0, -1) + (token.endsWith('A') ? 'B' : 'A');
    const queries = ['', '?token=', `?token=${token.slice(0, -1)}`, `?token=${token}x`, `?token=${changed}`, `?token=${token.toLowerCase()}`, `?tokens=${token}`, `?xtoken=${token}`];
    const cookies = [`${cookieName}=${changed}`, `${cookieName}=`, `${cookieName}=${token.slice(0, -1)}`, `${cookieName}=${token.slice(1)}`, `${cookieName}=${token}x`, `x${cookieName}=${token}`, `ev-view-token-${port + 1}=${token}`, `ev-view-token=${token}`, token];
    const requests = [...queries.map((q) => [`${EVENT}${q}`, {}]), ...cookies.map((c) => [EVENT, { Cookie: c }])];
    for (const [path, headers] of requests) {
      const res = await get(path, { headers });
      assert.equal(res.status, 403, `${path} ${JSON.stringify(headers)}`);
      assert.match(res.body, /needs its token/);
      assert.ok(!res.body.includes('heprep:'), 'no event data');
      assert.equal(res.headers['set-cookie'], undefined);
    }
    for (const path of ['/', '/api/files', '/api/files/stream']) assert.equal((await get(path)).status, 403, path);
  });

  test('what arrives on loopback must still name loopback in its Host header, token or not', async () => {
    const res = await get(`${EVENT}?token=${token}`, { headers: { Host: `attacker.example:${port}` } });
    assert.deepEqual([res.status, res.body], [403, 'unexpected Host\n']);
    assert.equal(res.headers['set-cookie'], undefined);
    const cookie = await get(EVENT, { headers: { Host: `localhost.attacker.example:${port}`, Cookie: `${cookieName}=${token}` } });
    assert.equal(cookie.status, 403);
  });

  test('what arrives from the network is let in by its token alone, whatever host it names', { skip: !outsideAddress && 'this machine has no address beyond loopback' }, async () => {
    const headers = { Host: `viewer.example:${port}` };
    assert.equal((await get(`${EVENT}?token=${token}`, { address: outsideAddress, headers })).body, golden);
    assert.equal((await get(EVENT, { address: outsideAddress, headers })).status, 403);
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
