#pragma once
// The scene view's components as object templates name them, with the
// fields templates set. A sprite is a sprite path (as images take it); a
// mesh is a built-in shape ("Plane", "Cube").
//
//   {"type": "Camera", "fieldOfView": 60, "nearClipPlane": 0.3, "farClipPlane": 1000,
//    "orthographic": false, "orthographicSize": 5, "depth": 0, "cullingMask": 4294967295,
//    "clearFlags": "SolidColor" | "Depth" | "Nothing", "backgroundColor": [r, g, b, a],
//    "rect": [x, y, width, height]}
//   {"type": "SpriteRenderer", "sprite": "common/coin", "color": [...], "flipX": false,
//    "flipY": false, "sortingLayerID": 0, "sortingOrder": 0}
//   {"type": "MeshRenderer", "mesh": "Cube", "color": [...], "lit": true, "cullBack": true,
//    "sortingLayerID": 0, "sortingOrder": 0}
void RegisterSceneComponentTypes();
