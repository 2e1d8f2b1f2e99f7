// Writes a small seed corpus for every fuzz target into DIR/NAME/, made by
// our own writers (manifest, LZMA, zlib, XML, zip) or, for the text formats
// that have no writer, from the documented forms. Usage: fuzz_seeds DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <tuple>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/Synth.h"
#include "engine/bundle/BundleFile.h"
#include "engine/bundle/BundleManifest.h"
#include "engine/bundle/ImageCodec.h"
#include "engine/core/Log.h"
#include "engine/files/AtomicFile.h"
#include "engine/files/PackageZip.h"
#include "engine/video/IndexedVideo.h"
#include "engine/video/SoundFile.h"
#include "host/core/ConstTable.h"
#include "host/net/LZMAUtility.h"
#include "host/net/MiniXmlParser.h"
#include "host/net/NetworkPacket.h"
#include "host/net/StringParser.h"
#include "host/net/ZlibUtility.h"
#include "host/platform/SystemSettings.h"
#include "host/update/AbVersion.h"

namespace fs = std::filesystem;
using namespace VeltoEngine;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ToBytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Writes each seed to a numbered file in its target's folder. A failed write is reported and
// remembered, so the run goes on and main returns the failure at the end.
class Corpus {
public:
    explicit Corpus(fs::path root) : root_(std::move(root)) {}
    void Add(const std::string& target, const Bytes& bytes) {
        // A new target's count starts at 0, so its files are seed-1, seed-2 and so on. The numbers
        // follow the order of the Add calls: a seed inserted in the middle renames those after it.
        const fs::path file = root_ / target / ("seed-" + std::to_string(++count_[target]));
        std::string error;
        if (!engine::WriteFileAtomic(file, bytes, &error)) {
            std::fprintf(stderr, "fuzz_seeds: %s\n", error.c_str());
            failed_ = true;
        }
    }
    // The view carries its length, so zero bytes inside a std::string are kept. A plain literal
    // would be cut at its first zero byte.
    void Add(const std::string& target, std::string_view text) { Add(target, ToBytes(text)); }
    bool failed() const { return failed_; }

private:
    fs::path root_;
    std::map<std::string, int> count_;
    bool failed_ = false;
};

// Makes data that is the same on every run without being one repeated byte. The product and the
// shifted index are mixed and cut to 8 bits: index 1 gives 31, index 8 gives 248 ^ 1 = 249.
Bytes Pattern(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 31) ^ (i >> 3));
    return b;
}

// Returns an empty manifest, a filled one and two in a row. The order matters: main takes element
// 1 as realistic input for the compressors.
std::vector<Bytes> Manifests() {
    AbVersion empty;
    AbVersion some;
    some.ResourceVersion = 1148;
    some.CodeVersion = 1001;
    some.APPSize = 52428800;
    // The digests are filler; what counts is their length, the 16 bytes of an MD5.
    const Bytes md5(16, 0xAB);
    some.UpdateFileVersion("scripts.xab", {md5, 4096, 1});
    some.UpdateFileVersion("data/datatable/items.bytes", {md5, 77, 0});
    // A name in multi-byte UTF-8, so its byte length differs from its character count.
    some.UpdateFileVersion("uiatlas/\xE4\xB8\xBB\xE7\x95\x8C\xE9\x9D\xA2.xab", {Bytes(16, 0x01), 1, 1});
    AbVersion later;
    later.ResourceVersion = 1149;
    later.UpdateFileVersion("videos/intro.mp4", {md5, 123456, 1});
    Bytes a = *empty.ToBytes(), b = *some.ToBytes(), c = *later.ToBytes();
    // Appends a second complete manifest to the first, so a reader meets more data where one
    // manifest ends.
    Bytes twoBlocks = b;
    twoBlocks.insert(twoBlocks.end(), c.begin(), c.end());
    return {a, b, twoBlocks};
}

