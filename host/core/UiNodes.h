#pragma once
// The few things the start-up does to loading-screen nodes, by path below
// the screen's root: texts, visibility, the dialog button and the bar.
// GameObjectUiNodes serves them from plain scene objects carrying the boot
// widgets; a UI-toolkit screen can stand behind the same interface.
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace VeltoEngine {

class IUiNodes {
public:
    virtual ~IUiNodes() = default;
    virtual bool Exists(std::string_view path) const = 0;
    // Each answers false (and does nothing) when the node or its widget is missing.
    virtual bool SetText(std::string_view path, const std::string& text) = 0;
    virtual std::string Text(std::string_view path) const = 0;
    virtual bool SetVisible(std::string_view path, bool visible) = 0;
    virtual bool Visible(std::string_view path) const = 0;
    // Replaces the button's click action.
    virtual bool SetClick(std::string_view path, std::function<void()> onClick) = 0;
    // Presses the button as a user would; false when it is missing or hidden.
    virtual bool Click(std::string_view path) = 0;
    virtual bool IsSlider(std::string_view path) const = 0;
    virtual bool SetValue(std::string_view path, float value) = 0;
    virtual float Value(std::string_view path) const = 0;
};

class GameObjectUiNodes : public IUiNodes {
public:
    explicit GameObjectUiNodes(engine::GameObject* root);
    engine::GameObject* Root() const { return root_.get(); }
    engine::GameObject* Node(std::string_view path) const;

    bool Exists(std::string_view path) const override;
    bool SetText(std::string_view path, const std::string& text) override;
    std::string Text(std::string_view path) const override;
    bool SetVisible(std::string_view path, bool visible) override;
    bool Visible(std::string_view path) const override;
    bool SetClick(std::string_view path, std::function<void()> onClick) override;
    bool Click(std::string_view path) override;
    bool IsSlider(std::string_view path) const override;
    bool SetValue(std::string_view path, float value) override;
    float Value(std::string_view path) const override;

private:
    engine::Ref<engine::GameObject> root_;
};

}  // namespace VeltoEngine
