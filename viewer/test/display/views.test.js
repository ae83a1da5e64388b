// How the cameras frame a box: every corner in view, the box as large as the
// canvas allows, the flat views looking straight along their axis.

import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { Box3, OrthographicCamera, PerspectiveCamera, Vector3 } from 'three';
import { orthographicFrame, paddedBox, perspectiveFrame, VIEWS } from '../../src/page/display/views.js';

const WIDTH = 800;
const HEIGHT = 600;
// The exporter's detector: 600 mm across, 16 m along the beam.
const detector = new Box3(new Vector3(-300, -300, 4975), new Vector3(300, 300, 21025));
const corners = (box) =>
  [0, 1, 2, 3, 4, 5, 6, 7].map((i) => new Vector3(i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y, i & 4 ? box.max.z : box.min.z));

function place(camera, pose) {
  camera.position.fromArray(pose.position);
  camera.lookAt(new Vector3().fromArray(pose.target));
  camera.updateMatrixWorld();
  camera.updateProjectionMatrix();
  return camera;
}

// Corners of the box in the camera's normalised device coordinates.
const onScreen = (camera, pose, box) => corners(box).map((c) => c.project(place(camera, pose)));

function orthographic(view, box) {
  const pose = orthographicFrame(VIEWS[view].toCamera, box, WIDTH, HEIGHT);
  const camera = new OrthographicCamera(-WIDTH / 2, WIDTH / 2, HEIGHT / 2, -HEIGHT / 2, pose.near, pose.far);
  camera.zoom = pose.zoom;
  return onScreen(camera, pose, box);
}

const inView = (points) => points.every((p) => Math.abs(p.x) <= 1 && Math.abs(p.y) <= 1 && p.z >= -1 && p.z <= 1);
const span = (points, axis) => Math.max(...points.map((p) => p[axis])) - Math.min(...points.map((p) => p[axis]));

describe('framing a box', () => {
  const boxes = [
    ['the detector', detector],
    ['one tracker\'s track points', new Box3(new Vector3(50, 70, 13908), new Vector3(97, 122, 15109))],
    ['a single point', new Box3(new Vector3(10, 20, 14000), new Vector3(10, 20, 14000))],
  ];

  for (const view of ['side', 'beam']) {
    test(`${view}: every corner in view, the box filling the canvas across or down`, () => {
      for (const [name, box] of boxes) {
        const points = orthographic(view, paddedBox(box));
        assert.ok(inView(points), `${name}: a corner out of view`);
        const fill = Math.max(span(points, 'x'), span(points, 'y')) / 2;
        assert.ok(fill > 0.9 && fill <= 1, `${name}: fills ${fill} of the canvas`);
      }
    });
  }

  test('3d: every corner in view from the nearest distance that allows it', () => {
    for (const [name, box] of boxes) {
      const camera = new PerspectiveCamera(40, WIDTH / HEIGHT, 1, 1e6);
      const pose = perspectiveFrame(VIEWS['3d'].toCamera, box, 40, WIDTH / HEIGHT);
      const points = onScreen(camera, pose, paddedBox(box));
      assert.ok(inView(points), `${name}: a corner out of view`);
      const fill = Math.max(...points.map((p) => Math.max(Math.abs(p.x), Math.abs(p.y))));
      assert.ok(fill > 0.85, `${name}: reaches only ${fill} of the canvas`);
    }
  });

  test('the side view has the beam left to right, the beam view looks downstream, both with y up', () => {
    const side = orthographicFrame(VIEWS.side.toCamera, detector, WIDTH, HEIGHT);
    assert.ok(side.position[0] < side.target[0], 'the side camera is not on the -x side');
    const camera = new OrthographicCamera(-WIDTH / 2, WIDTH / 2, HEIGHT / 2, -HEIGHT / 2, side.near, side.far);
    camera.zoom = side.zoom;
    place(camera, side);
    const [upstream, downstream, top] = [new Vector3(0, 0, 5000), new Vector3(0, 0, 21000), new Vector3(0, 300, 13000)].map((p) => p.project(camera));
    assert.ok(upstream.x < downstream.x, 'the beam runs right to left');
    assert.ok(top.y > 0, 'y is down');
    const beam = orthographicFrame(VIEWS.beam.toCamera, detector, WIDTH, HEIGHT);
    assert.ok(beam.position[2] < detector.min.z, 'the beam camera is not upstream of the detector');
    // Far enough for the whole detector behind the near plane.
    assert.ok(beam.far - beam.near > detector.max.z - beam.position[2]);
  });

  test('a box thinner than a few centimetres is framed with room around it', () => {
    const point = paddedBox(new Box3(new Vector3(1, 2, 3), new Vector3(1, 2, 3)));
    const size = point.getSize(new Vector3());
    assert.deepEqual(size.toArray(), [60, 60, 60]);
    assert.deepEqual(point.getCenter(new Vector3()).toArray(), [1, 2, 3]);
    assert.deepEqual(paddedBox(detector).getSize(new Vector3()).toArray(), detector.getSize(new Vector3()).toArray());
  });
});
