// Packet unframing of game-server replies. A frame that parses framed again
// from its block parses to the same class name and block; a compressed
// payload never inflates past the cap.
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "host/net/NetworkPacket.h"

using VeltoEngine::NetworkPacket;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velto_fuzz::QuietLogs();
    NetworkPacket::SetMaxBlockSize(uint64_t(1) << 22);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto packet = NetworkPacket::UnSerialize(std::span<const uint8_t>(data, size), &error);
    if (!packet) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(packet->Holds() == NetworkPacket::Content::Block);
    const std::vector<uint8_t>& block = packet->RawData();
    FUZZ_CHECK(block.size() >= NetworkPacket::C_ClassNameSize && block.size() <= NetworkPacket::MaxBlockSize());
    packet->UnSerialize();
    NetworkPacket again(block);
    auto frame = again.Serialize();
    auto back = NetworkPacket::UnSerialize(frame, &error);
    FUZZ_CHECK(back && back->RawData() == block);
    back->UnSerialize();
    FUZZ_CHECK(back->ProtoClassName == packet->ProtoClassName);
    return 0;
}
