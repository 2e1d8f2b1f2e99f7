#pragma once
// The error screen of a `velto dev` run: a panel over the game with a
// title, the message and the traceback, drawn by the normal UI pass (so a
// window and a snapshot both show it). It takes no touches: the game goes
// on under it. Kept across scene loads.
#include <string>

#include "engine/core/Ref.h"

namespace engine {
class GameObject;
class Text;
class World;
}  // namespace engine

namespace app {

class ErrorOverlay {
public:
    explicit ErrorOverlay(engine::World& world) : world_(world) {}
    ~ErrorOverlay();
    ErrorOverlay(const ErrorOverlay&) = delete;
    ErrorOverlay& operator=(const ErrorOverlay&) = delete;

    void Show(const std::string& title, const std::string& text);
    void Hide();
    bool Shown() const;
    const std::string& Title() const { return title_; }
    const std::string& Text() const { return text_; }

    // Above every game canvas.
    static constexpr int kSortingOrder = 30000;

private:
    void Build();

    engine::World& world_;
    engine::Ref<engine::GameObject> root_;
    engine::Ref<engine::Text> title_ui_, body_ui_;
    std::string title_, text_;
};

}  // namespace app
