#pragma once
// Messages by name, without generated classes: a descriptor pool built
// from a descriptor set (as protoc --descriptor_set_out --include_imports
// writes it) and dynamic messages over it. The scripts' protobuf goes
// through here, so any message of the game's .proto files can be encoded
// and decoded by its full name ("game.LoginRequest").
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>

namespace VeltoEngine {

class ProtoCodec {
public:
    // None, with the reason, when the set does not parse or one of its
    // files does not build (imports must come before the files using them).
    static std::unique_ptr<ProtoCodec> FromDescriptorSet(std::span<const uint8_t> set, std::string* error = nullptr);
    // The game protocol's codec, built on first use from the set embedded
    // at build time. Safe from any thread.
    static const ProtoCodec& Game();

    const google::protobuf::Descriptor* FindMessage(std::string_view fullName) const;
    // Full names of every message type, nested ones included, sorted.
    const std::vector<std::string>& MessageNames() const { return _names; }

    // An empty message of the type; null for an unknown name.
    std::unique_ptr<google::protobuf::Message> NewMessage(const google::protobuf::Descriptor* type) const;
    std::unique_ptr<google::protobuf::Message> NewMessage(std::string_view fullName) const;

    // The message in `bytes`; null, with the reason, for an unknown name or
    // bytes that are not such a message (truncated, wrong types, missing
    // required fields, invalid UTF-8 in a proto3 string).
    std::unique_ptr<google::protobuf::Message> Decode(std::string_view fullName, std::span<const uint8_t> bytes,
                                                      std::string* error = nullptr) const;
    // The wire form; none, with the reason, when required fields are missing.
    static std::optional<std::string> Encode(const google::protobuf::Message& message, std::string* error = nullptr);

private:
    ProtoCodec() = default;

    google::protobuf::DescriptorPool _pool;
    // Prototypes are made on demand; the factory locks for that itself.
    mutable google::protobuf::DynamicMessageFactory _factory{&_pool};
    std::vector<std::string> _names;
};

}  // namespace VeltoEngine
