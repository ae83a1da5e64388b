// Every request the page makes to ev-view's server goes through here, so that
// each carries the server's token when it has one. A server listening beyond
// loopback prints its address with "?token=..."; the page takes the token from
// its address once, keeps it in session storage (this tab, this origin, so
// this port alone) and takes it out of the address bar. It is sent in a
// header, never in a cookie: browsers send a host's cookies to every port of
// it, so another service on the same machine would receive them.

import { EventSource } from 'eventsource';

const STORAGE_KEY = 'ev-view-token';
let token;

// The server's token, or null on a server that needs none.
export function accessToken() {
  if (token !== undefined) return token;
  const address = new URL(location.href);
  const given = address.searchParams.get('token');
  if (given) {
    sessionStorage.setItem(STORAGE_KEY, given);
    address.searchParams.delete('token');
    history.replaceState(history.state, '', `${address.pathname}${address.search}${address.hash}`);
  }
  token = sessionStorage.getItem(STORAGE_KEY);
  return token;
}

function withToken(init = {}) {
  const headers = new Headers(init.headers);
  if (accessToken()) headers.set('Authorization', `Bearer ${accessToken()}`);
  return { ...init, headers };
}

// fetch() of a path of the server, the token added.
export const serverFetch = (path, init) => fetch(path, withToken(init));

// A stream of server-sent events whose requests carry the token (the
// browser's own EventSource sends no header of ours).
export const serverEvents = (path) => new EventSource(path, { fetch: (url, init) => fetch(url, withToken(init)) });
