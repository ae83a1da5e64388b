// HepRep colour values → { r, g, b, a } with components from 0 to 1.
// HepRep writes "R,G,B" or "R,G,B,A" with components from 0 to 255; some
// producers write fractions ("0.5,0.5,1.0"), a few a colour name or "#RRGGBB".

// A Map, not an object: a file's colour named "constructor" or "__proto__"
// must find nothing, not a property every object inherits.
const NAMES = new Map(Object.entries({
  black: [0, 0, 0], white: [255, 255, 255], red: [255, 0, 0], green: [0, 255, 0],
  blue: [0, 0, 255], yellow: [255, 255, 0], cyan: [0, 255, 255], magenta: [255, 0, 255],
  gray: [128, 128, 128], grey: [128, 128, 128], lightgray: [192, 192, 192],
  darkgray: [64, 64, 64], orange: [255, 200, 0], pink: [255, 175, 175],
  brown: [165, 42, 42], purple: [128, 0, 128],
}));

const clamp = (v) => Math.min(1, Math.max(0, v));

// Returns null for text that names no colour.
export function parseColor(text) {
  if (typeof text !== 'string') return null;
  const t = text.trim().toLowerCase();
  if (NAMES.has(t)) {
    const [r, g, b] = NAMES.get(t);
    return { r: r / 255, g: g / 255, b: b / 255, a: 1 };
  }
  const hex = /^#([0-9a-f]{6})$/.exec(t);
  if (hex) {
    const n = parseInt(hex[1], 16);
    return { r: (n >> 16) / 255, g: ((n >> 8) & 255) / 255, b: (n & 255) / 255, a: 1 };
  }
  const parts = t.split(',').map((p) => p.trim());
  if (parts.length !== 3 && parts.length !== 4) return null;
  if (!parts.every((p) => /^[+]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?$/.test(p))) return null;
  const values = parts.map(Number);
  const fractions = parts.some((p) => p.includes('.')) && values.every((v) => v <= 1);
  const scale = fractions ? 1 : 255;
  const [r, g, b, a] = values.map((v) => clamp(v / scale));
  return { r, g, b, a: a ?? 1 };
}
