// Clients that read slowly or not at all: one that takes nothing is dropped,
// one that reads slowly gets everything, and what waits for either costs the
// server no copy of a shared body and no more than a bounded backlog.

import assert from 'node:assert/strict';
import { EventEmitter } from 'node:events';
import { writeFileSync } from 'node:fs';
import { connect } from 'node:net';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { PacedWriter } from '../../src/server/paced-writer.js';
import { scratch } from '../support/folders.js';
import { listening, servedFolders, standInPage, stopped } from '../support/served-folder.js';

const root = scratch('slow');
let folder;
// Far more than the sockets' buffers of both ends hold.
const LARGE = Buffer.alloc(48 * 1024 * 1024, 'x');
const SMALL = Buffer.from(Array.from({ length: 1 << 20 }, (_, i) => String.fromCharCode(97 + (i % 26))).join(''));
let server;
let port;

before(async () => {
  const folders = servedFolders(root);
  folder = folders.folder;
  standInPage(folders.pageDir);
  writeFileSync(join(folder, 'DROVEvent_1_1_0.heprep'), LARGE);
  writeFileSync(join(folder, 'DROVEvent_1_1_1.heprep'), SMALL);
  ({ server, port } = await listening({ ...folders, stallMs: 1000 }));
});

after(() => stopped(server, root));

const connections = () => new Promise((resolve, reject) => server.getConnections((e, n) => (e ? reject(e) : resolve(n))));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function ask(path) {
  const socket = connect(port, '127.0.0.1');
  socket.on('error', () => {});
  socket.write(`GET ${path} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nConnection: close\r\n\r\n`);
  return socket;
}

describe('over sockets', () => {
  test('a client that takes nothing of a large answer is dropped', async () => {
    const socket = ask('/files/DROVEvent_1_1_0.heprep');
    socket.pause();
    try {
      await sleep(200);
      assert.equal(await connections(), 1);
      // Stalled for a second (the limit set here), then gone; checked for up to 30 s.
      for (let i = 0; i < 300 && (await connections()) > 0; i++) await sleep(100);
      assert.equal(await connections(), 0, 'the stalled client is still connected');
    } finally {
      socket.destroy();
    }
  });

  test('a client that reads slowly, pausing longer than a write takes, gets every byte', async () => {
    const socket = ask('/files/DROVEvent_1_1_1.heprep');
    const chunks = [];
    socket.on('data', (c) => {
      chunks.push(c);
      socket.pause();
      setTimeout(() => socket.resume(), 20);
    });
    await new Promise((resolve) => socket.on('end', resolve));
    const reply = Buffer.concat(chunks);
    const body = reply.subarray(reply.indexOf('\r\n\r\n') + 4);
    assert.match(reply.subarray(0, 20).toString(), /^HTTP\/1\.1 200/);
    assert.ok(body.equals(SMALL), `${body.length} of ${SMALL.length} bytes`);
  });
});

// A response whose client takes nothing: every write is left waiting.
class StalledResponse extends EventEmitter {
  constructor() {
    super();
    this.written = [];
    this.destroyed = false;
  }

  write(chunk) {
    this.written.push(chunk);
    return false;
  }

  end() {}

  destroy() {
    this.destroyed = true;
  }
}

describe('what waits for a client', () => {
  test('a shared body is handed over a slice at a time, each a view of the one buffer', () => {
    const res = new StalledResponse();
    const writer = new PacedWriter(res, { backlogBytes: 1024 });
    writer.push(LARGE, { shared: true });
    assert.equal(res.written.length, 1, 'one slice in the socket while the client takes nothing');
    assert.equal(res.written[0].buffer, LARGE.buffer, 'a view, not a copy');
    assert.equal(res.destroyed, false, 'a shared body does not count against the backlog');
    res.emit('drain');
    assert.equal(res.written.length, 2);
    assert.equal(res.written[1].byteOffset, LARGE.byteOffset + res.written[0].length);
  });

  test('a client that falls behind by more than its backlog is dropped', () => {
    const res = new StalledResponse();
    const writer = new PacedWriter(res, { backlogBytes: 1000 });
    writer.push(LARGE, { shared: true });
    for (let i = 0; i < 9; i++) writer.push(Buffer.alloc(100));
    assert.equal(res.destroyed, false, '900 bytes waiting');
    writer.push(Buffer.alloc(101));
    assert.equal(res.destroyed, true, '1001 bytes waiting');
  });

  test('bytes a client took no longer count against its backlog', () => {
    const res = new StalledResponse();
    const writer = new PacedWriter(res, { backlogBytes: 1000 });
    for (let i = 0; i < 50; i++) {
      writer.push(Buffer.alloc(600));
      res.emit('drain');
    }
    assert.equal(res.destroyed, false);
    assert.equal(res.written.length, 50);
  });
});
