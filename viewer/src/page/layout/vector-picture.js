// The panels as a vector picture (SVG), for a logbook or a talk: every
// shown marker, line and face of the layer projected by each panel's camera
// into its part of the picture, clipped to it, with the scales over it.

import { Vector3 } from 'three';

const FACE_OPACITY = 0.15;

const shown = (object) => {
  for (let o = object; o; o = o.parent) if (!o.visible) return false;
  return true;
};

const hex = (colors, i) =>
  `#${[0, 1, 2].map((k) => Math.round(Math.min(1, Math.max(0, colors[i + k])) * 255).toString(16).padStart(2, '0')).join('')}`;

const round = (v) => Math.round(v * 10) / 10;

// The elements of one pickable (display/heprep-layer.js) as the camera
// projects it into a width by height panel: SVG markup.
function project(pickable, camera, width, height) {
  const { kind, positions, object, pixels } = pickable;
  const colors = (object.geometry.attributes.color ?? object.geometry.attributes.markColor).array;
  const v = new Vector3();
  const at = (i) => {
    v.set(positions[i], positions[i + 1], positions[i + 2]).project(camera);
    return v.z < -1 || v.z > 1 ? null : [round(((v.x + 1) / 2) * width), round(((1 - v.y) / 2) * height)];
  };
  const out = [];
  const step = kind === 'markers' ? 3 : kind === 'segments' ? 6 : 9;
  for (let i = 0; i + step <= positions.length; i += step) {
    const points = [];
    for (let k = 0; k < step; k += 3) points.push(at(i + k));
    if (points.some((p) => !p)) continue;
    const colour = hex(colors, i);
    if (kind === 'markers') out.push(`<circle cx="${points[0][0]}" cy="${points[0][1]}" r="${pixels / 2}" fill="none" stroke="${colour}" stroke-width="1.5"/>`);
    else if (kind === 'segments') out.push(`<line x1="${points[0][0]}" y1="${points[0][1]}" x2="${points[1][0]}" y2="${points[1][1]}" stroke="${colour}"/>`);
    else out.push(`<polygon points="${points.map((p) => p.join(',')).join(' ')}" fill="${colour}" fill-opacity="${FACE_OPACITY}"/>`);
  }
  return out.join('');
}

// views: [{ id, rect, camera }] (the panels, or the one view); pickables:
// the layer's; scales: the axes' SVG markup; background: a CSS colour.
export function vectorPicture({ width, height, views, pickables, scales, background }) {
  const parts = [`<rect width="${width}" height="${height}" fill="${background}"/>`];
  views.forEach(({ rect, camera }, n) => {
    camera.updateMatrixWorld();
    const drawn = pickables.filter((p) => shown(p.object)).map((p) => project(p, camera, rect.width, rect.height));
    parts.push(
      `<clipPath id="panel-${n}"><rect width="${rect.width}" height="${rect.height}"/></clipPath>`,
      `<g transform="translate(${rect.x},${rect.y})" clip-path="url(#panel-${n})">${drawn.join('')}</g>`,
    );
  });
  // The scales are an SVG of their own, nested whole with their colours.
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}">${parts.join('')}${scales}</svg>`;
}
