// A host of the tests' own to stand for "the network": a network namespace
// joined to this one by a veth pair, one /30 of 10.200.0.0/16 between the two
// ends and nothing else, so what is sent to it reaches no machine but this
// one, and what comes from it arrives from an address that is not loopback.
// One per test process, named by its pid so that suites run side by side do
// not meet. Making it needs root and the ip command (iproute2); where it
// cannot be made, testHost() returns { skip: reason } for the tests that
// need it to be skipped with.

import { spawn, spawnSync } from 'node:child_process';

const PREFIX = 'ev-view-test-';
const SUBNETS = 1 << 14; // the /30s of 10.200.0.0/16

function ip(args) {
  const r = spawnSync('ip', args, { encoding: 'utf8', timeout: 10000 });
  if (r.error) return { ok: false, message: r.error.code === 'ENOENT' ? 'no ip command (iproute2)' : r.error.message };
  return { ok: r.status === 0, out: r.stdout, message: (r.stderr || r.stdout).trim() };
}

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch (e) {
    return e.code === 'EPERM';
  }
};

// Namespaces left by a test process that ended before it could remove its
// own (killed at a timeout); deleting one takes its veth pair with it.
function removeLeftovers(own) {
  const listed = ip(['netns', 'list']);
  if (!listed.ok) return;
  for (const line of listed.out.split('\n')) {
    const name = line.split(' ')[0];
    if (!name.startsWith(PREFIX)) continue;
    const pid = Number(name.slice(PREFIX.length));
    if (name === own || !Number.isInteger(pid) || !alive(pid)) ip(['netns', 'del', name]);
  }
}

// A /30 no route of this namespace already covers: neither another test's
// host nor a network this machine is on.
function freeSubnet(start) {
  for (let i = 0; i < SUBNETS; i++) {
    const n = (start + i) % SUBNETS;
    const [c, d] = [n >> 6, (n & 63) << 2];
    const covered = ['1', '2'].some((last) => {
      const routes = ip(['-4', 'route', 'show', 'to', 'match', `10.200.${c}.${d + Number(last)}`]);
      return !routes.ok || routes.out.split('\n').some((r) => r.trim() && !r.startsWith('default'));
    });
    if (!covered) return [`10.200.${c}.${d + 1}`, `10.200.${c}.${d + 2}`];
  }
  return null;
}

let made = null;

// { name, address (the host's, inside its namespace), rootAddress (this
// namespace's end, the host's way here), command(file, args) (the same run
// on the host), run(file, args, timeoutMs), remove() }, or { skip: reason }.
export function testHost() {
  if (made) throw new Error('one test host per process');
  if (process.getuid?.() !== 0) return { skip: 'a test host needs a network namespace, and making one needs root' };
  const name = `${PREFIX}${process.pid}`;
  const veth = `evt${process.pid}`;
  removeLeftovers(name);
  const created = ip(['netns', 'add', name]);
  if (!created.ok) return { skip: `cannot make a network namespace: ${created.message}` };
  const remove = () => {
    if (made !== host) return;
    made = null;
    ip(['netns', 'del', name]);
    process.off('exit', remove);
  };
  const host = { name, remove };
  made = host;
  // Removed however the process ends, short of being killed.
  process.on('exit', remove);
  const subnet = freeSubnet(process.pid);
  if (!subnet) {
    remove();
    return { skip: 'no /30 of 10.200.0.0/16 is free for a test host' };
  }
  const [rootAddress, address] = subnet;
  const steps = [
    ['link', 'add', veth, 'type', 'veth', 'peer', 'name', 'eth0', 'netns', name],
    ['addr', 'add', `${rootAddress}/30`, 'dev', veth],
    ['link', 'set', veth, 'up'],
    ['-n', name, 'addr', 'add', `${address}/30`, 'dev', 'eth0'],
    ['-n', name, 'link', 'set', 'eth0', 'up'],
    ['-n', name, 'link', 'set', 'lo', 'up'],
  ];
  for (const step of steps) {
    const done = ip(step);
    if (!done.ok) {
      remove();
      return { skip: `cannot join a network namespace to this one (ip ${step.join(' ')}): ${done.message}` };
    }
  }
  const command = (file, args = []) => ['ip', ['netns', 'exec', name, file, ...args]];
  return Object.assign(host, {
    address,
    rootAddress,
    command,
    // { status, stdout, stderr } of a command run on the host, killed if it
    // runs past timeoutMs.
    run(file, args, timeoutMs = 20000) {
      return new Promise((resolve, reject) => {
        const child = spawn(...command(file, args), { stdio: ['ignore', 'pipe', 'pipe'] });
        let stdout = '';
        let stderr = '';
        const timer = setTimeout(() => child.kill('SIGKILL'), timeoutMs);
        child.stdout.on('data', (c) => (stdout += c));
        child.stderr.on('data', (c) => (stderr += c));
        child.on('error', reject);
        child.on('close', (status, signal) => {
          clearTimeout(timer);
          resolve({ status: signal ? signal : status, stdout, stderr });
        });
      });
    },
  });
}
