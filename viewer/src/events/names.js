// What a file or an archive entry is, from its name alone: the format it holds
// and, for the exporter's names, the run, spill and event numbers.

// [suffix, format, as a person names it]. No suffix ends another, so their
// order is the order they are named in.
const FORMATS = [
  ['.heprep', 'heprep', '.heprep'],
  ['.heprep.gz', 'heprep.gz', '.heprep.gz'],
  ['.heprep.zip', 'heprep.zip', '.heprep.zip'],
  ['.json', 'phoenix', 'Phoenix .json'],
];

// The files the display opens, for messages: ".heprep, …, .heprep.zip or Phoenix .json".
export const OPENED_FORMATS = `${FORMATS.slice(0, -1).map((f) => f[2]).join(', ')} or ${FORMATS.at(-1)[2]}`;

// Formats that hold many events, listed one row per event once opened.
const ARCHIVES = new Set(['heprep.zip', 'phoenix']);

export const isArchive = (format) => ARCHIVES.has(format);

// The format of a file name, or null for a file the display does not open.
export function formatOf(name) {
  const lower = name.toLowerCase();
  for (const [suffix, format] of FORMATS) if (lower.endsWith(suffix) && lower.length > suffix.length) return format;
  return null;
}

const EXPORTED = /^DROVEvents?_(-?\d+)(?:_(-?\d+)_(-?\d+))?\./;
const PHOENIX_KEY = /run\s+(-?\d+)\D+?spill\s+(-?\d+)\D+?event\s+(-?\d+)/i;

const numbers = (m) => (m ? { run: Number(m[1]), spill: Number(m[2]), event: Number(m[3]) } : {});

// { run, spill, event } of an exporter's event file name
// ("DROVEvent_1862_1_0.heprep"), or {} for other names.
export function numbersOfName(name) {
  const base = name.slice(name.lastIndexOf('/') + 1);
  const m = EXPORTED.exec(base);
  return m && m[2] !== undefined ? numbers(m) : {};
}

// { run, spill, event } of a Phoenix event: from its key ("run 1862 spill 1
// event 0") or, failing that, from its own "run number", "spill number" and
// "event number".
export function numbersOfPhoenixEvent(key, event) {
  const fromKey = numbers(PHOENIX_KEY.exec(key));
  if (fromKey.run !== undefined) return fromKey;
  const out = {};
  const fields = { run: ['run number', 'runNumber'], spill: ['spill number', 'spillNumber'], event: ['event number', 'eventNumber'] };
  for (const [name, [spaced, camel]] of Object.entries(fields)) {
    const value = event?.[spaced] ?? event?.[camel];
    if (Number.isFinite(value)) out[name] = value;
  }
  return out;
}

const byNumber = (a, b) => (a ?? Infinity) - (b ?? Infinity);

// Order of the event list: by run, spill and event (numbers, so spill 2 comes
// before spill 10), then by name.
export function compareEvents(a, b) {
  return (
    byNumber(a.run, b.run) ||
    byNumber(a.spill, b.spill) ||
    byNumber(a.event, b.event) ||
    (a.id < b.id ? -1 : a.id > b.id ? 1 : 0)
  );
}
