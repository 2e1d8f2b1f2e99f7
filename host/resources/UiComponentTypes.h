#pragma once
// The UI toolkit's components as object templates name them, with the
// fields templates set. An image's "sprite" is a sprite path below the UI
// atlas folder ("common/btn_ok"), loaded through the resource manager.
//
//   {"type": "Image", "sprite": "common/btn_ok", "color": [1, 1, 1, 1],
//    "raycastTarget": true, "imageType": "Sliced", "preserveAspect": false, "fillAmount": 1}
//   {"type": "RawImage", "color": [...], "raycastTarget": true}
//   {"type": "Button", "interactable": true}
//   {"type": "Text", "text": "...", "fontSize": 14, "color": [...]}
//   {"type": "Slider", "minValue": 0, "maxValue": 1, "value": 0}
//   {"type": "Canvas", "sortingOrder": 0}
//   {"type": "CanvasScaler"}
//   {"type": "GraphicRaycaster"}
//   transform {"type": "RectTransform", "anchorMin": [x, y], "anchorMax": [x, y],
//              "pivot": [x, y], "sizeDelta": [w, h], "anchoredPosition": [x, y]}
void RegisterUiComponentTypes();
