// The server list ("serverlist/serverlist.json") from the resource server:
// any bytes give a list or a reason, never a throw or a crash.
#include <string>

#include "fuzz/FuzzSupport.h"
#include "host/core/GameManager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velto_fuzz::QuietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto list = GameManager::ParseServerList(std::string(velto_fuzz::Text(data, size)), &error);
    if (!list) FUZZ_CHECK(!error.empty());
    return 0;
}
