#pragma once
// A reusable text builder for texts refreshed every frame or second (the
// countdown timers): one buffer and one scratch array are made at
// construction, integers are formatted by hand, nothing allocates after.
#include <string>
#include <string_view>

namespace VeltoEngine {

class SpeedString {
public:
    explicit SpeedString(int capacity);

    void Begin();
    // Each Append returns false and leaves the text unchanged when it would
    // grow past the capacity, or when align is above 10 digit places.
    bool Append(std::string_view text);
    // Decimal digits left-padded with "0" to at least align places; a
    // negative value gets "-" ahead, not counted in align.
    bool Append(int value, int align);
    const std::string& ToString() const { return text_; }

    int count = 0;  // characters of the last integer appended

private:
    std::string text_;
    size_t capacity_;
    char scratch_[11];  // sign and up to 10 digits
};

}  // namespace VeltoEngine
