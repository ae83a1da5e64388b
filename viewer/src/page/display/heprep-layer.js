// Drawables (from heprep/drawables.js) → three.js objects: one group per
// HepRep type, nested as the type tree is, so hiding a type hides everything
// under it. Inside a type, objects of one kind are merged into one batch (one
// draw call), and each batch remembers which drawable (and which point of it)
// every marker, segment and triangle came from, for picking.

import {
  Box3,
  BufferGeometry,
  DoubleSide,
  Float32BufferAttribute,
  Group,
  LineBasicMaterial,
  LineSegments,
  Mesh,
  MeshLambertMaterial,
  Points,
  ShapeUtils,
  Vector2,
} from 'three';
import { kindOf } from '../../heprep/draw-kinds.js';
import { markerMaterial, markPixels } from './markers.js';

const FACE_OPACITY = 0.22;
// Seen face on in a flat view, the faces of a whole row of stations lie one
// over another: fainter there, so they do not veil the event.
const FLAT_FACE_OPACITY = 0.06;

// One material of each kind for every layer, so that showing the next event
// compiles no shader again. Lines are one pixel wide: three's wide lines
// (LineSegments2) cost software WebGL a frame rate of 4 per second with 20
// helices, against 60 for these.
const materials = {
  faces: new MeshLambertMaterial({ vertexColors: true, transparent: true, opacity: FACE_OPACITY, side: DoubleSide, depthWrite: false }),
  lines: new LineBasicMaterial({ vertexColors: true }),
  markers: new Map(),
};

// Faces as the 3D view (false) or a flat projection (true) shows them.
export function setFlatFaces(flat) {
  materials.faces.opacity = flat ? FLAT_FACE_OPACITY : FACE_OPACITY;
}

// Markers of one shape and size share a material and a batch.
const markerKey = (markName, pixels) => `${markName.toLowerCase()}|${pixels}`;

function markers(markName, pixels) {
  const key = markerKey(markName, pixels);
  if (!materials.markers.has(key)) materials.markers.set(key, markerMaterial(markName, pixels));
  return materials.markers.get(key);
}

const finite = (p) => Number.isFinite(p.x) && Number.isFinite(p.y) && Number.isFinite(p.z);

// Triangles of a planar polygon, as index triples; none when it is degenerate.
function triangulate(points) {
  const n = points.length;
  if (n < 3) return [];
  if (n === 3) return [[0, 1, 2]];
  let nx = 0;
  let ny = 0;
  let nz = 0;
  for (let i = 0; i < n; i++) {
    const a = points[i];
    const b = points[(i + 1) % n];
    nx += (a.y - b.y) * (a.z + b.z);
    ny += (a.z - b.z) * (a.x + b.x);
    nz += (a.x - b.x) * (a.y + b.y);
  }
  const [ax, ay, az] = [Math.abs(nx), Math.abs(ny), Math.abs(nz)];
  if (ax + ay + az === 0) return [];
  // Project onto the coordinate plane the polygon faces most.
  const flat =
    az >= ax && az >= ay
      ? points.map((p) => new Vector2(p.x, p.y))
      : ax >= ay
        ? points.map((p) => new Vector2(p.y, p.z))
        : points.map((p) => new Vector2(p.z, p.x));
  return ShapeUtils.triangulateShape(flat, []);
}

class Batch {
  constructor() {
    this.positions = [];
    this.colors = [];
    this.refs = [];
  }

  vertex(p, c) {
    this.positions.push(p.x, p.y, p.z);
    this.colors.push(c.r, c.g, c.b);
  }
}

function typeBatches() {
  return { markers: new Map(), tracks: new Batch(), faces: new Batch(), edges: new Batch() };
}

// Markers at the points of the given indices.
function addMarkers(batches, d, indices) {
  if (!indices.length) return;
  const pixels = markPixels(d.markSize);
  const key = markerKey(d.markName, pixels);
  let batch = batches.markers.get(key);
  if (!batch) {
    batch = Object.assign(new Batch(), { markName: d.markName, pixels });
    batches.markers.set(key, batch);
  }
  for (let k = 0; k < indices.length; k++) {
    const p = d.points[indices[k]];
    if (!finite(p)) continue;
    batch.vertex(p, d.markColor);
    batch.refs.push({ drawable: d, point: indices[k] });
  }
}

// Segments a→b into a batch; each remembers the drawable and the index of its
// first point (the panel shows the nearer end).
function addSegment(batch, d, i, j, color) {
  const a = d.points[i];
  const b = d.points[j];
  if (!finite(a) || !finite(b)) return;
  batch.vertex(a, color);
  batch.vertex(b, color);
  batch.refs.push({ drawable: d, point: i, other: j });
}

// The face through the points of the given indices, in triangles.
function addFace(batch, d, indices) {
  const loop = indices.map((i) => d.points[i]);
  for (const [a, b, c] of triangulate(loop)) {
    for (const k of [a, b, c]) batch.vertex(loop[k], d.fillColor);
    batch.refs.push({ drawable: d, point: indices[a] });
  }
}

