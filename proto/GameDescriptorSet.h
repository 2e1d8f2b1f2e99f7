#pragma once
// The game protocol's descriptor set (google.protobuf.FileDescriptorSet,
// every proto/*.proto with its imports), as protoc wrote it at build time.
#include <cstdint>
#include <span>

namespace velto_proto {

std::span<const uint8_t> GameDescriptorSet();

}  // namespace velto_proto
