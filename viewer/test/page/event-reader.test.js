// The page's reader of event files over a source: a plain file is one event,
// an archive or a Phoenix file indexed once per state of it and read an event
// at a time, a file rewritten while it is read indexed again.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { gzipSync } from 'node:zlib';
import { bytesReader, indexArchive } from '../../src/events/archive-index.js';
import { formatOf } from '../../src/events/names.js';
import { EventReader } from '../../src/page/sources/event-reader.js';
import { goldenEvent } from '../support/paths.js';

// A source over files held in memory, as http.js serves them: each index
// carries a tag of the files' state, and a range read with an older tag is
// refused as the server refuses it.
function memorySource(files) {
  const calls = { index: 0, bytes: 0, range: 0 };
  let version = 1;
  return {
    calls,
    rewrite(name, bytes) {
      files[name] = bytes;
      version++;
    },
    async bytes(name) {
      calls.bytes++;
      return files[name];
    },
    async index(name) {
      calls.index++;
      return { ...(await indexArchive(name, bytesReader(files[name]))), tag: `v${version}` };
    },
    async range(name, start, end, tag) {
      calls.range++;
      if (tag !== `v${version}`) throw new Error('changed while it was being read');
      return files[name].subarray(start, end);
    },
  };
}

const form = (file, entry = null) => ({ file, entry, format: formatOf(file), id: entry === null ? file : `${file}#${entry}` });
const lines = (events) => Buffer.from(`{\n${Object.entries(events).map(([k, v]) => `${JSON.stringify(k)}:${JSON.stringify(v)}`).join('\n,')}\n}\n`);

test('a plain and a gzip-compressed HepRep file are one event each, read whole', async () => {
  const golden = readFileSync(goldenEvent);
  const source = memorySource({ 'DROVEvent_1_1_0.heprep': golden, 'DROVEvent_1_1_1.heprep.gz': gzipSync(golden) });
  const reader = new EventReader(source, () => 1);
  for (const name of ['DROVEvent_1_1_0.heprep', 'DROVEvent_1_1_1.heprep.gz']) assert.equal((await reader.read(form(name))).text, golden.toString('utf8'), name);
  assert.equal(source.calls.index, 0);
});

test('a Phoenix file of one event a line: its events listed from the index, each read from its own bytes', async () => {
  const source = memorySource({ 'DROVEvents_7.json': lines({ 'run 7 spill 1 event 0': { Hits: {} }, 'run 7 spill 1 event 1': { Tracks: {} } }) });
  const reader = new EventReader(source, () => 1);
  const events = await reader.eventsIn('DROVEvents_7.json');
  assert.deepEqual(events.map(({ entry, run, spill, event }) => [entry, run, spill, event]), [['run 7 spill 1 event 0', 7, 1, 0], ['run 7 spill 1 event 1', 7, 1, 1]]);
  assert.deepEqual(await reader.read(form('DROVEvents_7.json', 'run 7 spill 1 event 1')), { phoenix: { Tracks: {} } });
  assert.equal(source.calls.bytes, 0, 'the file was read whole');
  await assert.rejects(reader.read(form('DROVEvents_7.json', 'run 7 spill 1 event 9')), /is no longer in its file/);
});

test('a Phoenix file of another layout is read whole, once, its events numbered from their keys or their own numbers', async () => {
  const data = { 'run 3 spill 2 event 1': { Hits: {} }, other: { 'run number': 4, 'spill number': 5, 'event number': 6, Tracks: {} } };
  const source = memorySource({ 'Mixed.json': Buffer.from(JSON.stringify(data, null, 2)) });
  const reader = new EventReader(source, () => 1);
  const events = await reader.eventsIn('Mixed.json');
  assert.deepEqual(events, [
    { entry: 'run 3 spill 2 event 1', run: 3, spill: 2, event: 1 },
    { entry: 'other', run: 4, spill: 5, event: 6 },
  ]);
  assert.deepEqual((await reader.read(form('Mixed.json', 'other'))).phoenix, data.other);
  assert.equal(source.calls.bytes, 1, 'the file was read more than once');
  await assert.rejects(reader.read(form('Mixed.json', 'gone')), /is no longer in its file/);
});

test('an index is read once per state of its file: again when the listing gives the file another time, or when it is forgotten', async () => {
  const source = memorySource({ 'DROVEvents_7.json': lines({ 'run 7 spill 1 event 0': { Hits: {} } }) });
  let mtime = 1;
  const reader = new EventReader(source, () => mtime);
  await reader.eventsIn('DROVEvents_7.json');
  await reader.read(form('DROVEvents_7.json', 'run 7 spill 1 event 0'));
  assert.equal(source.calls.index, 1);
  mtime = 2;
  await reader.eventsIn('DROVEvents_7.json');
  assert.equal(source.calls.index, 2);
  reader.forget('DROVEvents_7.json');
  await reader.eventsIn('DROVEvents_7.json');
  assert.equal(source.calls.index, 3);
});

test('a file rewritten while an event of it is read: indexed again, and the event read from its new content', async () => {
  const name = 'DROVEvents_7.json';
  const source = memorySource({ [name]: lines({ 'run 7 spill 1 event 0': { Hits: { A: [[0, 0, 1]] } } }) });
  const reader = new EventReader(source, () => 1);
  await reader.eventsIn(name);
  // Rewritten after it was indexed: the listing has not told the page yet.
  source.rewrite(name, lines({ 'run 7 spill 1 event 0': { Hits: { B: [[0, 0, 2]] } }, 'run 7 spill 1 event 1': { Hits: {} } }));
  assert.deepEqual(await reader.read(form(name, 'run 7 spill 1 event 0')), { phoenix: { Hits: { B: [[0, 0, 2]] } } });
  assert.deepEqual([source.calls.index, source.calls.range], [2, 2]);
});