// Builds the configuration tree in place through the references AddChild returns. Each branch is
// finished before its parent gets another child, so no reference is used after a sibling has been
// added.
XmlElement ConfigElement() {
    XmlElement config("config");
    auto& android = config.AddChild(XmlElement("DownloadAndroid"));
    android.SetAttribute("BaseUrl", "http://127.0.0.1:8600/amoret2/");
    android.SetAttribute("ServerVersionFileURL", "http://127.0.0.1:8600/amoret2/");
    android.SetAttribute("chargeURL", "http://127.0.0.1:8601/charge");
    // The second platform has an empty AppID, which puts an attribute with no value into the seed.
    for (auto [name, app, ads] : {std::tuple{"google", "com.example.velto", "googleAds"},
                                  std::tuple{"EDITOR", "", "editorAds"}}) {
        auto& p = android.AddChild(XmlElement("platform"));
        p.SetAttribute("Name", name);
        p.SetAttribute("AppID", app);
        p.SetAttribute("AdsInfo", ads);
    }
    config.AddChild(XmlElement("DownloadIOS")).SetAttribute("BaseUrl", "http://127.0.0.1:9/ios/");
    auto& gateway = config.AddChild(XmlElement("Gateway"));
    gateway.SetAttribute("ip", "127.0.0.1");
    gateway.SetAttribute("port", "7001");
    auto& ads = config.AddChild(XmlElement("AdsConfigs"));
    for (const char* os : {"Android", "IOS"}) {
        auto& list = ads.AddChild(XmlElement(os));
        auto& a = list.AddChild(XmlElement("ads"));
        // Each value is derived from its key, "id" giving "id-1", so a value that lands under the
        // wrong key is easy to spot.
        for (const char* k : {"name", "id", "bannelId", "insertId", "videoId"}) a.SetAttribute(k, std::string(k) + "-1");
    }
    return config;
}

// The writer wraps what it writes in <root>; the configuration file's own
// root is the element itself, so take its line out of the wrapper.
std::string AsDocument(const XmlElement& e) {
    // The opening mark is 8 characters long, six for the tag and two for the line break. With open
    // at 40 and close at 100, the 52 characters from 48 on are kept. This counts on the writer
    // producing both marks; rfind takes the last closing tag.
    std::string text = MiniXmlParser::Instance().WriteToXml(e);
    const auto open = text.find("<root>\r\n"), close = text.rfind("</root>");
    return std::string(MiniXmlParser::kDeclaration) + "\r\n" + text.substr(open + 8, close - open - 8);
}

std::string ConstTableDocument() {
    std::string out = std::string(MiniXmlParser::kDeclaration) + "\r\n<ConstTable>\r\n";
// The field list calls this macro once per field with its type, name and initial value. Only the
// name is used: #name spells the tag and ConstTable::name supplies the current value, so a field
// added to the list also appears in the seed.
#define VELTO_SEED_FIELD(type, name, init) \
    out += "  <" #name ">" + StringParser::ToString(Value(ConstTable::name)) + "</" #name ">\r\n";
    VELTO_CONST_TABLE_FIELDS(VELTO_SEED_FIELD)
#undef VELTO_SEED_FIELD
    return out + "</ConstTable>\r\n";
}

// The archive writer works on a path, so the bytes go through a scratch file, which is read back
// whole and then deleted to keep it out of the corpus.
Bytes Zip(const std::vector<engine::ZipEntry>& entries, const fs::path& scratch) {
    std::string error;
    if (!engine::WriteZipArchive(scratch, entries, &error)) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", error.c_str());
        return {};
    }
    std::ifstream in(scratch, std::ios::binary);
    Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(scratch);
    return b;
}

