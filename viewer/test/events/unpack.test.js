import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { gzipSync } from 'node:zlib';
import { bytesReader, indexArchive } from '../../src/events/archive-index.js';
import { decodeXml, unpack, unpackEntry } from '../../src/events/unpack.js';
import { gzipFile, remove, scratch, zipFiles } from '../support/folders.js';
import { goldenEvent } from '../support/paths.js';

const folder = scratch('unpack');
after(() => remove(folder));
const golden = readFileSync(goldenEvent);

test('a plain file is one event, its text as it stands', () => {
  assert.deepEqual(unpack('DROVEvent_1_1_0.heprep', golden), [{ entry: null, text: golden.toString('utf8') }]);
});

test('a gzip file made by the standard tools is one event', () => {
  const gz = join(folder, 'DROVEvent_1_1_0.heprep.gz');
  gzipFile(goldenEvent, gz);
  assert.deepEqual(unpack('DROVEvent_1_1_0.heprep.gz', readFileSync(gz)), [{ entry: null, text: golden.toString('utf8') }]);
});

test('a zip archive made by the standard tools: its .heprep entries indexed, each read alone', async () => {
  const names = ['DROVEvent_1_1_1.heprep', 'DROVEvent_1_1_0.heprep', 'README.txt'];
  for (const n of names) writeFileSync(join(folder, n), n === 'README.txt' ? 'not an event' : n === names[0] ? golden : 'another event');
  const zip = join(folder, 'DROVEvents_1.heprep.zip');
  zipFiles(zip, names.map((n) => join(folder, n)));
  const bytes = readFileSync(zip);
  const index = await indexArchive('DROVEvents_1.heprep.zip', bytesReader(bytes));
  assert.equal(index.layout, 'zip');
  assert.deepEqual(index.entries.map((e) => [e.entry, e.spill, e.event]), [['DROVEvent_1_1_1.heprep', 1, 1], ['DROVEvent_1_1_0.heprep', 1, 0]]);
  const [first, second] = index.entries;
  assert.equal(unpackEntry('zip', first, bytes.subarray(first.start, first.end)).text, golden.toString('utf8'));
  assert.equal(unpackEntry('zip', second, bytes.subarray(second.start, second.end)).text, 'another event');
});

test('a Phoenix file is one event per key', () => {
  const data = { 'run 1 spill 1 event 0': { 'event number': 0, Tracks: {} }, 'run 1 spill 1 event 1': { 'event number': 1 } };
  const events = unpack('DROVEvents_1.json', Buffer.from(JSON.stringify(data)));
  assert.deepEqual(events.map((e) => e.entry), Object.keys(data));
  assert.deepEqual(events[1].phoenix, data['run 1 spill 1 event 1']);
});

test('bytes that are not what the name promises', () => {
  const gz = gzipSync(golden);
  const cases = [
    ['x.heprep.gz', golden, /not a complete gzip file/],
    ['x.heprep.gz', gz.subarray(0, gz.length / 2), /not a complete gzip file/],
    ['x.json', Buffer.from('{"a": '), /not a JSON file/],
    ['x.json', Buffer.from('[1, 2]'), /not Phoenix event data/],
    ['x.json', Buffer.from('{"a": 1}'), /no event in the file/],
    ['x.txt', golden, /not a file the display opens/],
  ];
  for (const [name, bytes, message] of cases) assert.throws(() => unpack(name, bytes), message, name);
});

test('text in the encoding its XML declaration names', () => {
  const latin = Buffer.from('<?xml version="1.0" encoding="ISO-8859-1"?><heprep name="\xe9"/>', 'latin1');
  assert.match(decodeXml(latin), /name="é"/);
  assert.match(decodeXml(Buffer.from('<heprep name="é"/>', 'utf8')), /name="é"/);
});
