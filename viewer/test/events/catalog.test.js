import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Catalog } from '../../src/events/catalog.js';

const file = (name, mtime = 1000) => ({ name, size: 10, mtime });
const ids = (catalog) => catalog.rows.map((r) => r.id);

test('a listing becomes the event list in run, spill, event order; other files are left out', () => {
  const catalog = new Catalog();
  const change = catalog.setFiles([file('DROVEvent_1_10_0.heprep'), file('DROVEvent_1_2_0.heprep.gz'), file('notes.txt'), file('x.heprep')]);
  assert.deepEqual(ids(catalog), ['DROVEvent_1_2_0.heprep.gz', 'DROVEvent_1_10_0.heprep', 'x.heprep']);
  assert.deepEqual(change.added.length, 4);
  assert.deepEqual(catalog.rows.map((r) => r.format), ['heprep.gz', 'heprep', 'heprep']);
});

test('a new listing adds what appeared and drops what went', () => {
  const catalog = new Catalog();
  catalog.setFiles([file('DROVEvent_1_1_0.heprep'), file('DROVEvent_1_1_1.heprep')]);
  const change = catalog.setFiles([file('DROVEvent_1_1_1.heprep'), file('DROVEvent_1_1_2.heprep')]);
  assert.deepEqual(change, { added: ['DROVEvent_1_1_2.heprep'], removed: ['DROVEvent_1_1_0.heprep'] });
  assert.deepEqual(ids(catalog), ['DROVEvent_1_1_1.heprep', 'DROVEvent_1_1_2.heprep']);
});

test('a listing tells the known files rewritten since, by size or time', () => {
  const catalog = new Catalog();
  catalog.setFiles([file('a.heprep'), file('b.heprep'), file('c.heprep.zip')]);
  const later = [file('a.heprep'), { ...file('b.heprep'), size: 11 }, file('c.heprep.zip', 1001), file('d.heprep', 5000)];
  assert.deepEqual(catalog.rewrittenIn(later).map((f) => f.name), ['b.heprep', 'c.heprep.zip']);
});

test('a file renamed over another of the same size and time is told by its tag, and its new tag kept', () => {
  const catalog = new Catalog();
  catalog.setFiles([{ ...file('a.heprep'), tag: '"1"' }, { ...file('b.heprep'), tag: '"2"' }]);
  const later = [{ ...file('a.heprep'), tag: '"1"' }, { ...file('b.heprep'), tag: '"3"' }];
  const rewritten = catalog.rewrittenIn(later);
  assert.deepEqual(rewritten.map((f) => f.name), ['b.heprep']);
  catalog.update(rewritten);
  assert.deepEqual(catalog.rewrittenIn(later), []);
});

test('files arriving one by one keep the order', () => {
  const catalog = new Catalog();
  catalog.setFiles(Array.from({ length: 100 }, (_, i) => file(`DROVEvent_1_${i * 2}_0.heprep`)));
  for (const spill of [7, 1, 199, 51]) catalog.change({ added: [file(`DROVEvent_1_${spill}_0.heprep`)] });
  const spills = catalog.rows.map((r) => r.spill);
  assert.deepEqual(spills, [...spills].sort((a, b) => a - b));
  assert.equal(catalog.length, 104);
});

test('an archive is one pending row until opened, then one row per event', () => {
  const catalog = new Catalog();
  catalog.setFiles([file('DROVEvents_1862.heprep.zip'), file('DROVEvent_1862_1_0.heprep')]);
  assert.deepEqual(catalog.rows.map((r) => [r.id, r.pending]), [['DROVEvent_1862_1_0.heprep', false], ['DROVEvents_1862.heprep.zip', true]]);
  catalog.expand('DROVEvents_1862.heprep.zip', [
    { entry: 'DROVEvent_1862_2_1.heprep', run: 1862, spill: 2, event: 1 },
    { entry: 'DROVEvent_1862_2_0.heprep', run: 1862, spill: 2, event: 0 },
  ]);
  assert.deepEqual(ids(catalog), [
    'DROVEvent_1862_1_0.heprep',
    'DROVEvents_1862.heprep.zip#DROVEvent_1862_2_0.heprep',
    'DROVEvents_1862.heprep.zip#DROVEvent_1862_2_1.heprep',
  ]);
  catalog.change({ removed: ['DROVEvents_1862.heprep.zip'] });
  assert.deepEqual(ids(catalog), ['DROVEvent_1862_1_0.heprep']);
});

