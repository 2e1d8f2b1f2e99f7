// The text forms of configuration, settings and constant-table values. Each
// reader either refuses or gives a value whose text form reads back to the
// same value; list readers and the UTF-16 counting never fail on any bytes.
#include <string>

#include <utf8.h>

#include "fuzz/FuzzSupport.h"
#include "host/net/StringParser.h"

using namespace VeltoEngine;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velto_fuzz::QuietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velto_fuzz::Input input(data, size);
    const uint8_t pick = input.Byte();
    const uint8_t extra = input.Byte();
    const std::string_view text = input.RestText();

    const auto type = static_cast<ValueType>(1 + pick % static_cast<int>(ValueType::Enum));
    Value v = StringParser::TryParseObject(text, type);
    if (!std::holds_alternative<std::monostate>(v)) {
        const ValueType got = TypeOf(v);
        FUZZ_CHECK(got == (type == ValueType::Enum ? ValueType::Int32 : type));
        const std::string written = StringParser::ToString(v);
        FUZZ_CHECK(StringParser::TryParseObject(written, got) == v);
        // Conversions between types must not misbehave on any value.
        for (int t = 1; t <= static_cast<int>(ValueType::Enum); ++t) {
            Value c = StringParser::ConvertTo(v, static_cast<ValueType>(t));
            (void)StringParser::ToString(c);
        }
    }
    (void)StringParser::ParseObject(text, type);

    switch (pick / 16 % 6) {
        case 0: (void)StringParser::ParseColor(text); (void)StringParser::ParseByteColor(text); break;
        case 1: (void)StringParser::ParseVector2(text); (void)StringParser::ParseVector3(text); break;
        case 2: (void)StringParser::ParseVector4(text); (void)StringParser::ParseQuaternion(text); break;
        case 3: (void)StringParser::ParseRect(text); break;
        case 4: (void)StringParser::ParseIntArray(text, static_cast<char>(extra)); break;
        case 5: (void)StringParser::ParseIntMatrix(text); break;
    }

    const int units = StringParser::WordCount(text);
    FUZZ_CHECK(units >= 0 && static_cast<size_t>(units) <= text.size());
    const int limit = extra % 64;
    const std::string cut = StringParser::LimitWordCount(text, limit);
    FUZZ_CHECK(utf8::is_valid(cut.begin(), cut.end()));
    FUZZ_CHECK(StringParser::WordCount(cut) <= limit);
    if (units <= limit) FUZZ_CHECK(StringParser::WordCount(cut) == units);
    return 0;
}