// A packaged settings file in its documented form, one setting of each
// type; `shift` varies the values.
std::string SettingsDefaults(int shift) {
    // Shift 0 gives f = 0 and shift 3 gives 0.75. In the second case Level is -9, EffectVolume is
    // about 0.05 and Coins is 4000000003, which fits an unsigned 32-bit number but not a signed
    // one.
    const float f = 0.25f * static_cast<float>(shift);
    const std::vector<std::pair<std::string, Value>> settings = {
        {"SoundOpen", Value(shift % 2 == 0)},
        {"Level", Value(int32_t(-3 * shift))},
        {"Coins", Value(uint32_t(4000000000u + shift))},
        {"LastLogin", Value(int64_t(1700000000123LL * (shift + 1)))},
        {"EffectVolume", Value(0.8f - f)},
        {"Ratio", Value(1.0 / (shift + 3))},
        {"PlayerName", Value(std::string(shift ? "\xE7\x8E\xA9\xE5\xAE\xB6 two" : "player one"))},
        {"Anchor", Value(glm::vec2(0.5f, -f))},
        {"CameraPos", Value(glm::vec3(1.5f, 2.0f + f, -10.0f))},
        {"Margins", Value(glm::vec4(1, 2, 3, 4 + f))},
        {"CameraTurn", Value(glm::quat(1.0f, 0.0f, f, 0.0f))},
        {"Tint", Value(Color{1.0f, 0.5f, f, 0.0f})},
        {"Safe", Value(Rect{0, f, 1080, 1920})},
    };
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings>\n";
    // The type attribute comes from the value itself, so it agrees with the text beside it. This
    // loop escapes nothing: keys and values must not bring in markup characters of their own.
    for (const auto& [key, value] : settings)
        text += "  <" + key + " type=\"" + TypeName(TypeOf(value)) + "\">" + StringParser::ToString(value) + "</" +
                key + ">\n";
    return text + "</Settings>\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
        return 2;
    }
    engine::SetLogSink([](engine::LogLevel, std::string_view) {});
    const fs::path root(argv[1]);
    std::error_code ec;
    // The whole folder is emptied first, so seeds of an earlier run don't remain beside the
    // renumbered ones. DIR must therefore hold nothing else worth keeping.
    fs::remove_all(root, ec);
    Corpus corpus(root);

    const auto manifests = Manifests();
    for (const auto& m : manifests) corpus.Add("manifest", m);

    // Four inputs for both compressors: nothing at all, a few bytes, a real manifest and a block
    // of 5000 bytes.
    for (const Bytes& plain : {Bytes{}, ToBytes("hello"), manifests[1], Pattern(5000)}) {
        corpus.Add("lzma", *LZMAUtility::CompressToStream(plain));
        Bytes z = *ZlibUtility::compressBytes(plain);
        z.insert(z.begin(), 0xFF);  // no extra cap
        corpus.Add("zlib", z);
        z[0] = 0x03;  // a small cap
        // The same compressed stream is stored twice, differing only in its leading byte, so each
        // plain input yields two zlib seeds.
        corpus.Add("zlib", z);
    }

    // string_parser: a type byte, an extra byte, then the text.
    const std::vector<Value> values = {true, int32_t(-42), uint32_t(4000000000u), int64_t(-1) << 40, 0.53f,
                                       3.25, std::string("text"), glm::vec2(1, 2), glm::vec3(-52, 283, 383),
                                       glm::vec4(1, 2, 3, 4), glm::quat(1, 0, 0, 0), Color{1, 0.5f, 0, 1},
                                       Rect{0, 0, 1280, 720}};
    for (size_t i = 0; i < values.size(); ++i) {
        // The first byte is the type number less one, plus 16 times a second choice running from 0
        // to 5; the next byte runs from ',' to '8'. For i = 7 the added part is 16 and the second
        // byte is '3'.
        const auto type = static_cast<uint8_t>(TypeOf(values[i])) - 1;
        corpus.Add("string_parser", std::string{char(type + 16 * (i % 6)), char(',' + i)} + StringParser::ToString(values[i]));
    }
    // The two leading bytes stand in a literal of their own because a hex escape takes in every
    // hex digit after it: written together, \x05 and 90 would be read as one escape.
    corpus.Add("string_parser", std::string("\x0a\x05") + "90,0,45");
    corpus.Add("string_parser", std::string("\x4c\x20") + "1 2 3\n4 5 6");
    corpus.Add("string_parser", std::string("\x41\x3b") + "1;2;;3");
    corpus.Add("string_parser", std::string("\x07\x06") + "\xE4\xB8\xAD\xE6\x96\x87\xF0\x9F\x98\x80 text");

    const std::string config = AsDocument(ConfigElement());
    corpus.Add("gloabl_config", config);
    corpus.Add("mini_xml", config);
    // The same element again, this time left inside the writer's <root> wrapper.
    corpus.Add("mini_xml", MiniXmlParser::Instance().WriteToXml(ConfigElement()));
    {
        XmlElement settings("Setting");
        settings.SetAttribute("name", "MusicVolume");
        settings.SetAttribute("type", "float");
        // Holds an ampersand, angle brackets, quotes, a tab and a line break, the characters an
        // XML writer has to treat with care.
        settings.Text = "0.8 & <more> \"quoted\"\ttab\r\n";
        corpus.Add("mini_xml", MiniXmlParser::Instance().WriteToXml(settings));
    }
    corpus.Add("const_table", ConstTableDocument());

    {
        // Defaults alone; and with the user file our writer makes from other values.
        const std::string defaults = SettingsDefaults(0), changed = SettingsDefaults(3);
        corpus.Add("system_settings", defaults);
        SystemSettings user;
        user.LoadFromText(changed, nullptr);
        // A zero byte parts the packaged text from the user's. The user text is made from shift 3,
        // so its values differ from the defaults: Level is -9 against 0. The next seed ends right
        // after the separator, with an empty user part.
        corpus.Add("system_settings", defaults + '\0' + user.UserFileText());
        corpus.Add("system_settings", defaults + '\0');
    }

    // The forms differ in how the package is marked: with and without a scheme, and with or
    // without a slash after the '!'. Plain file and network locations follow, then a path with
    // doubled slashes and a trailing one.
    corpus.Add("file_location", "jar:file:///data/app/velto.apk!/assets/scripts.xab");
    corpus.Add("file_location", "/data/app/velto.apk!assets/data/datatable/items.bytes");
    corpus.Add("file_location", "file:///sdcard/velto/videos/intro.mp4");
    corpus.Add("file_location", "http://127.0.0.1:8600/amoret2/serverlist/config.xml");
    corpus.Add("file_location", "/data/app/velto.apk!/assets//uiatlas/");

    corpus.Add("touch_script", "# a tap then a drag\nt=0.5 tap 100 200\nt=1 drag 10 10 300 400 0.25 finger=1\n"
                               "t=1.5 down 5 5 finger=2\nt=1.6 move 6 6 finger=2\nt=1.7 up finger=2\nt=2 quit\n");
    // Uses CRLF line ends and includes a cancel, unlike the script above.
    corpus.Add("touch_script", "t=0 move 1 1\r\nt=0.1 down 1 1\r\nt=0.2 cancel 3 4\r\n");

    const fs::path scratch = root / "scratch.zip";
    // Mixes short and long content, lower and upper case paths, and one entry outside assets/. The
    // second archive holds an empty file and an entry whose name ends in a slash.
    corpus.Add("package_zip", Zip({{"assets/scripts.xab", "lua bytes"},
                                   {"assets/data/datatable/items.bytes", std::string(3000, 'x')},
                                   {"assets/Data/Config/ConstTable.xml", ConstTableDocument()},
                                   {"META-INF/MANIFEST.MF", "not content"}},
                                  scratch));
    corpus.Add("package_zip", Zip({{"assets/empty", ""}, {"assets/dir/", ""}}, scratch));

    // static_server: a method byte (odd: HEAD), the path line, header lines.
    for (std::string request :
         {"/a.txt", "/a.txt\nRange: bytes=0-9", "/a.txt\nRange: bytes=-5", "/a.txt\nRange: bytes=990-",
          "/platforms/google/velto.bytes\nRange: bytes=65536-\nIf-Range: \"stale\"", "/a.txt\nRange: bytes=0-1,5-6",
          "/a.txt\nIf-None-Match: W/\"x\", *", "/dir/b.bin\nRange: bytes=1-", "/empty.json\nRange: bytes=0-",
          "/../secret.txt", "/%2e%2e/secret.txt", "/dir/../a.txt", "/a.txt?ver=123"}) {
        // Each of the 13 requests is stored for both methods, 26 seeds in all. The zero byte is
        // made by the count constructor, since a string built from the literal "\0" would be
        // empty.
        corpus.Add("static_server", std::string(1, '\0') + request);
        corpus.Add("static_server", std::string(1, '\1') + request);
    }
    // server_list: the list as our JSON writer lays it out.
    {
        // Nested braces become an object when every element is a pair starting with a string,
        // otherwise an array. The extra pair around the server entry therefore makes servers an
        // array of one object.
        nlohmann::json list = {{"noticetips", "notice"}, {"chineseNoticetips", "\u516c\u544a"}, {"englishNoticetips", "Notice"},
                               {"servers", {{{"ServerId", 7}, {"ServerName", "s7"}, {"ServerChineseName", "\u4e03"},
                                             {"ServerEnglishName", "Seven"}, {"HttpConnectIP", "https://game.example/7"}}}},
                               {"whitelist", {{"Ips", {"10.0.0.7"}}, {"AccountNames", {"tester"}}}}};
        corpus.Add("server_list", list.dump());
        // The same data indented by two spaces, so the parser also meets whitespace between
        // tokens.
        corpus.Add("server_list", list.dump(2));
    }

    // network_packet: frames as the packet writer makes them, plain and compressed.
    {
        // A length byte stands before each text, 3 for lua and 7 for desktop. The literals are
        // split because d and e are hex digits and would otherwise join the \x07 escape.
        const Bytes small = ToBytes("\x0a\x03" "lua" "\x12\x07" "desktop");
        Bytes large = Pattern(3000);
        // Two packets in three compression modes give six seeds; the larger body of 3000 bytes
        // gives the compressors more to work on.
        for (auto type : {PackCompressType::PCT_None, PackCompressType::PCT_ZLIB, PackCompressType::PCT_LZMA}) {
            corpus.Add("network_packet", NetworkPacket("game.LoginRequest", small).Serialize(type));
            corpus.Add("network_packet", NetworkPacket("game.PlayerReply", large).Serialize(type));
        }
    }

    // bundle_manifest and bundle: the dependency manifest and a bundle of
    // several kinds, from the writers the content pipeline uses.
    const std::string deps = engine::BundleManifest::ToJson(
        {{"common/shaders.xab", {}}, {"uiatlas/common.xab", {"common/shaders.xab"}},
         {"prefabs/scene.xab", {"common/shaders.xab", "uiatlas/common.xab"}}});
    corpus.Add("bundle_manifest", deps);
    {
        engine::Bitmap image;
        image.width = 3;
        image.height = 2;
        // The pixel buffer must match the size set above: 3 * 2 pixels of 4 bytes are 24 bytes.
        image.rgba = Pattern(3 * 2 * 4);
        std::string png, jpeg;
        engine::EncodePng(image, png);
        engine::EncodeJpeg(image, jpeg);
        engine::BundleWriter writer;
        // The manifest text stored alone above is reused here as an entry, beside text, raw bytes,
        // a shader and both picture formats.
        writer.Add("assetbundlemanifest", engine::AssetKind::Manifest, deps);
        writer.Add("readme.txt", engine::AssetKind::Text, "text asset \xE4\xB8\xAD");
        writer.Add("data.bytes", engine::AssetKind::Bytes, std::string(300, '\x07'));
        writer.Add("btn_ok.png", engine::AssetKind::Texture, png);
        writer.Add("photo.jpg", engine::AssetKind::Texture, jpeg);
        writer.Add("shader.txt", engine::AssetKind::Shader, "void main() {}");
        const std::string file = writer.Serialize();
        corpus.Add("bundle", file);
        // A writer with no entries gives the smallest bundle the writer can produce.
        engine::BundleWriter empty;
        corpus.Add("bundle", empty.Serialize());
    }
    // media: a pick byte (even: a sound; odd: a video, 2 a seek, 4 no
    // sound track), then a file our own writers make, small enough for the
    // fuzzer's length limit.
    {
        // Hides the outer scratch inside this block: here it is a folder, because the media
        // writers need real paths with telling extensions.
        const fs::path scratch = root / "media-scratch";
        fs::create_directories(scratch, ec);
        bool mediaOk = true;
        // Puts the pick byte before the file's whole content and stores the result as one seed.
        const auto add = [&](uint8_t pick, const fs::path& file) {
            std::ifstream in(file, std::ios::binary);
            Bytes b{pick};
            b.insert(b.end(), std::istreambuf_iterator<char>(in), {});
            corpus.Add("media", b);
        };
        // Shared because the video spec holds its sound by shared pointer; two of the videos below
        // use this one buffer.
        const auto tone = std::make_shared<engine::audio::SoundBuffer>(engine::audio::Tone(660, 0.3));
        std::string error;
        {
            // WAV is encoded in memory, so it needs no scratch file.
            const std::string wav = engine::audio::EncodeWav(engine::audio::Tone(440, 0.02));
            Bytes b{0};
            b.insert(b.end(), wav.begin(), wav.end());
            corpus.Add("media", b);
        }
        for (const char* name : {"tone.mp3", "tone.ogg"}) {
            const fs::path file = scratch / name;
            // A failure doesn't stop the other files; it is remembered and reported after the
            // loops, with the text of the last failure.
            if (engine::video::WriteSoundFile(file.string(), engine::audio::Tone(440, 0.1), &error)) add(0, file);
            else mediaOk = false;
        }
        struct Video { const char* name; engine::video::IndexedVideoSpec spec; uint8_t pick; };
        // The picks add up bits: 1 is a plain video, 3 adds the seek, and 7 adds the no-sound
        // choice for a file that does have a track. Few frames keep the files small: 3 frames at 5
        // a second last 0.6 seconds. The named fields must follow the order in which the spec
        // declares them.
        const Video videos[] = {
            {"plain.mp4", {.width = 32, .height = 32, .fps = 5, .frames = 3}, 1},
            {"sound.mp4", {.width = 32, .height = 32, .fps = 5, .frames = 2, .sound = tone}, 3},
            {"mpeg4.mkv", {.width = 48, .height = 32, .fps = 10, .frames = 4, .codec = "mpeg4", .sound = tone}, 7},
        };
        for (const Video& v : videos) {
            const fs::path file = scratch / v.name;
            if (engine::video::WriteIndexedVideo(file.string(), v.spec, &error)) add(v.pick, file);
            else mediaOk = false;
        }
        if (!mediaOk) {
            std::fprintf(stderr, "fuzz_seeds: media: %s\n", error.c_str());
            return 1;
        }
        // Removes the media files once they are copied into seeds, so the root is left with target
        // folders only.
        fs::remove_all(scratch, ec);
    }
    return corpus.failed() ? 1 : 0;
}