test('the newest event is the last file to arrive', () => {
  const catalog = new Catalog();
  assert.equal(catalog.newest(), -1);
  catalog.setFiles([file('DROVEvent_1_9_0.heprep', 5000), file('DROVEvent_1_1_0.heprep', 9000), file('DROVEvent_1_5_0.heprep', 1000)]);
  assert.equal(catalog.at(catalog.newest()).id, 'DROVEvent_1_1_0.heprep');
  catalog.update([file('DROVEvent_1_5_0.heprep', 9500)]);
  assert.equal(catalog.at(catalog.newest()).id, 'DROVEvent_1_5_0.heprep');
});

test('jumping to an event', () => {
  const catalog = new Catalog();
  catalog.setFiles([file('DROVEvent_1862_1_0.heprep'), file('DROVEvent_1862_1_1.heprep'), file('DROVEvent_1862_10_2.heprep'), file('DROVEvent_7_10_2.heprep'), file('other.heprep')]);
  const cases = [
    ['1862 10 2', 'DROVEvent_1862_10_2.heprep'],
    ['1862_1_1', 'DROVEvent_1862_1_1.heprep'],
    ['10 2', 'DROVEvent_7_10_2.heprep'],
    ['#2', 'DROVEvent_1862_1_0.heprep'],
    ['OTHER', 'other.heprep'],
    ['1862 9 9', null],
    ['#0', null],
    ['#6', null],
    ['   ', null],
  ];
  for (const [query, id] of cases) {
    const found = catalog.find(query);
    assert.equal(found === null ? null : catalog.at(found.index).id, id, query);
  }
});

test('an event held in several forms is one row, which names its forms, the HepRep ones first', () => {
  const catalog = new Catalog();
  catalog.setFiles([file('DROVEvents_1862.json'), file('DROVEvent_1862_1_0.heprep.gz'), file('DROVEvents_1862.heprep.zip'), file('DROVEvent_1862_1_1.heprep')]);
  catalog.expand('DROVEvents_1862.json', [
    { entry: 'run 1862 spill 1 event 1', run: 1862, spill: 1, event: 1 },
    { entry: 'run 1862 spill 1 event 0', run: 1862, spill: 1, event: 0 },
    { entry: 'other', run: 1862 },
  ]);
  catalog.expand('DROVEvents_1862.heprep.zip', [{ entry: 'DROVEvent_1862_1_0.heprep', run: 1862, spill: 1, event: 0 }]);
  const forms = catalog.rows.map((r) => r.forms.map((f) => f.id));
  assert.deepEqual(forms, [
    ['DROVEvent_1862_1_0.heprep.gz', 'DROVEvents_1862.heprep.zip#DROVEvent_1862_1_0.heprep', 'DROVEvents_1862.json#run 1862 spill 1 event 0'],
    ['DROVEvent_1862_1_1.heprep', 'DROVEvents_1862.json#run 1862 spill 1 event 1'],
    ['DROVEvents_1862.json#other'],
  ]);
  // Any form's id leads to its row; a query naming a form says which.
  assert.equal(catalog.indexOf('DROVEvents_1862.json#run 1862 spill 1 event 1'), 1);
  assert.deepEqual(catalog.find('json#run 1862 spill 1 event 0'), { index: 0, form: 'DROVEvents_1862.json#run 1862 spill 1 event 0' });
  assert.deepEqual(catalog.find('1862 1 1'), { index: 1, form: null });
  // A form whose file goes leaves the row to the others; the last one takes it away.
  catalog.change({ removed: ['DROVEvent_1862_1_0.heprep.gz', 'DROVEvent_1862_1_1.heprep'] });
  assert.deepEqual(catalog.rows.map((r) => r.file), ['DROVEvents_1862.heprep.zip', 'DROVEvents_1862.json', 'DROVEvents_1862.json']);
  catalog.change({ removed: ['DROVEvents_1862.json'] });
  assert.deepEqual(ids(catalog).length, 1);
  assert.equal(catalog.indexOf('DROVEvents_1862.json#other'), -1);
});

test('numeric order wherever the events lie: entries listed as strings sort as numbers', () => {
  const catalog = new Catalog();
  catalog.setFiles([file('DROVEvents_1862.heprep.zip'), file('DROVEvent_1862_9_0.heprep')]);
  catalog.expand('DROVEvents_1862.heprep.zip', ['10_0', '1_0', '2_0', '1_10', '1_2'].map((se) => {
    const [spill, event] = se.split('_').map(Number);
    return { entry: `DROVEvent_1862_${se}.heprep`, run: 1862, spill, event };
  }));
  assert.deepEqual(catalog.rows.map((r) => `${r.spill}_${r.event}`), ['1_0', '1_2', '1_10', '2_0', '9_0', '10_0']);
});
