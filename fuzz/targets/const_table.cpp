// The constant-table override file from the content. Any bytes may be
// offered; fields that do not convert keep their values, the rest apply.
#include <string>

#include "fuzz/FuzzSupport.h"
#include "host/core/ConstTable.h"

using VeltoEngine::ConstTable;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velto_fuzz::QuietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ConstTable::ResetToDefaults();
    (void)ConstTable::LoadConstTableFromBytes(std::string(velto_fuzz::Text(data, size)));
    ConstTable::ResetToDefaults();
    return 0;
}
