// Runs the built ev-view command: to completion, or as a server whose
// address it prints.

import { spawn } from 'node:child_process';
import { openBrowser, shown } from './chromium.js';
import { evView } from './paths.js';

// { status, stdout, stderr } of a run that ends by itself.
export function run(args, env = process.env) {
  return new Promise((resolve, reject) => {
    const child = spawn(evView, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (c) => (stdout += c));
    child.stderr.on('data', (c) => (stderr += c));
    child.on('error', reject);
    child.on('close', (status) => resolve({ status, stdout, stderr }));
  });
}

// Starts `ev-view ARGS` and resolves once it prints its address:
// { url (the page's, without a token), address (as printed, token and all),
// token (or undefined), output (text so far), stop() }. within: a test host
// (test-host.js) to run it on instead of here.
export function serve(args, env = process.env, { within } = {}) {
  return new Promise((resolve, reject) => {
    const [file, argv] = within ? within.command(evView, args) : [evView, args];
    const child = spawn(file, argv, { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    const timer = setTimeout(() => {
      child.kill();
      reject(new Error(`ev-view printed no address: ${output}`));
    }, 15000);
    const take = (chunk) => {
      output += chunk;
      const m = /(http:\/\/\S+?\/)(?:\?token=([\w-]+))?(?=\s)/.exec(output);
      if (m) {
        clearTimeout(timer);
        resolve({
          url: m[1],
          address: m[0],
          token: m[2],
          output: () => output,
          stop: () =>
            new Promise((done) => {
              child.once('close', done);
              child.kill('SIGTERM');
            }),
        });
      }
    };
    child.stdout.on('data', take);
    child.stderr.on('data', take);
    child.on('error', reject);
    child.on('close', (status) => {
      clearTimeout(timer);
      reject(new Error(`ev-view ended (${status}): ${output}`));
    });
  });
}

// ev-view serving the folders and a browser (openBrowser's options) showing
// the page's first event: { chromium (with its console errors), page, close() }.
export async function openServedPage(folders, browserOptions = {}) {
  const server = await serve(folders);
  let chromium;
  try {
    chromium = await openBrowser(browserOptions);
    await chromium.page.goto(server.url);
    await shown(chromium.page);
  } catch (e) {
    await chromium?.close();
    await server.stop();
    throw e;
  }
  return {
    chromium,
    page: chromium.page,
    async close() {
      await chromium.close();
      await server.stop();
    },
  };
}
