#pragma once
// Assets: the named objects a bundle holds. An asset lives until it is
// destroyed (its bundle was unloaded together with its loaded objects); from
// then on it reads as none through Ref<T>, like a destroyed scene object, and
// its payload is freed.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

// Stored as one byte in bundle files: the numbers never change.
enum class AssetKind : uint8_t {
    Template = 1,   // an object template (prefab)
    Text = 2,       // text file
    Bytes = 3,      // binary file, read as a text asset's bytes
    Texture = 4,    // PNG or JPEG picture
    Sprite = 5,     // a rectangle of a texture of the same bundle
    AudioClip = 6,  // encoded audio (MP3, WAV, OGG)
    VideoClip = 7,  // encoded video
    Shader = 8,     // shader source text
    Material = 9,   // shader name and properties (JSON)
    Scene = 10,     // a scene file: root object templates
    Data = 11,      // a stored data object of a type named in the entry
    Manifest = 12,  // the bundle dependency manifest
    AnimationClip = 13,  // curves and events for the animation component
    Mesh = 14,           // triangles for the mesh renderer (MeshAsset.h)
};

const char* AssetKindName(AssetKind kind);
// True for the numbers above.
bool IsKnownAssetKind(uint8_t value);

class Asset : public std::enable_shared_from_this<Asset> {
public:
    virtual ~Asset() = default;
    Asset(const Asset&) = delete;
    Asset& operator=(const Asset&) = delete;

    const std::string& name() const { return name_; }
    AssetKind kind() const { return kind_; }
    bool IsDestroyed() const { return destroyed_; }
    // Marks the asset dead and frees its payload. Holders see none.
    void Destroy() {
        if (destroyed_) return;
        destroyed_ = true;
        Release();
    }
    // Every kind is an asset.
    static bool Accepts(AssetKind) { return true; }

protected:
    Asset(std::string name, AssetKind kind) : name_(std::move(name)), kind_(kind) {}
    virtual void Release() {}

private:
    std::string name_;
    AssetKind kind_;
    bool destroyed_ = false;
};

// A text or binary file. Text is the bytes as stored (UTF-8 for text files).
class TextAsset : public Asset {
public:
    TextAsset(std::string name, AssetKind kind, std::string bytes)
        : Asset(std::move(name), kind), bytes_(std::move(bytes)) {}
    const std::string& text() const { return bytes_; }
    const std::string& bytes() const { return bytes_; }
    static bool Accepts(AssetKind k) { return k == AssetKind::Text || k == AssetKind::Bytes; }

protected:
    void Release() override { std::string().swap(bytes_); }

private:
    std::string bytes_;
};

// Encoded media kept as bytes; players decode them. `format` is the source
// file's extension in lower case ("mp3", "wav", "mp4").
class MediaAsset : public Asset {
public:
    const std::string& bytes() const { return bytes_; }
    const std::string& format() const { return format_; }

protected:
    MediaAsset(std::string name, AssetKind kind, std::string format, std::string bytes)
        : Asset(std::move(name), kind), format_(std::move(format)), bytes_(std::move(bytes)) {}
    void Release() override { std::string().swap(bytes_); }

private:
    std::string format_;
    std::string bytes_;
};

class AudioClip : public MediaAsset {
public:
    AudioClip(std::string name, std::string format, std::string bytes)
        : MediaAsset(std::move(name), AssetKind::AudioClip, std::move(format), std::move(bytes)) {}
    static bool Accepts(AssetKind k) { return k == AssetKind::AudioClip; }
};

class VideoClip : public MediaAsset {
public:
    VideoClip(std::string name, std::string format, std::string bytes)
        : MediaAsset(std::move(name), AssetKind::VideoClip, std::move(format), std::move(bytes)) {}
    static bool Accepts(AssetKind k) { return k == AssetKind::VideoClip; }
};

// Shader source. Drawing is fixed function; effects read the shader's name.
class ShaderAsset : public Asset {
public:
    ShaderAsset(std::string name, std::string source) : Asset(std::move(name), AssetKind::Shader), source_(std::move(source)) {}
    const std::string& source() const { return source_; }
    static bool Accepts(AssetKind k) { return k == AssetKind::Shader; }

protected:
    void Release() override { std::string().swap(source_); }

private:
    std::string source_;
};

// A material description: {"shader": name, "floats": {...}, "ints": {...},
// "colors": {key: [r,g,b,a]}, "textures": {key: texture name in the bundle}}.
class MaterialAsset : public Asset {
public:
    MaterialAsset(std::string name, std::string json) : Asset(std::move(name), AssetKind::Material), json_(std::move(json)) {}
    const std::string& json() const { return json_; }
    static bool Accepts(AssetKind k) { return k == AssetKind::Material; }

protected:
    void Release() override { std::string().swap(json_); }

private:
    std::string json_;
};

// A stored data object. Types registered with DataAssetTypes decode into
// their own class (derived from DataAsset); others stay raw bytes.
class DataAsset : public Asset {
public:
    DataAsset(std::string name, std::string typeName, std::string bytes = {})
        : Asset(std::move(name), AssetKind::Data), typeName_(std::move(typeName)), bytes_(std::move(bytes)) {}
    const std::string& typeName() const { return typeName_; }
    // The stored bytes (empty for registered types, which keep their own form).
    const std::string& bytes() const { return bytes_; }
    static bool Accepts(AssetKind k) { return k == AssetKind::Data; }

protected:
    void Release() override { std::string().swap(bytes_); }

private:
    std::string typeName_;
    std::string bytes_;
};

// Decoders of stored data types, by type name. A decoder answers none (with
// a reason) for bytes it cannot read.
class DataAssetTypes {
public:
    using Decoder =
        std::function<std::shared_ptr<DataAsset>(const std::string& name, std::string_view bytes, std::string* error)>;
    static void Register(const std::string& typeName, Decoder decoder);
    // None when the type has no decoder.
    static const Decoder* Find(const std::string& typeName);
};

}  // namespace engine
