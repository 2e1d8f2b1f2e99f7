// The user settings: the packaged defaults file and the user's "Config.xml",
// both bytes from outside. Input: the defaults, a NUL byte, the user file (no
// NUL: no user file). Every setting that loads has a value of its type, and
// what loads survives a round through the file we write: reading our own
// user file back over the same defaults gives the same settings.
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "host/platform/SystemSettings.h"

using VeltoEngine::StringParser;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velto_fuzz::QuietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input = velto_fuzz::Text(data, size);
    const size_t nul = input.find('\0');
    const std::string_view defaults = input.substr(0, nul);
    const std::string_view user = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);

    SystemSettings loaded;
    loaded.LoadFromText(defaults, nul == std::string_view::npos ? nullptr : &user);
    for (const std::string& key : loaded.Keys())
        FUZZ_CHECK(!std::holds_alternative<std::monostate>(loaded.Get(key)));

    const std::string written = loaded.UserFileText();
    const std::string_view back = written;
    SystemSettings again;
    again.LoadFromText(defaults, &back);
    FUZZ_CHECK(again.Keys() == loaded.Keys());
    for (const std::string& key : loaded.Keys()) {
        FUZZ_CHECK(again.GetText(key) == loaded.GetText(key));
        FUZZ_CHECK(StringParser::ToString(again.Get(key)) == StringParser::ToString(loaded.Get(key)));
    }
    return 0;
}
