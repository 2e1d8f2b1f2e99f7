#pragma once
// The rest of the UI toolkit and the host's widgets as object templates
// name them, with the fields templates set (values only; references to
// other objects of a template are wired by the template-reference
// mechanism or by scripts):
//
//   {"type": "Toggle", "interactable": true, "isOn": false}
//   {"type": "ScrollRect", "horizontal": false, "movementType": "Clamped", ...}
//   {"type": "VerticalLayoutGroup", "padding": [l, r, t, b], "spacing": 4, ...}
//   {"type": "CircleImage", "fill": false, "thickness": 5, "segements": 20}
//   {"type": "SuperText", "text": "<a href=x color=red click_color=blue>...</a>"}
//   {"type": "UIEffect", "sprites": ["fx/frame0", "fx/frame1"], "mFPS": 12}
//
// Registered once; safe to call from every place that needs the names
// (the Lua host, the game's composition root, the content pipeline).
void RegisterUiControlTypes();
