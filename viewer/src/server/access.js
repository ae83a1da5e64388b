// Who may read the folder. A request that reached us on a loopback address
// must name a loopback host in its Host header: any other name means a page
// elsewhere reached us through a name it controls (DNS rebinding). A server
// listening beyond loopback also wants its random token, given once in the
// address it prints and then carried by a cookie, as notebook servers do.

import { createHash, randomBytes, timingSafeEqual } from 'node:crypto';
import { BlockList, isIP } from 'node:net';

const loopback = new BlockList();
loopback.addSubnet('127.0.0.0', 8, 'ipv4');
loopback.addAddress('::1', 'ipv6');

// Whether an IP address (IPv4-mapped IPv6 included) is a loopback one; a
// name is not an address.
export function isLoopbackAddress(address) {
  const family = isIP(address ?? '');
  return family !== 0 && loopback.check(address, family === 6 ? 'ipv6' : 'ipv4');
}

// Whether a Host header names this machine by a loopback name: localhost, a
// loopback IPv4 address or a bracketed loopback IPv6 one, each with an
// optional port and nothing else.
export function hostIsLoopback(header) {
  const m = /^(?:\[([0-9a-fA-F:.]+)\]|([^:[\]]+))(?::\d{1,5})?$/.exec(header ?? '');
  if (!m) return false;
  if (m[1] !== undefined) return isIP(m[1]) === 6 && isLoopbackAddress(m[1]);
  return m[2] === 'localhost' || isLoopbackAddress(m[2]);
}

export const newToken = () => randomBytes(24).toString('base64url');

// Fixed-length digests, so the comparison takes the same time whatever the
// length or the first differing character of what was given.
const digest = (text) => createHash('sha256').update(text).digest();
const sameSecret = (given, token) => typeof given === 'string' && timingSafeEqual(digest(given), digest(token));

function cookieValue(header, name) {
  for (const part of (header ?? '').split(';')) {
    const at = part.indexOf('=');
    if (at !== -1 && part.slice(0, at).trim() === name) return part.slice(at + 1).trim();
  }
  return undefined;
}

// The verdict on one request: { allowed: true, setCookie? } or
// { allowed: false, status, message }. token: null for a server on loopback
// alone. The cookie is named after the port, so two servers on one host each
// keep their own.
export function checkAccess(req, { token, port }) {
  if (isLoopbackAddress(req.socket.localAddress) && !hostIsLoopback(req.headers.host)) {
    return { allowed: false, status: 403, message: 'unexpected Host' };
  }
  if (!token) return { allowed: true };
  const name = `ev-view-token-${port}`;
  if (sameSecret(cookieValue(req.headers.cookie, name), token)) return { allowed: true };
  const query = new URLSearchParams(req.url.includes('?') ? req.url.slice(req.url.indexOf('?') + 1) : '');
  if (sameSecret(query.get('token') ?? undefined, token)) {
    return { allowed: true, setCookie: `${name}=${token}; Path=/; HttpOnly; SameSite=Strict` };
  }
  return { allowed: false, status: 403, message: 'this address needs its token: open the address ev-view printed, with its ?token=' };
}
