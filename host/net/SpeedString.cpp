/*
 * Builds short texts in one reused buffer: Begin empties it, each Append adds to the end or
 * refuses, and the reserved storage stays for the next round.
 */
#include "host/net/SpeedString.h"

#include <cstdint>

namespace VeltoEngine {

SpeedString::SpeedString(int capacity) : capacity_(capacity > 0 ? static_cast<size_t>(capacity) : 0) {
    text_.reserve(capacity_);
}

void SpeedString::Begin() { text_.clear(); }

bool SpeedString::Append(std::string_view text) {
    // text_ never outgrows capacity_, so the subtraction cannot wrap.
    if (text.size() > capacity_ - text_.size()) return false;
    text_.append(text);
    return true;
}

bool SpeedString::Append(int value, int align) {
    constexpr int kDigitPlaces = 10;
    if (align > kDigitPlaces) return false;
    if (align < 0) align = 0;
    int at = 0;
    // The magnitude in 64 bits, so the most negative int has one.
    uint64_t magnitude = value < 0 ? uint64_t(-int64_t(value)) : uint64_t(value);
    if (value < 0) scratch_[at++] = '-';
    int digits = 0;
    for (uint64_t m = magnitude; m != 0; m /= 10) ++digits;
    int width = digits > align ? digits : align;
    // Zero yields no digits in the loop above, yet with align 0 it still needs one place.
    if (width == 0) width = 1;
    for (int i = width - 1; i >= 0; --i) {
        scratch_[at + i] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    }
    // For -7 with align 3 the text is "-007" and at becomes 4.
    at += width;
    if (static_cast<size_t>(at) > capacity_ - text_.size()) return false;
    text_.append(scratch_, static_cast<size_t>(at));
    count = at;
    return true;
}

}  // namespace VeltoEngine
