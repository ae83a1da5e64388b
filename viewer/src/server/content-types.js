// Content types of what the server sends.

import { formatOf } from '../events/names.js';

const PAGE = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
};

const EVENTS = {
  heprep: 'application/xml',
  'heprep.gz': 'application/gzip',
  'heprep.zip': 'application/zip',
  phoenix: 'application/json',
};

export function pageType(name) {
  return PAGE[name.slice(name.lastIndexOf('.'))] ?? 'application/octet-stream';
}

export function eventFileType(name) {
  return EVENTS[formatOf(name)] ?? 'application/octet-stream';
}
