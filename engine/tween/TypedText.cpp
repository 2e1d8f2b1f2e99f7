#include "engine/tween/TypedText.h"

#include <algorithm>
#include <cctype>

namespace engine {
namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The tag's name: the letters after "<" or "</" up to "=", space or ">".
std::string TagName(std::string_view inner) {
    std::string name;
    for (char c : inner) {
        if (c == '=' || c == ' ' || c == '>') break;
        name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return name;
}

}  // namespace

TypedText::TypedText(std::string text, bool richText) : text_(std::move(text)) {
    std::vector<int> open;  // indexes of opening tags not yet closed
    size_t i = 0;
    while (i < text_.size()) {
        if (richText && text_[i] == '<') {
            const size_t close = text_.find('>', i + 1);
            const size_t nextOpen = text_.find('<', i + 1);
            // "<" followed by a letter or "/" and a ">" before any other "<".
            const bool looksLikeTag = close != std::string::npos && close > i + 1 &&
                                      (nextOpen == std::string::npos || nextOpen > close) &&
                                      (std::isalpha(static_cast<unsigned char>(text_[i + 1])) || text_[i + 1] == '/');
            if (looksLikeTag) {
                Tag tag;
                tag.begin = i;
                tag.end = close + 1;
                tag.closing = text_[i + 1] == '/';
                tag.name = TagName(std::string_view(text_).substr(i + (tag.closing ? 2 : 1), close - i));
                const int index = static_cast<int>(tags_.size());
                if (tag.closing) {
                    for (auto it = open.rbegin(); it != open.rend(); ++it) {
                        if (tags_[*it].name == tag.name) {
                            tags_[*it].closedBy = index;
                            open.erase(std::next(it).base(), open.end());
                            break;
                        }
                    }
                } else {
                    open.push_back(index);
                }
                tags_.push_back(std::move(tag));
                i = close + 1;
                continue;
            }
        }
        ++glyphs_;
        ++i;
        while (i < text_.size() && IsContinuation(static_cast<unsigned char>(text_[i]))) ++i;
    }
}

void TypedText::Prefix(int n, std::string& out) const {
    out.clear();
    if (n >= glyphs_) {
        out = text_;
        return;
    }
    n = std::max(n, 0);
    // Walk to the byte after the n-th visible character, taking tags whole.
    size_t i = 0, tagAt = 0;
    int shown = 0;
    size_t cut = 0;
    size_t tagsTaken = 0;
    while (i < text_.size()) {
        if (tagAt < tags_.size() && tags_[tagAt].begin == i) {
            // A tag right at the cut belongs to the next character, unless
            // it closes something (then it ends what was shown).
            if (shown == n && !tags_[tagAt].closing) break;
            i = tags_[tagAt].end;
            ++tagAt;
            cut = i;
            tagsTaken = tagAt;
            continue;
        }
        if (shown == n) break;
        ++shown;
        ++i;
        while (i < text_.size() && IsContinuation(static_cast<unsigned char>(text_[i]))) ++i;
        cut = i;
        tagsTaken = tagAt;
    }
    out.append(text_, 0, cut);
    // Close what is open at the cut, innermost first.
    for (size_t t = tagsTaken; t-- > 0;) {
        const Tag& tag = tags_[t];
        if (tag.closing || tag.closedBy < 0 || static_cast<size_t>(tag.closedBy) < tagsTaken) continue;
        out.append("</");
        out.append(tag.name);
        out.push_back('>');
    }
}

}  // namespace engine
