/*
 * Turns a serialized descriptor set into a pool of message types, then makes, parses and
 * serializes dynamic messages by full name. FromDescriptorSet fills the pool and the name list
 * before handing the codec out; after that the const methods only look up, and the factory adds
 * prototypes on demand. Decode goes from name to descriptor to empty message to parsed message,
 * while Encode needs no codec, since a message carries its own type. Failures come back as an
 * empty result with an optional reason, except in Game, which logs and aborts.
 */
#include "host/script/proto/ProtoCodec.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <mutex>

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/stubs/logging.h>

#include "engine/core/Log.h"
#include "proto/GameDescriptorSet.h"
#include "host/base/DebugInfo.h"

namespace VeltoEngine {

namespace {

// Collects the pool's complaints about one file into one line.
class Collector : public google::protobuf::DescriptorPool::ErrorCollector {
public:
    void AddError(const std::string& filename, const std::string& element, const google::protobuf::Message*,
                  ErrorLocation, const std::string& message) override {
        // The separator goes in only before a second or later complaint, so a single one reads
        // "file: element: message".
        if (!text.empty()) text += "; ";
        text += filename + ": " + element + ": " + message;
    }
    std::string text;
};

// Walks nested types depth first, a parent before its children; the caller's sort sets the final
// order.
void AddNames(const google::protobuf::Descriptor* d, std::vector<std::string>& out) {
    out.push_back(d->full_name());
    for (int i = 0; i < d->nested_type_count(); ++i) AddNames(d->nested_type(i), out);
}

// libprotobuf reports bad input (invalid UTF-8 in a reply, say) on stderr;
// the host's lines go through its own log.
void ForwardProtobufLog(google::protobuf::LogLevel level, const char* file, int line, const std::string& message) {
    // Levels ascend in severity, so the >= sends fatal messages to Error too.
    const LogLevel to = level >= google::protobuf::LOGLEVEL_ERROR     ? LogLevel::Error
                        : level == google::protobuf::LOGLEVEL_WARNING ? LogLevel::Warining
                                                                      : LogLevel::Normal;
    DebugInfo::Log("libprotobuf " + std::string(file) + ":" + std::to_string(line) + ": " + message, to);
}

// T{} is a null unique_ptr or an empty optional, so one helper serves both kinds of result. A
// caller that passes no error string just loses the reason.
template <class T>
T Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return T{};
}

}  // namespace

std::unique_ptr<ProtoCodec> ProtoCodec::FromDescriptorSet(std::span<const uint8_t> set, std::string* error) {
    // The log handler is process-wide, so it is set once, and before the first parse so that
    // parse's own messages reach the host log.
    static std::once_flag logOnce;
    std::call_once(logOnce, [] { google::protobuf::SetLogHandler(&ForwardProtobufLog); });
    google::protobuf::FileDescriptorSet files;
    // The size is checked before the cast, because the parser takes an int length.
    if (set.size() > INT_MAX || !files.ParseFromArray(set.data(), static_cast<int>(set.size())))
        return Fail<std::unique_ptr<ProtoCodec>>(error, "the descriptor set does not parse");
    std::unique_ptr<ProtoCodec> codec(new ProtoCodec());
    for (const auto& file : files.file()) {
        Collector errors;
        // Each file resolves its imports against those already in the pool. On failure the
        // half-filled codec is destroyed with the return.
        const google::protobuf::FileDescriptor* built = codec->_pool.BuildFileCollectingErrors(file, &errors);
        if (!built) return Fail<std::unique_ptr<ProtoCodec>>(error, "cannot build " + file.name() + ": " + errors.text);
        for (int i = 0; i < built->message_type_count(); ++i) AddNames(built->message_type(i), codec->_names);
    }
    std::sort(codec->_names.begin(), codec->_names.end());
    return codec;
}

const ProtoCodec& ProtoCodec::Game() {
    // Initialisation of a local static runs once even with several threads arriving together; the
    // abort below means the pointer is never null when dereferenced.
    static const std::unique_ptr<ProtoCodec> game = [] {
        std::string why;
        auto codec = FromDescriptorSet(velto_proto::GameDescriptorSet(), &why);
        if (!codec) {
            // The set is written by protoc at build time; it failing is a broken build.
            DebugInfo::Log("the game protocol's descriptor set is broken: " + why, LogLevel::Error);
            std::abort();
        }
        return codec;
    }();
    return *game;
}

const google::protobuf::Descriptor* ProtoCodec::FindMessage(std::string_view fullName) const {
    return _pool.FindMessageTypeByName(std::string(fullName));
}

std::unique_ptr<google::protobuf::Message> ProtoCodec::NewMessage(const google::protobuf::Descriptor* type) const {
    // A descriptor from another pool, such as a generated class's, is refused. Null is accepted so
    // that FindMessage's result can be passed straight in.
    if (!type || type->file()->pool() != &_pool) return nullptr;
    const google::protobuf::Message* prototype = _factory.GetPrototype(type);
    // The factory keeps the prototype and the caller owns the copy, but the message still relies
    // on this codec's pool and factory, so it must not outlive the codec.
    return prototype ? std::unique_ptr<google::protobuf::Message>(prototype->New()) : nullptr;
}

std::unique_ptr<google::protobuf::Message> ProtoCodec::NewMessage(std::string_view fullName) const {
    return NewMessage(FindMessage(fullName));
}

std::unique_ptr<google::protobuf::Message> ProtoCodec::Decode(std::string_view fullName,
                                                               std::span<const uint8_t> bytes,
                                                               std::string* error) const {
    auto message = NewMessage(fullName);
    using Out = std::unique_ptr<google::protobuf::Message>;
    if (!message) return Fail<Out>(error, "unknown message type \"" + std::string(fullName) + "\"");
    // Parsing as partial lets missing required fields through to the next check, which can name
    // them.
    if (bytes.size() > INT_MAX || !message->ParsePartialFromArray(bytes.data(), static_cast<int>(bytes.size())))
        return Fail<Out>(error, "the bytes are not a " + message->GetTypeName());
    if (!message->IsInitialized())
        return Fail<Out>(error, message->GetTypeName() + " lacks required fields: " +
                                    message->InitializationErrorString());
    return message;
}

std::optional<std::string> ProtoCodec::Encode(const google::protobuf::Message& message, std::string* error) {
    if (!message.IsInitialized())
        return Fail<std::optional<std::string>>(error, message.GetTypeName() + " lacks required fields: " +
                                                           message.InitializationErrorString());
    std::string out;
    // Required fields were checked above, so the partial form skips a second check.
    if (!message.SerializePartialToString(&out))
        return Fail<std::optional<std::string>>(error, message.GetTypeName() + " cannot be encoded");
    return out;
}

}  // namespace VeltoEngine
