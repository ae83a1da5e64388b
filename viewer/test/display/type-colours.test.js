// The colours of "colour by type": readable on both themes' backgrounds,
// apart from one another, and apart from what the display draws besides
// (the detector's blue and grey, the selection's magenta, the fits' red).

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { PALETTE } from '../../src/page/display/type-colours.js';
import { viewerDir } from '../support/paths.js';

const rgb = (hex) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
const linear = (c) => (c / 255 <= 0.03928 ? c / 255 / 12.92 : ((c / 255 + 0.055) / 1.055) ** 2.4);
const luminance = (hex) => rgb(hex).reduce((sum, c, i) => sum + [0.2126, 0.7152, 0.0722][i] * linear(c), 0);
const contrast = (a, b) => {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
};
// CIE L*a*b* (D65) and the distance in it (ΔE 1976): about 2.3 is the least
// difference seen, 20 and more reads as another colour.
function lab(hex) {
  const [r, g, b] = rgb(hex).map(linear);
  const xyz = [
    (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047,
    0.2126 * r + 0.7152 * g + 0.0722 * b,
    (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883,
  ].map((t) => (t > 0.008856 ? Math.cbrt(t) : 7.787 * t + 16 / 116));
  return [116 * xyz[1] - 16, 500 * (xyz[0] - xyz[1]), 200 * (xyz[1] - xyz[2])];
}
const distance = (a, b) => Math.hypot(...lab(a).map((c, i) => c - lab(b)[i]));

// The two themes' display backgrounds, as the page's style sets them.
const css = readFileSync(join(viewerDir, 'src', 'page', 'viewer.css'), 'utf8');
const backgrounds = [...css.matchAll(/--view-bg: (#[0-9a-f]{6})/g)].map((m) => m[1]);
const OTHERS = { 'TOF blue': '#0080ff', 'tracker grey': '#808080', highlight: '#ff3df5', 'fit red': '#ff0000' };

test('the palette reads on both backgrounds and keeps apart from the rest of the picture and itself', () => {
  assert.equal(backgrounds.length, 2, 'the dark and the light background');
  const problems = [];
  for (const colour of PALETTE) {
    for (const bg of backgrounds) if (contrast(colour, bg) < 2.5) problems.push(`${colour} on ${bg}: contrast ${contrast(colour, bg).toFixed(2)}`);
    for (const [name, other] of Object.entries(OTHERS)) if (distance(colour, other) < 25) problems.push(`${colour} near the ${name}`);
  }
  PALETTE.forEach((a, i) => PALETTE.slice(i + 1).forEach((b) => distance(a, b) < 20 && problems.push(`${a} and ${b} alike`)));
  assert.deepEqual(problems, []);
});
