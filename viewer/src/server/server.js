// The ev-view HTTP server: the built page, the folder's listing (a JSON
// snapshot, and a server-sent event stream for the live list), the folder's
// event files (whole or by byte range) and the index of each archive or
// Phoenix file, read-only.

import { createReadStream } from 'node:fs';
import { readFile, realpath } from 'node:fs/promises';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { checkAccess, isLoopbackAddress, newToken } from './access.js';
import { ArchiveIndexes, entityTag } from './archive-index.js';
import { rangeAnswer } from './byte-ranges.js';
import { eventFileType, pageType } from './content-types.js';
import { FolderWatch } from './folder-watch.js';
import { fileName, Refusal, resolveEventFile } from './safe-path.js';
import { EVENT_FILE_HEADERS, PAGE_HEADERS } from './security-headers.js';

const PAGE_FILES = { '/': 'index.html', '/index.html': 'index.html', '/viewer.js': 'viewer.js', '/viewer.css': 'viewer.css' };
const HEARTBEAT_MS = 15000;

function send(res, status, body, type = 'text/plain; charset=utf-8', head = false) {
  const bytes = Buffer.from(body);
  res.writeHead(status, { ...PAGE_HEADERS, 'Content-Type': type, 'Content-Length': bytes.length });
  res.end(head ? undefined : bytes);
}

// Whether the client's copy is the file as it is now. Its entity tags, when
// it sends any, decide; the whole-second date only for clients without them.
function unchangedFor(requestHeaders, tag, modified) {
  const match = requestHeaders['if-none-match'];
  if (match !== undefined) return match.split(',').some((t) => ['*', tag].includes(t.trim().replace(/^W\//, '')));
  const since = Date.parse(requestHeaders['if-modified-since'] ?? '');
  return !Number.isNaN(since) && since >= modified.getTime();
}

// Returns a Node http.Server, not yet listening. folder: the event folder;
// pageDir: the built page. Once it listens beyond loopback, every request
// needs the server's token (server.token), which the address it is reached
// at carries: server.pageAddress(host).
export async function createViewServer({ folder, pageDir, pollMs = 1000 }) {
  const realFolder = await realpath(folder);
  const watch = new FolderWatch(realFolder, { intervalMs: pollMs });
  const indexes = new ArchiveIndexes(realFolder);
  await watch.scan({ settle: false });
  indexes.warm(watch.list());
  const pages = {};
  for (const name of new Set(Object.values(PAGE_FILES))) pages[name] = await readFile(join(pageDir, name));

  const stream = (req, res) => {
    res.writeHead(200, { ...PAGE_HEADERS, 'Content-Type': 'text/event-stream', Connection: 'keep-alive' });
    const write = (event, data) => res.write(`event: ${event}\ndata: ${JSON.stringify(data)}\n\n`);
    const unsubscribe = watch.subscribe((change) => {
      indexes.warm([...change.added, ...change.updated]);
      write('change', change);
    });
    write('list', watch.list());
    const heartbeat = setInterval(() => res.write(': still here\n\n'), HEARTBEAT_MS);
    req.on('close', () => {
      clearInterval(heartbeat);
      unsubscribe();
    });
  };

  const serveFile = async (req, res, encoded, head) => {
    const name = fileName(encoded);
    const { path, info } = await resolveEventFile(realFolder, name);
    const modified = new Date(Math.floor(info.mtimeMs / 1000) * 1000);
    const headers = { ...EVENT_FILE_HEADERS, 'Last-Modified': modified.toUTCString(), ETag: entityTag(info), 'Accept-Ranges': 'bytes' };
    const range = rangeAnswer(req.headers, headers.ETag, info.size);
    if (range.status === 412) return send(res, 412, 'the file has changed\n', undefined, head);
    if (range.status === 416) {
      res.writeHead(416, { ...headers, 'Content-Range': `bytes */${info.size}`, 'Content-Length': 0 });
      return res.end();
    }
    if (range.status === 200 && unchangedFor(req.headers, headers.ETag, modified)) {
      res.writeHead(304, headers);
      res.end();
      return;
    }
    const { start = 0, end = info.size } = range;
    if (range.status === 206) headers['Content-Range'] = `bytes ${start}-${end - 1}/${info.size}`;
    res.writeHead(range.status, { ...headers, 'Content-Type': eventFileType(name), 'Content-Length': end - start });
    if (head || end === start) {
      res.end();
      return;
    }
    createReadStream(path, { start, end: end - 1 }).on('error', () => res.destroy()).pipe(res);
  };

  const server = createServer(async (req, res) => {
    const head = req.method === 'HEAD';
    try {
      if (req.method !== 'GET' && !head) {
        res.setHeader('Allow', 'GET, HEAD');
        return send(res, 405, 'read-only: GET and HEAD only\n');
      }
      const access = checkAccess(req, { token: beyondLoopback() ? token : null, port: server.address().port });
      if (!access.allowed) return send(res, access.status, `${access.message}\n`, undefined, head);
      if (access.setCookie) res.setHeader('Set-Cookie', access.setCookie);
      // Only origin-form targets ("/path?query") are ours to answer.
      if (!req.url.startsWith('/')) throw new Refusal(403, 'not a path');
      const path = req.url.split('?')[0];
      if (PAGE_FILES[path]) return send(res, 200, pages[PAGE_FILES[path]], pageType(PAGE_FILES[path]), head);
      if (path === '/api/files') return send(res, 200, JSON.stringify(watch.list()), 'application/json', head);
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
  const token = newToken();
  const beyondLoopback = () => !isLoopbackAddress(server.address().address);
  server.token = token;
  server.beyondLoopback = beyondLoopback;
  // The address to give people: the host it is reached at, the port, and
  // the token when one is needed.
  server.pageAddress = (host) => {
    const shown = host.includes(':') ? `[${host}]` : host;
    return `http://${shown}:${server.address().port}/${beyondLoopback() ? `?token=${token}` : ''}`;
  };
  return server;
}
