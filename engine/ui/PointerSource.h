#pragma once
// Where the event system reads pointers from each frame. A pointer listed
// with down=true is pressed; one that disappears from the list, or is
// listed with down=false, is released. A hovering pointer (a mouse) stays
// listed while up and keeps receiving enter and exit.
#include <glm/vec2.hpp>

#include <map>
#include <vector>

namespace engine {

struct PointerInput {
    int id = 0;
    glm::vec2 position{0.0f};  // screen pixels, y up
    bool down = false;
    bool hovers = false;
    glm::vec2 scrollDelta{0.0f};
};

class IPointerSource {
public:
    virtual ~IPointerSource() = default;
    virtual void GetPointers(std::vector<PointerInput>& out) = 0;
};

// The engine's input: every touch (the mouse's primary button is finger 0).
// With mouseHover (a desktop window) the mouse also hovers while its button
// is up, so widgets show their highlighted state under it.
class InputPointerSource : public IPointerSource {
public:
    explicit InputPointerSource(bool mouseHover = false) : mouseHover_(mouseHover) {}
    void GetPointers(std::vector<PointerInput>& out) override;

private:
    bool mouseHover_;
};

// Pointers set by hand: tests and scripted input. Scroll deltas last one frame.
class ManualPointerSource : public IPointerSource {
public:
    void Press(int id, glm::vec2 position);
    void Move(int id, glm::vec2 position);
    void Release(int id);
    // A pointer that hovers without being pressed (a mouse).
    void Hover(int id, glm::vec2 position);
    void Remove(int id);
    void Scroll(int id, glm::vec2 position, glm::vec2 delta);
    void GetPointers(std::vector<PointerInput>& out) override;

private:
    std::map<int, PointerInput> pointers_;
};

}  // namespace engine
