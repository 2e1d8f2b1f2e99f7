/*
 * Supplies one JSON panel as a string constant, so its users all work from the same text. The root
 * carries the canvas and the panel-wide components, and its children carry the controls, some with
 * nested objects for a fill, scroll content or masked words. Components point at one another by
 * object path, which ties the pieces into a working panel.
 */
#pragma once
// A panel template with one object per UI control kind, with the fields
// panels set: compiled and instantiated by the UI tests, and built by
// velto-pack itself in the pipeline's tests.

namespace velto_test {

// A ref is a path from the root, not from the object that holds it: the bar names its own child as
// Bar/Fill, and an empty ref means the root, where the TabGroup sits. Renaming or moving an object
// therefore means changing the refs to it. Some refs name children that come later in the text, so
// they can be resolved only once those objects exist. The fill stretches over the 200 by 20 bar
// less 20 and 4, giving 180 by 16, and starts 10 from the left, which leaves 10 on the right. Keep
// the spelling segements, since it matches the component's field.
inline constexpr const char* kEveryControlTemplate = R"({"name": "Panel", "transform": {"type": "RectTransform", "sizeDelta": [400, 300]},
 "components": [{"type": "Canvas"}, {"type": "GraphicRaycaster"}, {"type": "CanvasGroup", "alpha": 0.5},
                {"type": "UILuaBridge", "EnabledUpdate": true}, {"type": "TabGroup"}],
 "children": [
  {"name": "Tab", "components": [{"type": "Image"}, {"type": "Tab", "isOn": true, "group": {"ref": "", "component": "TabGroup"}}]},
  {"name": "Button", "components": [{"type": "Image"}, {"type": "Button"}, {"type": "UIEventListener"}]},
  {"name": "Rich", "components": [{"type": "SuperText", "text": "<a href=x color=red click_color=blue>go</a>", "alignment": "MiddleCenter"}]},
  {"name": "Label", "components": [{"type": "Text", "text": "hi"}]},
  {"name": "Input", "components": [{"type": "Image"}, {"type": "InputField", "characterLimit": 8, "text": "abc",
      "textComponent": {"ref": "Label", "component": "Text"}}]},
  {"name": "Toggle", "components": [{"type": "Image"}, {"type": "Toggle", "isOn": true}, {"type": "ToggleGroup"}]},
  {"name": "Slider", "components": [{"type": "Slider", "value": 0.25}]},
  {"name": "Choice", "components": [{"type": "Image"}, {"type": "Dropdown", "options": ["a", "b"], "value": 1}]},
  {"name": "Raw", "components": [{"type": "RawImage"}]},
  {"name": "Bar", "transform": {"type": "RectTransform", "sizeDelta": [200, 20]},
   "components": [{"type": "ProgressBar", "aniTime": 0, "value": 0.5, "FrontImage": {"ref": "Bar/Fill", "component": "Image"}}],
   "children": [{"name": "Fill", "transform": {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                 "pivot": [0, 0.5], "anchoredPosition": [10, 0], "sizeDelta": [-20, -4]}, "components": [{"type": "Image"}]}]},
  {"name": "Switch", "components": [{"type": "Switch", "isOn": false, "aniTime": 0.2}]},
  {"name": "List", "components": [{"type": "Image"}, {"type": "Mask", "showMaskGraphic": false},
      {"type": "ScrollRect", "horizontal": false, "movementType": "Clamped", "content": {"ref": "List/Content"}}],
   "children": [{"name": "Content", "components": [{"type": "VerticalLayoutGroup", "padding": [1, 2, 3, 4], "spacing": 5},
      {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"}]}]},
  {"name": "Grid", "components": [{"type": "GridLayoutGroup", "cellSize": [50, 50], "constraint": "FixedColumnCount"},
      {"type": "HorizontalLayoutGroup", "enabled": false}, {"type": "RectMask2D"}, {"type": "LayoutElement", "preferredHeight": 30}]},
  {"name": "Scrollbar", "components": [{"type": "Scrollbar", "direction": "BottomToTop", "size": 0.3}]},
  {"name": "Ring", "components": [{"type": "CircleImage", "fill": false, "segements": 12}, {"type": "BaseImage", "enabled": false}]},
  {"name": "Frames", "components": [{"type": "UIEffect", "mFPS": 12, "mLoop": false, "sprites": []}]},
  {"name": "Mask", "components": [{"type": "TextMask", "speed": 40}, {"type": "Mask"}],
   "children": [{"name": "Words", "components": [{"type": "BoundText", "text": "x"}]}]},
  {"name": "Bg", "components": [{"type": "Image"}, {"type": "Panel_Bg"}, {"type": "Panel_BgEffect", "effectType": -1},
      {"type": "UIColor", "EffectType": 0}]}
 ]})";

}  // namespace velto_test
