// The view in the page's address, so that a copied link shows a colleague
// the same picture: the event's id, then (when not the defaults) the view,
// the hidden types and the cuts:
//   #<id>?view=side&hide=<path>,<path>&cut=<path>|<name>|<min>|<max>;...
// Every part is percent-encoded, so no separator can come from a name.

const VIEWS = new Set(['shift', 'side', 'beam', '3d']);
const DEFAULT_VIEW = 'shift';

// { id (or null), view, hidden: [path], cuts: [{ path, names, type, name, min, max }] }
export function readAddress(hash) {
  const text = hash.startsWith('#') ? hash.slice(1) : hash;
  const at = text.indexOf('?');
  const id = decodeURIComponent(at === -1 ? text : text.slice(0, at)) || null;
  const query = new URLSearchParams(at === -1 ? '' : text.slice(at + 1));
  const view = VIEWS.has(query.get('view')) ? query.get('view') : DEFAULT_VIEW;
  const hidden = (query.get('hide') ?? '').split(',').filter(Boolean).map(decodeURIComponent);
  const cuts = (query.get('cut') ?? '')
    .split(';')
    .filter(Boolean)
    .map((part) => part.split('|').map(decodeURIComponent))
    .filter((fields) => fields.length === 4 && fields[3] !== '' && Number.isFinite(Number(fields[2])) && Number.isFinite(Number(fields[3])))
    .map(([path, name, min, max]) => {
      const names = path.split('/').map(decodeURIComponent);
      return { path, names, type: names[names.length - 1], name, min: Number(min), max: Number(max) };
    });
  return { id, view, hidden, cuts };
}

export function writeAddress({ id, view, hidden, cuts }) {
  const query = new URLSearchParams();
  if (view !== DEFAULT_VIEW) query.set('view', view);
  if (hidden.length) query.set('hide', hidden.map(encodeURIComponent).join(','));
  if (cuts.length) query.set('cut', cuts.map((c) => [c.path, c.name, c.min, c.max].map((v) => encodeURIComponent(String(v))).join('|')).join(';'));
  const rest = query.toString();
  return `#${encodeURIComponent(id)}${rest ? `?${rest}` : ''}`;
}
