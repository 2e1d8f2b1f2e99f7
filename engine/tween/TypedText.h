#pragma once
// A text as a typing effect shows it: the first n visible characters (UTF-8
// code points), with rich-text tags never cut and tags still open at the cut
// closed again, so every prefix is well-formed markup.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class TypedText {
public:
    TypedText() = default;
    TypedText(std::string text, bool richText);

    // Visible characters in the whole text.
    int glyphs() const { return glyphs_; }
    const std::string& text() const { return text_; }
    // Writes the prefix showing n visible characters into out (reusing its
    // storage).
    void Prefix(int n, std::string& out) const;

private:
    struct Tag {
        size_t begin = 0, end = 0;   // bytes [begin, end) of "<...>"
        int closedBy = -1;           // index of the matching closing tag, or -1
        std::string name;            // lower-case name, for matching
        bool closing = false;
    };
    std::string text_;
    std::vector<Tag> tags_;
    int glyphs_ = 0;
};

}  // namespace engine
