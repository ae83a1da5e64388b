import assert from 'node:assert/strict';
import { test } from 'node:test';
import { compareEvents, formatOf, numbersOfName, numbersOfPhoenixEvent } from '../../src/events/names.js';

test('the format of a file name', () => {
  const cases = [
    ['DROVEvent_1862_1_0.heprep', 'heprep'],
    ['DROVEvent_1862_1_0.heprep.gz', 'heprep.gz'],
    ['DROVEvents_1862.heprep.zip', 'heprep.zip'],
    ['DROVEvents_1862.json', 'phoenix'],
    ['other.HepRep', 'heprep'],
    ['.heprep', null],
    ['notes.txt', null],
    ['DROVEvent_1862_1_0.heprep.partial', null],
    ['archive.zip', null],
  ];
  for (const [name, format] of cases) assert.equal(formatOf(name), format, name);
});

test('run, spill and event numbers of the exporter\'s names', () => {
  assert.deepEqual(numbersOfName('DROVEvent_1862_10_3.heprep'), { run: 1862, spill: 10, event: 3 });
  assert.deepEqual(numbersOfName('DROVEvent_7_1_0.heprep.gz'), { run: 7, spill: 1, event: 0 });
  assert.deepEqual(numbersOfName('sub/DROVEvent_7_2_4.heprep'), { run: 7, spill: 2, event: 4 });
  assert.deepEqual(numbersOfName('DROVEvents_1862.heprep.zip'), {});
  assert.deepEqual(numbersOfName('event.heprep'), {});
});

test('numbers of a Phoenix event, from its key or its own fields', () => {
  assert.deepEqual(numbersOfPhoenixEvent('run 1862 spill 1 event 0', {}), { run: 1862, spill: 1, event: 0 });
  assert.deepEqual(numbersOfPhoenixEvent('first', { 'run number': 5, 'event number': 0 }), { run: 5, event: 0 });
  assert.deepEqual(numbersOfPhoenixEvent('first', {}), {});
});

test('events are listed by number, not by text', () => {
  const rows = ['DROVEvent_1862_10_0.heprep', 'DROVEvent_1862_2_1.heprep', 'DROVEvent_1862_2_0.heprep', 'zzz.heprep', 'DROVEvent_99_1_0.heprep']
    .map((id) => ({ id, ...numbersOfName(id) }));
  assert.deepEqual(rows.sort(compareEvents).map((r) => r.id), [
    'DROVEvent_99_1_0.heprep',
    'DROVEvent_1862_2_0.heprep',
    'DROVEvent_1862_2_1.heprep',
    'DROVEvent_1862_10_0.heprep',
    'zzz.heprep',
  ]);
});
