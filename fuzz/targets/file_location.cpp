// The forms a content path or URL can take. A path into the package must
// name an entry under "assets/" made of plain segments, whatever the text.
#include <string>

#include "engine/files/FileLocation.h"
#include "engine/files/SafePath.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = velto_fuzz::Text(data, size);
    engine::FileLocation where;
    std::string error;
    (void)engine::IsNetworkUrl(text);
    if (!engine::ParseFileLocation(text, where, &error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(where.path.find('\0') == std::string::npos);
    if (where.InPackage()) {
        FUZZ_CHECK(!where.path.empty());
        FUZZ_CHECK(where.entry == "assets" ||
                   (where.entry.starts_with("assets/") && engine::IsSafeRelativePath(where.entry)));
    } else {
        FUZZ_CHECK(where.entry.empty());
    }
    return 0;
}
