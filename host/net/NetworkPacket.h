#pragma once
// One protobuf message framed for transport:
//
//   frame:  u32 big-endian total length (header included) | u8 compression | u8 0 | payload
//   block:  32-byte class name, zero-padded | protobuf body      (the payload, maybe compressed)
//
// Blocks longer than CompressLimit are zlib-compressed. Parsing checks every
// length against the bytes present and caps what a compressed payload may
// inflate to, so a hostile frame gives a logged failure, never a read out of
// range or an unbounded allocation.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include <google/protobuf/message.h>

namespace VeltoEngine {

enum class PackCompressType : uint8_t {
    PCT_None = 0,
    PCT_LZMA = 1,  // LZMA-alone container (LZMAUtility)
    PCT_ZLIB = 2,  // zlib stream (RFC 1950)
};

class NetworkPacket {
public:
    static constexpr uint8_t CompressType = static_cast<uint8_t>(PackCompressType::PCT_ZLIB);
    static constexpr int16_t CompressLimit = 64;  // compressed only when strictly longer
    static constexpr uint8_t C_ClassNameSize = 32;
    static constexpr int32_t PackHeaderLength = 6;

    // Largest block a received frame may hold once decompressed. Process-wide.
    static uint64_t MaxBlockSize();
    static void SetMaxBlockSize(uint64_t bytes);

    // A whole message block (name field and body), as a frame carries it.
    explicit NetworkPacket(std::vector<uint8_t> block);
    // A message object; ProtoClassName is its full type name ("game.LoginRequest").
    explicit NetworkPacket(std::shared_ptr<const google::protobuf::Message> message);
    // A class name and the protobuf body of such a message.
    NetworkPacket(std::string className, std::vector<uint8_t> body);

    std::string ProtoClassName;
    std::shared_ptr<const google::protobuf::Message> DataObject;

    // What the packet was made from, so the name field is never skipped
    // or written twice: a message object, a whole block, or a body alone.
    enum class Content { Object, Block, Body };
    Content Holds() const { return _content; }
    // The held bytes: the block or the body (empty for an object).
    const std::vector<uint8_t>& RawData() const { return RawDataContent; }

    // The complete frame. Throws std::invalid_argument for a class name over
    // 32 bytes of UTF-8, or a message protobuf cannot encode.
    std::vector<uint8_t> Serialize() const;
    std::vector<uint8_t> Serialize(PackCompressType type) const;

    // Parses one frame (bytes after it are ignored). None, with the reason
    // logged and in *error, when the length field is under 6 or past the
    // bytes present, the payload does not decompress within MaxBlockSize, or
    // the block is shorter than the name field.
    static std::unique_ptr<NetworkPacket> UnSerialize(std::span<const uint8_t> frame, std::string* error = nullptr);

    // Reads ProtoClassName from a held block when it is still empty.
    void UnSerialize();

    // The message: decoded from the held bytes (after the name field when
    // they are a block), else the held object. Null when there is neither or
    // the bytes do not decode; std::bad_cast when the held object is another class.
    template <class T>
    std::shared_ptr<const T> UnSerialize() const {
        switch (_content) {
        case Content::Object: return Held<T>();
        case Content::Block:
            if (RawDataContent.size() < C_ClassNameSize) return nullptr;
            return Decode<T>(std::span<const uint8_t>(RawDataContent).subspan(C_ClassNameSize));
        case Content::Body: return Decode<T>(RawDataContent);
        }
        return nullptr;
    }
    // T decoded from `bytes` as a whole when this packet holds bytes; else
    // the held object, as above.
    template <class T>
    std::shared_ptr<const T> UnSerialize(std::span<const uint8_t> bytes) const {
        if (_content == Content::Object) return Held<T>();
        return Decode<T>(bytes);
    }

private:
    template <class T>
    static std::shared_ptr<const T> Decode(std::span<const uint8_t> bytes) {
        auto out = std::make_shared<T>();
        if (!ParseInto(*out, bytes)) return nullptr;
        return out;
    }
    template <class T>
    std::shared_ptr<const T> Held() const {
        if (!DataObject) return nullptr;
        auto cast = std::dynamic_pointer_cast<const T>(DataObject);
        if (!cast) throw std::bad_cast();
        return cast;
    }
    static bool ParseInto(google::protobuf::Message& message, std::span<const uint8_t> bytes);
    std::vector<uint8_t> Block() const;

    std::vector<uint8_t> RawDataContent;
    Content _content;
};

}  // namespace VeltoEngine
