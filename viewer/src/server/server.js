// The ev-view HTTP server: the built page, the folder's listing (a JSON
// snapshot, and a server-sent event stream for the live list), the folder's
// event files (whole or by byte range) and the index of each archive or
// Phoenix file, read-only.

import { readFile, realpath } from 'node:fs/promises';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { pipeline } from 'node:stream';
import { checkAccess, isLoopbackAddress, newToken } from './access.js';
import { ArchiveIndexes } from './archive-index.js';
import { eventFileType, pageType } from './content-types.js';
import { entityTag } from './file-version.js';
import { FolderWatch } from './folder-watch.js';
import { PacedWriter } from './paced-writer.js';
import { answerFor } from './preconditions.js';
import { fileName, openEventFile, Refusal } from './safe-path.js';
import { EVENT_FILE_HEADERS, PAGE_HEADERS } from './security-headers.js';

const PAGE_FILES = { '/': 'index.html', '/index.html': 'index.html', '/viewer.js': 'viewer.js', '/viewer.css': 'viewer.css' };
const HEARTBEAT_MS = 15000;
// A connection that takes nothing for this long is dropped (a live stream
// sends its heartbeat more often).
const STALL_MS = 60000;
// What a live stream may have waiting for its client, its first listing aside.
const BACKLOG_BYTES = 4 * 1024 * 1024;

// body: text, or a buffer that every request for it shares (the page, the
// listing and the indexes are each made once per state).
function send(res, status, body, type = 'text/plain; charset=utf-8', head = false) {
  const bytes = Buffer.isBuffer(body) ? body : Buffer.from(body);
  res.writeHead(status, { ...PAGE_HEADERS, 'Content-Type': type, 'Content-Length': bytes.length });
  if (head) return res.end();
  const writer = new PacedWriter(res);
  writer.push(bytes, { shared: true });
  writer.end();
}

// Returns a Node http.Server, not yet listening. folder: the event folder;
// pageDir: the built page. Once it listens beyond loopback, every request but
// those for the page's own files needs the server's token (server.token) in
// an Authorization header; the address it is reached at carries it for the
// page to take: server.pageAddress(host). server.watch: the folder's
// listing; server.close() stops following the folder too.
export async function createViewServer({ folder, pageDir, fallbackMs, stallMs = STALL_MS, backlogBytes = BACKLOG_BYTES }) {
  const realFolder = await realpath(folder);
  const watch = new FolderWatch(realFolder, { fallbackMs });
  const indexes = new ArchiveIndexes(realFolder);
  await watch.start();
  indexes.warm(watch.list());
  const pages = {};
  for (const name of new Set(Object.values(PAGE_FILES))) pages[name] = await readFile(join(pageDir, name));

  // The listing as JSON, made once per state of the folder.
  let listing = { version: -1, bytes: null };
  const listingBytes = () => {
    if (listing.version !== watch.version) listing = { version: watch.version, bytes: Buffer.from(JSON.stringify(watch.list())) };
    return listing.bytes;
  };

  // The live streams open: each change goes to all of them as one buffer.
  const streams = new Set();
  watch.subscribe((change) => {
    indexes.warm([...change.added, ...change.updated]);
    const bytes = Buffer.from(`event: change\ndata: ${JSON.stringify(change)}\n\n`);
    for (const writer of streams) writer.push(bytes);
  });
  const heartbeat = Buffer.from(': still here\n\n');

  const stream = (req, res) => {
    res.writeHead(200, { ...PAGE_HEADERS, 'Content-Type': 'text/event-stream', Connection: 'keep-alive' });
    const writer = new PacedWriter(res, { backlogBytes });
    writer.push(Buffer.from('event: list\ndata: '));
    writer.push(listingBytes(), { shared: true });
    writer.push(Buffer.from('\n\n'));
    streams.add(writer);
    const beat = setInterval(() => writer.push(heartbeat), HEARTBEAT_MS);
    res.on('close', () => {
      clearInterval(beat);
      streams.delete(writer);
    });
  };

  const serveFile = async (req, res, encoded, head) => {
    const name = fileName(encoded);
    const { handle, info } = await openEventFile(realFolder, name);
    let handedOver = false;
    try {
      const size = Number(info.size);
      const modified = Math.floor(Number(info.mtimeNs / 1000000n) / 1000) * 1000;
      const headers = { ...EVENT_FILE_HEADERS, 'Last-Modified': new Date(modified).toUTCString(), ETag: entityTag(info), 'Accept-Ranges': 'bytes' };
      const answer = answerFor(req.method, req.headers, { tag: headers.ETag, modified, size });
      if (answer.status === 412) return send(res, 412, 'the file has changed\n', undefined, head);
      if (answer.status === 304) {
        res.writeHead(304, headers);
        return res.end();
      }
      if (answer.status === 416) {
        res.writeHead(416, { ...headers, 'Content-Range': `bytes */${size}`, 'Content-Length': 0 });
        return res.end();
      }
      const { start = 0, end = size } = answer;
      if (answer.status === 206) headers['Content-Range'] = `bytes ${start}-${end - 1}/${size}`;
      res.writeHead(answer.status, { ...headers, 'Content-Type': eventFileType(name), 'Content-Length': end - start });
      if (head || end === start) return res.end();
      // The bytes of the descriptor the tag was taken from; the stream
      // closes it, however the response ends.
      handedOver = true;
      pipeline(handle.createReadStream({ start, end: end - 1 }), res, () => {});
    } finally {
      if (!handedOver) await handle.close();
    }
  };

  const server = createServer(async (req, res) => {
    const head = req.method === 'HEAD';
    try {
      if (req.method !== 'GET' && !head) {
        res.setHeader('Allow', 'GET, HEAD');
        return send(res, 405, 'read-only: GET and HEAD only\n');
      }
      // Only origin-form targets ("/path?query") are ours to answer.
      const path = req.url.startsWith('/') ? req.url.split('?')[0] : null;
      const access = checkAccess(req, { token: beyondLoopback() ? token : null, open: Boolean(PAGE_FILES[path]) });
      if (!access.allowed) return send(res, access.status, `${access.message}\n`, undefined, head);
      if (path === null) throw new Refusal(403, 'not a path');
      if (PAGE_FILES[path]) return send(res, 200, pages[PAGE_FILES[path]], pageType(PAGE_FILES[path]), head);
      if (path === '/api/files') return send(res, 200, listingBytes(), 'application/json', head);
      if (path === '/api/files/stream' && !head) return stream(req, res);
      if (path.startsWith('/files/')) return await serveFile(req, res, path.slice('/files/'.length), head);
      if (path.startsWith('/api/index/')) return send(res, 200, await indexes.json(fileName(path.slice('/api/index/'.length))), 'application/json', head);
      throw new Refusal(404, 'not found');
    } catch (e) {
      if (e instanceof Refusal) return send(res, e.status, `${e.message}\n`, undefined, head);
      if (!res.headersSent) return send(res, 500, 'internal error\n', undefined, head);
      res.destroy();
    }
  });
  server.setTimeout(stallMs);
  server.on('close', () => watch.close());
  const token = newToken();
  const beyondLoopback = () => !isLoopbackAddress(server.address().address);
  server.token = token;
  server.watch = watch;
  server.beyondLoopback = beyondLoopback;
  // The address to give people: the host it is reached at, the port, and
  // the token when one is needed.
  server.pageAddress = (host) => {
    const shown = host.includes(':') ? `[${host}]` : host;
    return `http://${shown}:${server.address().port}/${beyondLoopback() ? `?token=${token}` : ''}`;
  };
  return server;
}
