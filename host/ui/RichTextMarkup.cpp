/*
 * Scans rich text with two fixed patterns, one for links and one for quad tags, and rewrites or
 * lists what they match. Pattern::All yields byte offsets and views into the scanned text, so that
 * text must outlive the matches. The callers turn byte offsets into code points with
 * CountCodePoints, since mesh vertices are numbered four per code point. The remaining functions
 * read a tag's size and check a sprite path.
 */
#include "host/ui/RichTextMarkup.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <charconv>
#include <memory>

namespace {

// A pattern compiled once, matched without recursion on the C stack
// (PCRE2 keeps its backtracking state on the heap).
class Pattern {
public:
    explicit Pattern(const char* source) {
        int err = 0;
        PCRE2_SIZE offset = 0;
        // No UTF check at compile or match: game text may hold any bytes,
        // and offsets are counted in bytes then turned into code points.
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source), PCRE2_ZERO_TERMINATED, PCRE2_DOTALL, &err, &offset,
                              nullptr);
    }
    ~Pattern() { pcre2_code_free(code_); }
    // Both copies would free the same compiled code in their destructors.
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    struct Match {
        size_t begin = 0, end = 0;
        std::vector<std::string_view> groups;  // 1-based groups at [i - 1]
    };

    // Every non-overlapping match from left to right.
    std::vector<Match> All(std::string_view text) const {
        std::vector<Match> out;
        // A pattern that failed to compile matches nothing.
        if (!code_) return out;
        std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> md(
            pcre2_match_data_create_from_pattern(code_, nullptr), &pcre2_match_data_free);
        if (!md) return out;
        size_t start = 0;
        while (start <= text.size()) {
            const int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start, 0, md.get(),
                                       nullptr);
            // No match and a match error both end the scan, and the matches found so far are still
            // returned.
            if (rc <= 0) break;
            const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.get());
            Match m;
            m.begin = ov[0];
            m.end = ov[1];
            // rc is one more than the highest group that took part in the match. Groups above it
            // are filled in as empty views below, so callers can index each group of the pattern
            // without a check.
            for (int g = 1; g < rc; ++g) {
                if (ov[2 * g] == PCRE2_UNSET) m.groups.emplace_back();
                else m.groups.push_back(text.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g]));
            }
            const uint32_t count = pcre2_get_ovector_count(md.get());
            while (m.groups.size() + 1 < count) m.groups.emplace_back();
            // Both patterns consume at least one character.
            start = m.end > m.begin ? m.end : m.end + 1;
            out.push_back(std::move(m));
        }
        return out;
    }

private:
    pcre2_code* code_ = nullptr;
};

const Pattern& HrefPattern() {
    // The attributes must come in this order, and their values hold no space or '>'. The lazy text
    // group ends at the first "</a>", so links do not nest.
    static const Pattern p(R"(<a href=([^>\n\s]+) color=([^>\n\s]+) click_color=([^>\n\s]+)>(.*?)(</a>))");
    return p;
}

const Pattern& QuadPattern() {
    static const Pattern p(R"(<quad name=(.+?) size=(\d*\.?\d+%?) width=(\d*\.?\d+%?) />)");
    return p;
}

}  // namespace

int CountCodePoints(std::string_view text) {
    int n = 0;
    // Continuation bytes have the form 10xxxxxx and are skipped, so a two-byte letter counts once.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string ConvertHrefMarkup(std::string_view markup, int pressed, std::vector<HrefRecord>& links) {
    links.clear();
    if (markup.empty()) return {};
    std::string out;
    out.reserve(markup.size() + 32);
    int outLen = 0;  // code points in out
    auto append = [&](std::string_view s) {
        out.append(s);
        outLen += CountCodePoints(s);
    };
    size_t last = 0;
    int k = 0;
    for (const auto& m : HrefPattern().All(markup)) {
        append(markup.substr(last, m.begin - last));
        append("<color=");
        append(k == pressed ? m.groups[2] : m.groups[1]);
        append(">");
        HrefRecord r;
        // Taken after the opening colour tag is appended, because the tag's own characters have
        // quads too. For "ab" followed by a link "Hi" in colour red, out is "ab<color=red>" with
        // 13 code points, so the link covers vertices 52 to 59.
        r.startIndex = outLen * 4;
        r.endIndex = (outLen + CountCodePoints(m.groups[3])) * 4 - 1;
        r.name = std::string(m.groups[0]);
        links.push_back(std::move(r));
        append(m.groups[3]);
        append("</color>");
        last = m.end;
        ++k;
    }
    append(markup.substr(last));
    return out;
}

std::vector<QuadTag> FindQuadTags(std::string_view text) {
    std::vector<QuadTag> out;
    size_t counted = 0;
    int index = 0;
    for (const auto& m : QuadPattern().All(text)) {
        // Counts only the stretch since the previous tag began, so a long text is not recounted
        // from its start for each tag. The previous tag's own characters are part of that stretch.
        index += CountCodePoints(text.substr(counted, m.begin - counted));
        counted = m.begin;
        out.push_back({index, std::string(m.groups[0]), std::string(m.groups[1]), std::string(m.groups[2])});
    }
    return out;
}

float ParseQuadSize(std::string_view size, float fontSize) {
    const bool percent = !size.empty() && size.back() == '%';
    if (percent) size.remove_suffix(1);
    float v = 0.0f;
    auto r = std::from_chars(size.data(), size.data() + size.size(), v);
    // Anything that isn't a number, is negative or exceeds a million gives 0. The negated
    // comparison also catches NaN.
    if (r.ec != std::errc() || !(v >= 0.0f) || v > 1e6f) return 0.0f;
    // "50%" at font size 24 gives 12, while "50" gives 50.
    return percent ? v * 0.01f * fontSize : v;
}

bool IsSpriteKey(std::string_view p) {
    if (p.empty() || p.size() > 512 || p.front() == '/' || p.back() == '/') return false;
    if (p.find('\\') != std::string_view::npos || p.find(':') != std::string_view::npos) return false;
    if (p.find('\0') != std::string_view::npos) return false;
    size_t start = 0;
    while (start <= p.size()) {
        size_t end = p.find('/', start);
        if (end == std::string_view::npos) end = p.size();
        const std::string_view part = p.substr(start, end - start);
        // An empty part comes from a doubled slash, so "a//b" is refused just as "a/../b" is.
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}
