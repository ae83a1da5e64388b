// One self-contained page: the built page with its script, its style and the
// folder's event files inline, to open from disk or put on a web server.
// Event files go in gzip-compressed (the archives as they are) and base64
// encoded; the page is refused when it would pass the size limit.

import { createHash } from 'node:crypto';
import { readFile, rename, writeFile } from 'node:fs/promises';
import { basename, join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { formatOf } from '../events/names.js';
import { pagePolicy } from './security-headers.js';

export class TooLarge extends Error {}

const COMPRESSED = new Set(['heprep.gz', 'heprep.zip']);

// Text that may sit inside a <script> or <style> element without ending it.
const inlineSafe = (text) => text.replace(/<\/(script|style)/gi, '<\\/$1').replace(/<!--/g, '<\\!--');

const hashOf = (text) => `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;

// The served page's policy, for a page that has no server to send it: its one
// script and its one style are allowed by their hashes, and it fetches
// nothing. (A policy given in the page cannot refuse framing; the server
// that hosts the file can, with frame-ancestors.)
const policyElement = (script, style) =>
  `<meta http-equiv="Content-Security-Policy" content="${pagePolicy({ scripts: [hashOf(script)], styles: [hashOf(style)], connect: ["'none'"] })}">`;

// Writes the page to output; returns its size in bytes. files: the folder's
// event files ([{ name, size, mtime }]), read from realFolder.
export async function writeStaticPage({ realFolder, files, pageDir, output, maxBytes }) {
  const [html, script, style] = await Promise.all(
    ['index.html', 'viewer.js', 'viewer.css'].map((n) => readFile(join(pageDir, n), 'utf8')),
  );
  let total = html.length + script.length + style.length;
  const over = () => new TooLarge(`the page would pass the limit of ${+(maxBytes / 1e6).toFixed(2)} MB`);
  if (total > maxBytes) throw over();
  const embedded = [];
  for (const f of files) {
    const bytes = await readFile(join(realFolder, f.name));
    const gzip = !COMPRESSED.has(formatOf(f.name));
    const data = (gzip ? gzipSync(bytes, { level: 9 }) : bytes).toString('base64');
    total += data.length + f.name.length + 64;
    if (total > maxBytes) throw over();
    embedded.push({ name: f.name, size: f.size, mtime: f.mtime, gzip, data });
  }
  const data = JSON.stringify({ files: embedded }).replace(/</g, '\\u003c');
  const inlineScript = inlineSafe(script);
  const inlineStyle = inlineSafe(style);
  const page = html
    .replace('<meta charset="utf-8">', (charset) => `${charset}\n${policyElement(inlineScript, inlineStyle)}`)
    .replace('<title>ev-view</title>', () => `<title>ev-view: ${basename(realFolder).replace(/[<&]/g, '')}</title>`)
    .replace('<link rel="stylesheet" href="viewer.css">', () => `<style>${inlineStyle}</style>`)
    .replace(
      '<script src="viewer.js"></script>',
      () => `<script type="application/json" id="ev-embedded">${data}</script>\n<script>${inlineScript}</script>`,
    );
  // A page written without its policy would open with none at all.
  if (!page.includes('http-equiv="Content-Security-Policy"')) throw new Error('the built page has no <meta charset="utf-8"> to put its policy after');
  const bytes = Buffer.byteLength(page);
  if (bytes > maxBytes) throw over();
  // Written aside first, so a failed write leaves no half page under the name.
  const partial = `${output}.partial`;
  await writeFile(partial, page);
  await rename(partial, output);
  return bytes;
}
