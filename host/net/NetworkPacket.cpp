/*
 * Builds transport frames from a message object, a ready block or a named body, and takes received
 * frames apart again. Going out, Serialize has Block() lay out the name field and body, compresses
 * the result where that applies and puts the header in front. Coming in, the static UnSerialize
 * turns a frame into a packet holding a block; its class name stays empty until the member
 * UnSerialize() reads it, and the templates decode the body through ParseInto. Failures on the
 * sending side throw std::invalid_argument, while a bad received frame gives null and a logged
 * reason.
 */
#include "host/net/NetworkPacket.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>

#include "host/net/BigEndianUIntHelper.h"
#include "host/net/LZMAUtility.h"
#include "host/net/ZlibUtility.h"
#include "host/base/DebugInfo.h"

namespace VeltoEngine {

namespace {

// 16 MiB (16 << 20 = 16777216 bytes) until SetMaxBlockSize changes it. Atomic, so it may be set
// while other threads parse frames.
std::atomic<uint64_t> g_maxBlock{uint64_t(16) << 20};

std::unique_ptr<NetworkPacket> Reject(std::string* error, const std::string& why) {
    DebugInfo::Log("NetworkPacket: " + why, LogLevel::Error);
    if (error) *error = why;
    return nullptr;
}

// The uncompressed length an LZMA-alone header declares (little-endian, signed).
int64_t LzmaDeclaredSize(std::span<const uint8_t> payload) {
    // The size sits in bytes 5 to 12 of the payload, so the caller must have made sure of 13
    // bytes. Going from the highest byte down puts the lowest one last: 00 01 and six zeros give
    // 256. Eight FF bytes come out as -1, the container's mark for an unknown size.
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | payload[5 + i];
    return static_cast<int64_t>(v);
}

}  // namespace

uint64_t NetworkPacket::MaxBlockSize() { return g_maxBlock.load(); }
void NetworkPacket::SetMaxBlockSize(uint64_t bytes) { g_maxBlock.store(bytes); }

NetworkPacket::NetworkPacket(std::vector<uint8_t> block)
    : RawDataContent(std::move(block)), _content(Content::Block) {}

NetworkPacket::NetworkPacket(std::shared_ptr<const google::protobuf::Message> message)
    : DataObject(std::move(message)), _content(Content::Object) {
    // Reads the member, since the parameter has been moved from. A null message leaves the name
    // empty.
    if (DataObject) ProtoClassName = DataObject->GetDescriptor()->full_name();
}

NetworkPacket::NetworkPacket(std::string className, std::vector<uint8_t> body)
    : ProtoClassName(std::move(className)), RawDataContent(std::move(body)), _content(Content::Body) {}

std::vector<uint8_t> NetworkPacket::Block() const {
    // A block already carries its name field; adding another would shift the body.
    if (_content == Content::Block) return RawDataContent;
    if (ProtoClassName.size() > C_ClassNameSize)
        throw std::invalid_argument("class name \"" + ProtoClassName + "\" is longer than " +
                                    std::to_string(C_ClassNameSize) + " bytes");
    // The zero fill is the padding: a 17-byte name leaves 15 zero bytes after it, and a 32-byte
    // name has no terminator at all.
    std::vector<uint8_t> block(C_ClassNameSize, 0);
    std::memcpy(block.data(), ProtoClassName.data(), ProtoClassName.size());
    if (_content == Content::Object) {
        if (!DataObject) return block;
        const size_t size = DataObject->ByteSizeLong();
        // SerializeToArray takes its length as an int, so a larger size has to be refused before
        // the cast.
        if (size > INT_MAX) throw std::invalid_argument("message " + ProtoClassName + " is too large to encode");
        block.resize(C_ClassNameSize + size);
        if (!DataObject->SerializeToArray(block.data() + C_ClassNameSize, static_cast<int>(size)))
            throw std::invalid_argument("message " + ProtoClassName + " cannot be encoded");
    } else {
        block.insert(block.end(), RawDataContent.begin(), RawDataContent.end());
    }
    return block;
}

std::vector<uint8_t> NetworkPacket::Serialize() const { return Serialize(static_cast<PackCompressType>(CompressType)); }

std::vector<uint8_t> NetworkPacket::Serialize(PackCompressType type) const {
    std::vector<uint8_t> block = Block();
    std::optional<std::vector<uint8_t>> packed;
    uint8_t typeByte = static_cast<uint8_t>(PackCompressType::PCT_None);
    // The limit is measured on the whole block, name field included: a 32-byte body makes 64 bytes
    // and goes out plain, a 33-byte body makes 65 and is compressed.
    if (block.size() > static_cast<size_t>(CompressLimit) && type != PackCompressType::PCT_None) {
        std::string why;
        packed = type == PackCompressType::PCT_LZMA ? LZMAUtility::CompressToStream(block, &why)
                                                    : ZlibUtility::compressBytes(block, &why);
        if (!packed) throw std::invalid_argument("cannot compress the block of " + ProtoClassName + ": " + why);
        typeByte = static_cast<uint8_t>(type);
    }
    const std::vector<uint8_t>& payload = packed ? *packed : block;
    // The length field counts the header too, so payload plus 6 must still fit in 32 bits.
    if (payload.size() > UINT32_MAX - PackHeaderLength)
        throw std::invalid_argument("message " + ProtoClassName + " is too large for a frame");

    // A plain 40-byte block gives the length 46, written as 00 00 00 2E.
    std::vector<uint8_t> frame = BigEndianUIntHelper::ToBytes(static_cast<uint32_t>(payload.size() + PackHeaderLength));
    frame.reserve(PackHeaderLength + payload.size());
    frame.push_back(typeByte);
    frame.push_back(0);
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

std::unique_ptr<NetworkPacket> NetworkPacket::UnSerialize(std::span<const uint8_t> frame, std::string* error) {
    const uint32_t length = BigEndianUIntHelper::ParseToUInt32(frame, 0);
    if (frame.size() < static_cast<size_t>(PackHeaderLength) || length < static_cast<uint32_t>(PackHeaderLength))
        return Reject(error, "frame header is cut short or states a length under 6 (" + std::to_string(length) + ")");
    if (length > frame.size())
        return Reject(error, "frame of " + std::to_string(length) + " bytes is truncated to " +
                                 std::to_string(frame.size()));

    const auto type = static_cast<PackCompressType>(frame[4]);
    // Relies on both checks above: a length under 6 would make the subtraction wrap, and one past
    // the frame would overrun the span.
    const std::span<const uint8_t> payload = frame.subspan(PackHeaderLength, length - PackHeaderLength);
    const uint64_t cap = MaxBlockSize();
    std::vector<uint8_t> block;
    std::string why;
    if (type == PackCompressType::PCT_ZLIB) {
        // The size is not known before inflating, so the cap is handed to the decompressor.
        auto out = ZlibUtility::deCompressBytes(frame, length, PackHeaderLength, &why, cap);
        if (!out) return Reject(error, "zlib payload rejected: " + why);
        block = std::move(*out);
    } else if (type == PackCompressType::PCT_LZMA) {
        if (payload.size() < LZMAUtility::HeaderSize) return Reject(error, "LZMA payload is shorter than its header");
        const int64_t declared = LzmaDeclaredSize(payload);
        // Without a declared size there is nothing to hold against the cap before decompressing,
        // so such a stream is refused.
        if (declared < 0) return Reject(error, "LZMA payload does not declare its size");
        if (static_cast<uint64_t>(declared) > cap)
            return Reject(error, "LZMA payload declares " + std::to_string(declared) + " bytes, over the cap of " +
                                     std::to_string(cap));
        auto out = LZMAUtility::DecompressToStream(frame, length, PackHeaderLength, &why);
        if (!out) return Reject(error, "LZMA payload rejected: " + why);
        block = std::move(*out);
    } else {
        // Unknown types carry the block as it stands.
        block.assign(payload.begin(), payload.end());
    }
    if (block.size() < C_ClassNameSize)
        return Reject(error, "block of " + std::to_string(block.size()) + " bytes is shorter than its " +
                                 std::to_string(C_ClassNameSize) + "-byte name field");
    return std::make_unique<NetworkPacket>(std::move(block));
}

void NetworkPacket::UnSerialize() {
    // A name that is already set is kept, and the bytes of a Body packet have no name field to
    // read.
    if (_content != Content::Block || !ProtoClassName.empty()) return;
    // A block given straight to the constructor may be shorter than 32 bytes, so the copy stops at
    // its end. Zeros are dropped from the tail alone; one inside the name stays.
    const size_t n = std::min<size_t>(RawDataContent.size(), C_ClassNameSize);
    std::string name(RawDataContent.begin(), RawDataContent.begin() + n);
    while (!name.empty() && name.back() == '\0') name.pop_back();
    ProtoClassName = std::move(name);
}

bool NetworkPacket::ParseInto(google::protobuf::Message& message, std::span<const uint8_t> bytes) {
    // ParseFromArray takes an int length, so the size is tested first.
    if (bytes.size() > INT_MAX || !message.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
        DebugInfo::Log("NetworkPacket: the body does not decode as " + message.GetDescriptor()->full_name(), LogLevel::Error);
        return false;
    }
    return true;
}

}  // namespace VeltoEngine
