// Archives and Phoenix files read one event at a time: what the index holds,
// each event read from its own bytes alone, and the files that are not what
// their names promise, a bomb among them.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { deflateRawSync, gzipSync } from 'node:zlib';
import { bytesReader, indexArchive } from '../../src/events/archive-index.js';
import { MAX_EVENT_BYTES } from '../../src/events/inflate.js';
import { unpackEntry } from '../../src/events/unpack.js';
import { remove, scratch } from '../support/folders.js';
import { evExport, goldenEvent, sampleSpills } from '../support/paths.js';

const folder = scratch('archive-index');
after(() => remove(folder));
const golden = readFileSync(goldenEvent);

// A zip archive of [name, data, method] entries, written here so that the
// tests can make what the standard tools refuse to (a bomb, a lying size).
function zip(entries) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const [name, data, method = 8, declared] of entries) {
    const stored = method === 8 ? deflateRawSync(data) : data;
    const nameBytes = Buffer.from(name);
    const head = Buffer.alloc(30);
    head.writeUInt32LE(0x04034b50, 0);
    head.writeUInt16LE(method, 8);
    head.writeUInt32LE(stored.length, 18);
    head.writeUInt32LE(declared ?? data.length, 22);
    head.writeUInt16LE(nameBytes.length, 26);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0);
    central.writeUInt16LE(method, 10);
    central.writeUInt32LE(stored.length, 20);
    central.writeUInt32LE(declared ?? data.length, 24);
    central.writeUInt16LE(nameBytes.length, 28);
    central.writeUInt32LE(offset, 42);
    locals.push(head, nameBytes, stored);
    centrals.push(central, nameBytes);
    offset += 30 + nameBytes.length + stored.length;
  }
  const directory = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}

// Every event of the file, each read from the bytes of its index entry only.
async function readEach(name, bytes) {
  const index = await indexArchive(name, bytesReader(bytes));
  return index.entries.map((e) => {
    try {
      const content = unpackEntry(index.layout, e, bytes.subarray(e.start, e.end));
      return [e.entry, content.text ?? content.phoenix];
    } catch (error) {
      return [e.entry, error.message];
    }
  });
}

test('an archive: deflated, stored and gzip entries each read alone; a bomb costs only its own entry', async () => {
  const bomb = Buffer.alloc(MAX_EVENT_BYTES + 1024, ' ');
  const bytes = zip([
    ['DROVEvent_1_1_0.heprep', golden],
    ['DROVEvent_1_1_1.heprep', Buffer.from('<heprep/>'), 0],
    ['DROVEvent_1_1_2.heprep.gz', gzipSync(Buffer.from('<heprep a="gz"/>')), 0],
    ['DROVEvent_1_1_3.heprep', bomb, 8, 100],
    ['DROVEvent_1_1_4.heprep', Buffer.from('<heprep/>'), 12],
    ['notes.txt', Buffer.from('not an event')],
  ]);
  assert.deepEqual(await readEach('DROVEvents_1.heprep.zip', bytes), [
    ['DROVEvent_1_1_0.heprep', golden.toString('utf8')],
    ['DROVEvent_1_1_1.heprep', '<heprep/>'],
    ['DROVEvent_1_1_2.heprep.gz', '<heprep a="gz"/>'],
    ['DROVEvent_1_1_3.heprep', 'the entry inflates to more than 64 MiB, more than the display opens for one event'],
    ['DROVEvent_1_1_4.heprep', 'the entry is compressed with method 12, which the display does not read (deflate or stored)'],
  ]);
});

test('a Phoenix file of one event a line: each line read alone, blanked lines passed over, a later copy of a key taken', async () => {
  const lines = [
    '{',
    '"run 1 spill 1 event 0":{"event number":0,"Tracks":{}}',
    `,"run 1 spill 1 event 1":{"event number":1}`,
    '                                              ',
    ',"run 1 spill 1 event 0":{"event number":0,"copy":2}',
    ',"odd key \\" name":{"run number":7,"spill number":2,"event number":3}',
    '}',
    '',
  ];
  const bytes = Buffer.from(lines.join('\n'));
  const index = await indexArchive('DROVEvents_1.json', bytesReader(bytes));
  assert.equal(index.layout, 'lines');
  assert.deepEqual(index.entries.map((e) => [e.entry, e.run, e.spill, e.event]), [
    ['run 1 spill 1 event 1', 1, 1, 1],
    ['run 1 spill 1 event 0', 1, 1, 0],
    ['odd key " name', 7, 2, 3],
  ]);
  assert.deepEqual((await readEach('DROVEvents_1.json', bytes)).map(([, event]) => event), [
    { 'event number': 1 },
    { 'event number': 0, copy: 2 },
    { 'run number': 7, 'spill number': 2, 'event number': 3 },
  ]);
});

