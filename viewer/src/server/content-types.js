// Content types of what the server sends.

import { formatOf } from '../events/names.js';

const PAGE = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
};

// Event files go out as types no browser renders as a document: served as
// XML or JSON, a HepRep or Phoenix file holding markup would be shown, and
// its scripts could run.
const EVENTS = {
  heprep: 'application/octet-stream',
  'heprep.gz': 'application/gzip',
  'heprep.zip': 'application/zip',
  phoenix: 'application/octet-stream',
};

export function pageType(name) {
  return PAGE[name.slice(name.lastIndexOf('.'))] ?? 'application/octet-stream';
}

export function eventFileType(name) {
  return EVENTS[formatOf(name)] ?? 'application/octet-stream';
}
