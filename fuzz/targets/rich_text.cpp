// The rich-text markup of game texts: links and quad tags. Any text gives
// link records inside the converted text's mesh (4 vertices per code
// point), in order, and quad tags inside the text; nothing recurses per
// character, so long texts are fine.
#include <cmath>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "host/ui/RichTextMarkup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int pressed = static_cast<int>(data[0] % 4) - 1;  // none, or one of the first three links
    const std::string markup(velto_fuzz::Text(data + 1, size - 1));
    std::vector<HrefRecord> links;
    const std::string out = ConvertHrefMarkup(markup, pressed, links);
    const int vertices = 4 * CountCodePoints(out);
    int last = -1;
    for (const auto& l : links) {
        FUZZ_CHECK(l.startIndex % 4 == 0);
        FUZZ_CHECK(l.startIndex > last);
        FUZZ_CHECK(l.endIndex >= l.startIndex - 1);
        FUZZ_CHECK(l.endIndex < vertices);
        FUZZ_CHECK(!l.name.empty());
        last = l.startIndex;
    }
    if (links.empty()) FUZZ_CHECK(out == markup);
    const int chars = CountCodePoints(out);
    for (const auto& q : FindQuadTags(out)) {
        FUZZ_CHECK(q.charIndex >= 0 && q.charIndex < chars);
        const float s = ParseQuadSize(q.size, 20.0f);
        FUZZ_CHECK(std::isfinite(s) && s >= 0.0f);
        if (IsSpriteKey(q.name)) FUZZ_CHECK(q.name != ".." && q.name.rfind("../", 0) != 0 && q.name.front() != '/');
    }
    return 0;
}
