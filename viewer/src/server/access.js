// Who may read the folder. A request that reached us on a loopback address
// must name a loopback host in its Host header: any other name means a page
// elsewhere reached us through a name it controls (DNS rebinding). A server
// listening beyond loopback also wants its random token, given once in the
// address it prints and then sent by the page with every request, in an
// Authorization header. Never in a cookie: browsers do not keep a host's
// cookies apart by port, so every other service on the host would get it.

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

// The token of an "Authorization: Bearer TOKEN" header (the scheme's name in
// any case, as HTTP has it), or undefined.
function bearerToken(header) {
  const m = /^bearer +([A-Za-z0-9_-]+)$/i.exec(header ?? '');
  return m ? m[1] : undefined;
}

// The verdict on one request: { allowed: true } or { allowed: false, status,
// message }. token: null for a server on loopback alone. open: a request for
// the page's own code and style, which hold nothing of the folder and must
// load before the page can send the token.
export function checkAccess(req, { token, open = false }) {
  if (isLoopbackAddress(req.socket.localAddress) && !hostIsLoopback(req.headers.host)) {
    return { allowed: false, status: 403, message: 'unexpected Host' };
  }
  if (!token || open || sameSecret(bearerToken(req.headers.authorization), token)) return { allowed: true };
  return { allowed: false, status: 403, message: 'this address needs its token: open the address ev-view printed, with its ?token=' };
}
