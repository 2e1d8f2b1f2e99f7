#pragma once
// A bar whose fill moves toward a value: Value in [0, 1] sets the target
// (truncated to MaxValue steps), the shown ProgressValue follows it by a
// fixed share of a full sweep per frame (or at once when aniTime is 0), a
// highlight image shows while it moves, and mComplete is raised once when
// an animated fill arrives.
#include <memory>

#include "engine/core/Ref.h"
#include "engine/ui/UIBehaviour.h"
#include "engine/ui/UIEvent.h"
#include "host/resources/IRecycle.h"

namespace engine {
class Image;
class RectTransform;
}  // namespace engine

class ProgressBar : public engine::UIBehaviour, public IPanelRecycled {
public:
    std::string_view typeName() const override { return "ProgressBar"; }

    float aniTime = 0.0f;
    float xPaddingPer = 0.0f, yPaddingPer = 0.0f;
    std::shared_ptr<engine::UIEvent<>> mComplete = std::make_shared<engine::UIEvent<>>();
    // A pooled panel's return drops the script's completion listeners.
    void OnPanelRecycled() override { DropScriptListeners(*mComplete); }

    float Value() const { return _value; }
    void SetValue(float v) { SetValueImpl(v, aniTime); }
    void SetValueNoAnim(float v) { SetValueImpl(v, 0.0f); }
    int MaxValue() const { return _maxValue; }
    int CurValue() const { return _curValue; }
    int ProgressValue() const { return _ProgressValue; }
    void SetProgressValue(int v);

    engine::Image* BackImage() const { return _backImage.get(); }
    engine::Image* FrontImage() const { return _frontImage.get(); }
    engine::Image* AniFrontImage() const { return _aniFrontImage.get(); }
    // Assigning resets the image's rectangle to stretch over the bar.
    void SetBackImage(engine::Image* i) { Assign(_backImage, i); }
    void SetFrontImage(engine::Image* i) { Assign(_frontImage, i); }
    void SetAniFrontImage(engine::Image* i) { Assign(_aniFrontImage, i); }
    // As authored in a template: the image keeps its rectangle, from
    // which the paddings are measured.
    void PlaceFrontImage(engine::Image* i);
    void PlaceBackImage(engine::Image* i);
    void PlaceAniFrontImage(engine::Image* i);
    bool paddingsMeasured() const { return _measured; }
    // As a template wires them (the fill keeps its authored rectangle).
    engine::Ref<engine::Image> _backImage, _frontImage, _aniFrontImage;

    void Awake() override;
    void Update() override;

private:
    void SetValueImpl(float v, float time);
    void Assign(engine::Ref<engine::Image>& slot, engine::Image* i);
    // Paddings from the fill as authored; false until the bar has a size.
    bool MeasurePaddings();
    void Redraw();
    void Size(engine::Image* img);
    engine::RectTransform* Rect() const;

    float _value = 0.0f;
    int _maxValue = 1000;
    int _curValue = 0;
    int _ProgressValue = 0;
    bool _measured = false;
};
