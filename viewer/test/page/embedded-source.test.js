// A page written by ev-view --static carries its files inside: an archive and
// a Phoenix file there are indexed and read an event at a time, as from the
// server.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { gzipSync } from 'node:zlib';
import { unpackEntry } from '../../src/events/unpack.js';
import { EmbeddedSource } from '../../src/page/sources/embedded.js';
import { remove, scratch, zipFiles } from '../support/folders.js';
import { goldenEvent } from '../support/paths.js';

const folder = scratch('embedded');
after(() => remove(folder));

test('an embedded archive and Phoenix file: indexed, and each event read from its own bytes', async () => {
  const zip = join(folder, 'DROVEvents_1.heprep.zip');
  zipFiles(zip, [goldenEvent]);
  const phoenix = Buffer.from('{\n"run 1 spill 2 event 3":{"Hits":{}}\n}\n');
  const embedded = (name, bytes, gzip) => ({ name, size: bytes.length, mtime: 1, gzip, data: (gzip ? gzipSync(bytes) : bytes).toString('base64') });
  const source = new EmbeddedSource({ files: [embedded('DROVEvents_1.heprep.zip', readFileSync(zip), false), embedded('DROVEvents_1.json', phoenix, true)] });
  const cases = [
    ['DROVEvents_1.heprep.zip', 'zip', (c) => assert.equal(c.text, readFileSync(goldenEvent, 'utf8'))],
    ['DROVEvents_1.json', 'lines', (c) => assert.deepEqual(c.phoenix, { Hits: {} })],
  ];
  for (const [name, layout, check] of cases) {
    const index = await source.index(name);
    assert.equal(index.layout, layout, name);
    const [entry] = index.entries;
    check(unpackEntry(index.layout, entry, await source.range(name, entry.start, entry.end, index.tag)));
  }
  await assert.rejects(source.index('missing.json'), /is not in this page/);
});