test('a Phoenix file with runs of blanks of any length anywhere, as re-runs leave them: every event indexed by its own text', async () => {
  const events = [
    ['run 1 spill 1 event 0', { 'event number': 0, Tracks: {} }],
    ['run 1 spill 1 event 1', { 'event number': 1 }],
    ['run 1 spill 2 event 0', { 'spill number': 2, 'event number': 0 }],
  ];
  const eventLines = events.map(([key, value], i) => `${i ? ',' : ''}${JSON.stringify(key)}:${JSON.stringify(value)}`);
  // Where a run of blanks lies: [what, the file's lines around it].
  const places = [
    ['in front of the first event, on its line', (b) => ['{', b + eventLines[0], ...eventLines.slice(1), '}']],
    ['a line of its own between events', (b) => ['{', eventLines[0], b, ...eventLines.slice(1), '}']],
    ['after an event, on its line', (b) => ['{', eventLines[0], eventLines[1] + b, eventLines[2], '}']],
    ['after the last event, on its line', (b) => ['{', ...eventLines.slice(0, 2), eventLines[2] + b, '}']],
    ['after the opening brace, on its line', (b) => [`{${b}`, ...eventLines, '}']],
    ['in front of the closing brace', (b) => ['{', ...eventLines, `${b}}`]],
    ['around every line', (b) => ['{', ...eventLines, '}'].map((l) => `${b}${l}${b}`)],
  ];
  // Around the bytes a line's head is read from, and across the reads of 4 MiB.
  const lengths = [1, 4095, 4096, 4097, 4 * 1024 * 1024 + 3];
  for (const [where, layout] of places) {
    for (const length of lengths) {
      const blanks = ' \t\r'.repeat(Math.ceil(length / 3)).slice(0, length);
      const bytes = Buffer.from(`${layout(blanks).join('\n')}\n`);
      const label = `${where}, ${length} blanks`;
      // The file is valid JSON with these events: what any JSON reader sees.
      assert.deepEqual(Object.entries(JSON.parse(bytes.toString())), events, label);
      const index = await indexArchive('DROVEvents_1.json', bytesReader(bytes));
      assert.equal(index.layout, 'lines', label);
      assert.deepEqual(await readEach('DROVEvents_1.json', bytes), events, label);
      // The page reads an event's text alone, however many blanks lie around it.
      assert.deepEqual(index.entries.map((e) => e.end - e.start), eventLines.map((l) => l.length), label);
    }
  }
});

test('a Phoenix file of another layout is read whole', async () => {
  const cases = ['{"a": {"event number": 1}}', JSON.stringify({ a: { x: 1 }, b: { y: 2 } }, null, 2), '{\n"a":{"x":1}\n'];
  for (const text of cases) assert.equal((await indexArchive('x.json', bytesReader(Buffer.from(text)))).layout, 'whole', text);
});

test('files that are not what their names promise', async () => {
  const good = zip([['DROVEvent_1_1_0.heprep', golden]]);
  const cases = [
    ['x.heprep.zip', golden, /not a complete zip archive \(no end of central directory\)/],
    ['x.heprep.zip', good.subarray(0, good.length - 10), /not a complete zip archive/],
    ['x.heprep.zip', good.subarray(40), /not a complete zip archive \(the central directory lies beyond the end of the file\)/],
    ['x.heprep.zip', zip([['notes.txt', golden]]), /the archive holds no \.heprep entry/],
    ['x.json', Buffer.from('{\n}\n'), /no event in the file/],
    ['x.heprep', golden, /holds one event/],
  ];
  for (const [name, bytes, message] of cases) await assert.rejects(indexArchive(name, bytesReader(bytes)), message, name);
  const [entry] = (await indexArchive('x.heprep.zip', bytesReader(good))).entries;
  assert.throws(() => unpackEntry('zip', entry, good.subarray(entry.start, entry.end - 100)), /the entry DROVEvent_1_1_0\.heprep is cut short/);
  assert.throws(() => unpackEntry('zip', { ...entry, entry: 'DROVEvent_1_1_9.heprep' }, good.subarray(entry.start, entry.end)), /changed while it was being read/);
});

test('the exporter\'s archive and Phoenix file of one run, entry by entry', async () => {
  const forms = join(folder, 'forms');
  const work = scratch('archive-index-work');
  try {
    execFileSync(evExport, ['--quiet', '--format', 'heprep,heprep.zip,phoenix', '--dest', forms, sampleSpills], { cwd: work, stdio: ['ignore', 'ignore', 'inherit'] });
  } finally {
    remove(work);
  }
  const archive = await readEach('DROVEvents_1862.heprep.zip', readFileSync(join(forms, 'DROVEvents_1862.heprep.zip')));
  assert.equal(archive.length, 50);
  for (const [entry, text] of archive) assert.equal(text, readFileSync(join(forms, entry), 'utf8'), entry);
  const whole = JSON.parse(readFileSync(join(forms, 'DROVEvents_1862.json'), 'utf8'));
  const events = await readEach('DROVEvents_1862.json', readFileSync(join(forms, 'DROVEvents_1862.json')));
  assert.deepEqual(Object.fromEntries(events), whole);
});
