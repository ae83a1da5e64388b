// Point markers drawn at a fixed size on screen, in the shape HepRep's
// MarkName asks for, whatever the distance to the camera.

import { ShaderMaterial } from 'three';

const SHAPES = { box: 0, square: 0, cross: 1, plus: 2, star: 3, circle: 4, diamond: 5 };
const DOT = 6;

const DEFAULT_MARK_PIXELS = 11;

function shapeOf(markName) {
  return SHAPES[markName.toLowerCase()] ?? DOT;
}

// HepRep's MarkSize (in producers' units of about two pixels) → pixels.
export function markPixels(markSize) {
  return markSize > 0 ? Math.min(40, Math.max(5, Math.round(markSize * 2 + 3))) : DEFAULT_MARK_PIXELS;
}

const vertexShader = `
  attribute vec3 markColor;
  uniform float pixels;
  varying vec3 vColor;
  void main() {
    vColor = markColor;
    gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0);
    gl_PointSize = pixels;
  }
`;

// p runs from -1 to 1 across the marker; stroke is the line width in that unit.
const fragmentShader = `
  uniform int shape;
  uniform float stroke;
  varying vec3 vColor;
  void main() {
    vec2 p = gl_PointCoord * 2.0 - 1.0;
    float ax = abs(p.x), ay = abs(p.y);
    float alpha = 1.0;
    if (shape == 0) {
      if (max(ax, ay) < 1.0 - stroke) alpha = 0.3;
    } else if (shape == 1) {
      if (abs(ax - ay) > stroke) discard;
    } else if (shape == 2) {
      if (ax > stroke * 0.5 && ay > stroke * 0.5) discard;
    } else if (shape == 3) {
      if (abs(ax - ay) > stroke && ax > stroke * 0.5 && ay > stroke * 0.5) discard;
    } else if (shape == 4) {
      float r = length(p);
      if (r > 1.0 || r < 1.0 - stroke) discard;
    } else if (shape == 5) {
      if (ax + ay > 1.0) discard;
      if (ax + ay < 1.0 - stroke) alpha = 0.3;
    } else {
      if (dot(p, p) > 1.0) discard;
    }
    gl_FragColor = vec4(vColor, alpha);
  }
`;

export function markerMaterial(markName, pixels) {
  const ratio = globalThis.devicePixelRatio || 1;
  const size = pixels * ratio;
  return new ShaderMaterial({
    uniforms: {
      pixels: { value: size },
      shape: { value: shapeOf(markName) },
      // Lines about two pixels wide, whatever the marker's size.
      stroke: { value: Math.min(0.9, (2 * 2.2 * ratio) / size) },
    },
    vertexShader,
    fragmentShader,
    transparent: true,
    depthWrite: false,
  });
}