// A drawable as its kind's entry (heprep/draw-kinds.js) says: markers, lines
// and faces through its points. A solid's edges go with the detector's, which
// are drawn under the tracks.
function addDrawable(batches, d) {
  const kind = kindOf(d);
  if (kind.whole && !d.points.every(finite)) return;
  const n = d.points.length;
  addMarkers(batches, d, kind.markers(n));
  const lines = kind.role === 'solid' ? batches.edges : batches.tracks;
  const edges = kind.edges(n);
  for (let k = 0; k < edges.length; k++) addSegment(lines, d, edges[k][0], edges[k][1], d.lineColor);
  const faces = kind.faces(n);
  for (let k = 0; k < faces.length; k++) addFace(batches.faces, d, faces[k]);
}

function geometryOf(batch) {
  const g = new BufferGeometry();
  g.setAttribute('position', new Float32BufferAttribute(batch.positions, 3));
  return g;
}

// The types under a top type that draws solids belong to the detector; the
// others are the event's own (hits, tracks). Returns a flag per type id.
export function eventTypes(types, drawables) {
  const top = (id) => (types[id].parent === -1 ? id : top(types[id].parent));
  const detectorTops = new Set(drawables.filter((d) => kindOf(d).role === 'solid').map((d) => top(d.typeId)));
  return types.map((t) => !detectorTops.has(top(t.id)));
}

// Returns { object, groups (per type id), own (per type id: the objects
// drawing the type's own drawables, not its subtypes'), isEvent (per type
// id, from eventTypes), pickables, bounds
// (the detector's), eventBounds (the event's own objects'), dispose }.
// pickables: [{ kind: 'markers' | 'segments' | 'faces', typeId, object,
// positions, refs, pixels }], positions being the geometry's own array
// (x, y, z per vertex).
export function buildLayer({ types, drawables }) {
  const object = new Group();
  object.name = 'HepRep';
  const groups = types.map((t) => Object.assign(new Group(), { name: t.path }));
  types.forEach((t) => (t.parent === -1 ? object : groups[t.parent]).add(groups[t.id]));

  const perType = types.map(typeBatches);
  for (const d of drawables) addDrawable(perType[d.typeId], d);

  const isEvent = eventTypes(types, drawables);
  const own = types.map(() => []);
  const pickables = [];
  const solidBounds = new Box3();
  const allBounds = new Box3();
  const eventBounds = new Box3();
  const grow = (box, positions) => {
    for (let i = 0; i < positions.length; i += 3) box.expandByPoint({ x: positions[i], y: positions[i + 1], z: positions[i + 2] });
  };

  perType.forEach((batches, typeId) => {
    const group = groups[typeId];
    const add = (kind, obj, batch, extra = {}) => {
      group.add(obj);
      own[typeId].push(obj);
      pickables.push({ kind, typeId, object: obj, positions: obj.geometry.attributes.position.array, refs: batch.refs, ...extra });
      grow(allBounds, batch.positions);
      if (isEvent[typeId]) grow(eventBounds, batch.positions);
    };
    if (batches.faces.refs.length) {
      const g = geometryOf(batches.faces);
      g.setAttribute('color', new Float32BufferAttribute(batches.faces.colors, 3));
      g.computeVertexNormals();
      add('faces', new Mesh(g, materials.faces), batches.faces);
      grow(solidBounds, batches.faces.positions);
    }
    if (batches.edges.refs.length) {
      const g = geometryOf(batches.edges);
      g.setAttribute('color', new Float32BufferAttribute(batches.edges.colors, 3));
      add('segments', new LineSegments(g, materials.lines), batches.edges);
    }
    if (batches.tracks.refs.length) {
      const g = geometryOf(batches.tracks);
      g.setAttribute('color', new Float32BufferAttribute(batches.tracks.colors, 3));
      const lines = new LineSegments(g, materials.lines);
      // Tracks over the detector's edges.
      lines.renderOrder = 1;
      add('segments', lines, batches.tracks);
    }
    for (const batch of batches.markers.values()) {
      if (!batch.refs.length) continue;
      const g = geometryOf(batch);
      g.setAttribute('markColor', new Float32BufferAttribute(batch.colors, 3));
      const points = new Points(g, markers(batch.markName, batch.pixels));
      points.renderOrder = 2;
      add('markers', points, batch, { pixels: batch.pixels });
    }
  });

  return {
    object,
    groups,
    own,
    isEvent,
    pickables,
    // The detector when the file has one (faces), else everything drawn.
    bounds: solidBounds.isEmpty() ? allBounds : solidBounds,
    eventBounds,
    // The materials are shared and stay.
    dispose() {
      object.traverse((o) => o.geometry?.dispose());
    },
  };
}
