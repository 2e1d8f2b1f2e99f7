#pragma once
// The ".xab" bundle file: a small, versioned container of named assets.
//
//   offset 0   "VXAB"                      magic
//          4   u16 format version (1)
//          6   u16 flags (0)
//          8   u32 entry count
//         12   u32 index size in bytes
//         16   u32 CRC-32 of the index
//         20   index: per entry
//                u16 name length, name (UTF-8)
//                u8  kind (AssetKind)
//                u16 type-name length, type name (Data entries)
//                u64 payload offset from the file start, u64 payload size
//                u32 CRC-32 of the payload
//              payloads
//
// All numbers little-endian. Names are unique per kind (a texture and its
// sprite share a name). Every length and offset is checked against the file
// before use; the payload CRC is checked when the asset is read.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bundle/Asset.h"

namespace engine {

constexpr uint16_t kBundleFormatVersion = 1;
constexpr size_t kBundleHeaderSize = 20;
constexpr uint32_t kMaxBundleEntries = 1u << 20;
constexpr size_t kMaxBundleNameLength = 1024;

struct BundleEntry {
    std::string name;
    AssetKind kind = AssetKind::Bytes;
    std::string typeName;
    uint64_t offset = 0;
    uint64_t size = 0;
    uint32_t crc = 0;
};

// Reads the header and index of a whole bundle file held in memory.
bool ParseBundleIndex(std::string_view file, std::vector<BundleEntry>& entries, std::string* error = nullptr);
// The payload of one parsed entry, checked against its CRC.
bool ReadBundlePayload(std::string_view file, const BundleEntry& entry, std::string_view& payload,
                       std::string* error = nullptr);

// Builds bundle files (the content pipeline and tests).
class BundleWriter {
public:
    // False (and nothing added) for an empty or over-long name, or a name
    // already added with the same kind.
    bool Add(std::string name, AssetKind kind, std::string payload, std::string typeName = {},
             std::string* error = nullptr);
    size_t size() const { return entries_.size(); }
    // The whole file. Entries keep the order they were added in.
    std::string Serialize() const;
    // Writes the file atomically, creating its folders.
    bool Write(const std::string& path, std::string* error = nullptr) const;

private:
    struct Item {
        std::string name;
        AssetKind kind;
        std::string typeName;
        std::string payload;
    };
    std::vector<Item> entries_;
};

}  // namespace engine
