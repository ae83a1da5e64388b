// ev-view's server alone, on a large folder: the time from start to the full
// listing, its resident memory then, the CPU it uses while nothing changes
// (with a page's live stream open, as when someone looks), how soon a file
// rewritten in place is told on the stream, and the memory held by clients
// that ask for a large index and never read it.
//
//   EV_BUILD_DIR=build-release node viewer/bench/server-bench.mjs [--files 100000] [--idle 60] [--clients 50]
//
// (EV_VIEW_COMMAND=PATH measures another build of the command.)

import { spawn } from 'node:child_process';
import { copyFileSync, linkSync, readFileSync, utimesSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { connect } from 'node:net';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { remove, scratch } from '../test/support/folders.js';
import { evView, goldenEvent } from '../test/support/paths.js';

const { values } = parseArgs({
  options: { files: { type: 'string', default: '100000' }, idle: { type: 'string', default: '60' }, clients: { type: 'string', default: '50' } },
});
const FILES = Number(values.files);
const IDLE_SECONDS = Number(values.idle);
const CLIENTS = Number(values.clients);
// Lines of a Phoenix file whose index is about 16 MB of JSON.
const PHOENIX_EVENTS = 160000;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const TICKS = 100; // clock ticks per second of /proc/PID/stat on Linux
const cpuSeconds = (pid) => {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) / TICKS;
};
const residentMB = (pid) => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) / 1024;

function start(folder) {
  return new Promise((resolve, reject) => {
    const child = spawn(evView, [folder], { stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    const take = (chunk) => {
      output += chunk;
      const m = /(http:\/\/\S+?\/)/.exec(output);
      if (m) resolve({ child, url: m[1], stop: () => child.kill('SIGTERM') });
    };
    child.stdout.on('data', take);
    child.stderr.on('data', take);
    child.on('error', reject);
    child.on('close', (status) => reject(new Error(`ev-view ended (${status}): ${output}`)));
  });
}

// The live stream, as the page holds it: resolves with its listing; the
// returned object waits for a change naming a file.
function openStream(url) {
  return new Promise((resolve, reject) => {
    const waiting = [];
    const req = request(`${url}api/files/stream`, (res) => {
      let buffer = '';
      res.setEncoding('utf8');
      res.on('data', (chunk) => {
        buffer += chunk;
        for (let end = buffer.indexOf('\n\n'); end !== -1; end = buffer.indexOf('\n\n')) {
          const block = buffer.slice(0, end);
          buffer = buffer.slice(end + 2);
          const event = /^event: (.*)$/m.exec(block)?.[1];
          if (event === 'list') resolve({ close: () => req.destroy(), changed: (name) => new Promise((r) => waiting.push({ name, r })) });
          if (event === 'change') for (const w of waiting.filter((x) => block.includes(x.name))) w.r();
        }
      });
    });
    req.on('error', reject);
    req.end();
  });
}

// A file system allows some 65,000 links to one file: a copy of the event
// for each 50,000 names.
async function largeFolder() {
  const folder = scratch('bench-server');
  for (let i = 0; i < FILES; i++) {
    const source = join(folder, `.source-${Math.floor(i / 50000)}`);
    if (i % 50000 === 0) copyFileSync(goldenEvent, source);
    linkSync(source, join(folder, `DROVEvent_1862_${Math.floor(i / 10) + 1}_${i % 10}.heprep`));
  }
  // Old, as most files of a long run are.
  const old = new Date(Date.now() - 3600e3);
  utimesSync(join(folder, 'DROVEvent_1862_1_0.heprep'), old, old);
  return folder;
}

async function startAndIdle() {
  const folder = await largeFolder();
  try {
    const t0 = performance.now();
    const server = await start(folder);
    const listed = await fetch(`${server.url}api/files`).then((r) => r.json());
    const startSeconds = (performance.now() - t0) / 1000;
    const rss = residentMB(server.child.pid);
    const stream = await openStream(server.url);
    // What the start leaves to collect is not idle work.
    await sleep(10000);
    // Two windows: the first holds the collection Node makes once the
    // server has gone quiet after its start.
    const idle = [];
    for (let w = 0; w < 2; w++) {
      const before = cpuSeconds(server.child.pid);
      await sleep(IDLE_SECONDS * 1000);
      idle.push(cpuSeconds(server.child.pid) - before);
    }
    // An old file rewritten in place: how soon the stream says so.
    const name = 'DROVEvent_1862_1_0.heprep';
    const told = stream.changed(name);
    const t1 = performance.now();
    writeFileSync(join(folder, name), `${readFileSync(goldenEvent, 'utf8')}\n`);
    const noticed = await Promise.race([told.then(() => `${((performance.now() - t1) / 1000).toFixed(2)} s`), sleep(60000).then(() => 'not within 60 s')]);
    stream.close();
    server.stop();
    console.log(`${FILES} files (${listed.length} listed): start to full listing ${startSeconds.toFixed(2)} s, resident ${rss.toFixed(0)} MB; ` +
      `idle with a live stream open: ${idle.map((c) => `${c.toFixed(2)} CPU s`).join(', then ')} over ${IDLE_SECONDS} s each (${idle.map((c) => (c / IDLE_SECONDS).toFixed(3)).join(', ')} of a core); ` +
      `an old file rewritten in place told after ${noticed}`);
  } finally {
    remove(folder);
  }
}

async function slowClients() {
  const folder = scratch('bench-slow');
  try {
    const lines = ['{'];
    for (let i = 0; i < PHOENIX_EVENTS; i++) lines.push(`${i ? ',' : ''}"run 1 spill ${i} event 0":{"event number":0}`);
    lines.push('}', '');
    writeFileSync(join(folder, 'DROVEvents_1.json'), lines.join('\n'));
    const server = await start(folder);
    const pid = server.child.pid;
    const path = '/api/index/DROVEvents_1.json';
    const size = (await fetch(`${server.url}${path.slice(1)}`).then((r) => r.arrayBuffer())).byteLength;
    const base = residentMB(pid);
    const { port } = new URL(server.url);
    const sockets = [];
    for (let i = 0; i < CLIENTS; i++) {
      const socket = connect(Number(port), '127.0.0.1');
      socket.on('error', () => {});
      socket.write(`GET ${path} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n\r\n`);
      // Never read: what the server sent stays in its buffers.
      socket.pause();
      sockets.push(socket);
    }
    let peak = base;
    for (let i = 0; i < 20; i++) {
      await sleep(250);
      peak = Math.max(peak, residentMB(pid));
    }
    for (const s of sockets) s.destroy();
    await sleep(5000);
    const after = residentMB(pid);
    server.stop();
    console.log(`${CLIENTS} clients that never read a ${(size / 1e6).toFixed(1)} MB index: resident ${base.toFixed(0)} MB before, ${peak.toFixed(0)} MB at most while they wait, ${after.toFixed(0)} MB 5 s after they left`);
  } finally {
    remove(folder);
  }
}

console.log(`== ev-view's server (${evView})`);
await startAndIdle();
await slowClients();
