// The headers that keep what the server sends from being turned against the
// page: its own policy for the page, and for event files a form in which no
// browser will show them as a document (an event file can hold markup with
// scripts in it, which must never run on the page's origin).

// The page's policy. Scripts and styles: the page's own files, or for a page
// that carries them inline, those exact texts by their hashes. Pictures may
// come from data: and blob: addresses (saved pictures, the favicon); nothing
// else is loaded.
export function pagePolicy({ scripts = ["'self'"], styles = ["'self'"], connect = ["'self'"] } = {}) {
  return [
    "default-src 'none'",
    `script-src ${scripts.join(' ')}`,
    `style-src ${styles.join(' ')}`,
    "img-src 'self' data: blob:",
    `connect-src ${connect.join(' ')}`,
    "base-uri 'none'",
    "form-action 'none'",
    "object-src 'none'",
  ].join('; ');
}

const COMMON_HEADERS = {
  'X-Content-Type-Options': 'nosniff',
  'Referrer-Policy': 'no-referrer',
  'Cache-Control': 'no-cache',
};

// The served page and everything else the server answers with; no page
// elsewhere may frame it.
export const PAGE_HEADERS = {
  ...COMMON_HEADERS,
  'Content-Security-Policy': `${pagePolicy()}; frame-ancestors 'none'`,
  'X-Frame-Options': 'DENY',
};

// Event files: a type no browser renders, saved rather than shown when
// opened at their address, and should a browser show one anyway, in a
// sandbox with no scripts and an origin of its own.
export const EVENT_FILE_HEADERS = {
  ...COMMON_HEADERS,
  'Content-Security-Policy': "sandbox; default-src 'none'; frame-ancestors 'none'",
  'Content-Disposition': 'attachment',
  'X-Frame-Options': 'DENY',
};
