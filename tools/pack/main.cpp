// velto-pack: the content pipeline's command line.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <cxxopts.hpp>

#include "engine/audio/Synth.h"
#include "engine/audio/WavWriter.h"
#include "engine/files/Files.h"
#include "engine/video/IndexedVideo.h"
#include "engine/video/SoundFile.h"
#include "host/net/LZMAUtility.h"
#include "host/update/TrustKey.h"
#include "tools/pack/AppPackage.h"
#include "tools/pack/BundleBuilder.h"
#include "tools/pack/ManifestTool.h"
#include "tools/pack/Pictures.h"
#include "tools/pack/ServerTree.h"
#include "tools/pack/SigningKey.h"
#include "tools/pack/TreeSignature.h"

namespace fs = std::filesystem;
using namespace velto::pack;

namespace {

const char* kUsage = R"(usage: velto-pack COMMAND ...

  manifest DIR OUT --resource-version N --code-version N --app-size N
      write the version manifest of every file under DIR to OUT
  show FILE
      print a manifest (plain or LZMA-compressed) as JSON
  package SRC OUT.zip --resource-version N --code-version N [--app-size N]
      build the application package: assets/velto.bytes and the content
  server SRC OUT --channel NAME --resource-version N --code-version N
         --base-url URL [--app-size N | --app-package FILE] [--manifest-url URL]
         [--app-id ID] [--ads-info NAME] [--notice TEXT] [--game-server URL]
         [--serverlist FILE] [--jobs N] [--sign-key PRIVATE.pem]
      lay out the resource server tree: serverlist/config.xml,
      serverlist/serverlist.json, platforms/NAME/velto.bytes (LZMA) and
      platforms/NAME/N/<file> (LZMA); with --sign-key, a signature file
      FILE.sig beside each of the first three
  config OUT --channel NAME --base-url URL [--manifest-url URL] [--app-id ID]
         [--ads-info NAME] [--sign-key PRIVATE.pem]
      rewrite only OUT/serverlist/config.xml (for example once a port is known)
  keygen PRIVATE.pem PUBLIC.pem
      make an Ed25519 key pair for signing server trees (PKCS#8 private key,
      readable by its owner only; SubjectPublicKeyInfo public key for devices)
  verify TREE PUBLIC.pem
      check a server tree's signatures and every content file of each
      channel's current version, as a device with that key would
  bundles SRC OUT
      build the .xab bundles of the content sources under SRC into OUT, with
      the script container scripts.xab and the dependency bundle dependency.xab
  compress IN OUT | decompress IN OUT
      one file into or out of the LZMA container
  sound OUT --notes HZ:SECONDS,... [--amplitude A]
      synthesise a melody of sine notes (0 Hz is a rest) as OUT (.wav, .mp3
      or .ogg)
  video OUT [--frames N] [--fps N] [--size WxH] [--codec NAME] [--sound HZ:SECONDS,...]
      encode a generated video (default 60 frames at 30 fps, 320x240, H.264)
      whose every frame shows its own index in its top half; --sound adds a
      sound track (AAC) of sine notes, as for sound's --notes
  picture OUT.png --shape disc|ring|coin [--size WxH] [--color R,G,B,A] [--turn T]
      draw a picture (default 32x32, white): a disc, a ring with a quarter
      gap starting T turns round (0 to 1), or a coin T of the way through a
      spin (frames of an animation are pictures of several turns)
  pitch WAV [--from S] [--seconds S]
      print the strongest frequency of a WAV file's first channel from
      second S (default: where the sound first starts) for S seconds
      (default 0.5), or "silent"
)";

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool ParseReal(const std::string& s, double& out) {
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return !s.empty() && end == s.c_str() + s.size() && std::isfinite(out);
}

// "HZ:SECONDS,..." as notes (0 Hz is a rest).
std::vector<engine::audio::Note> ParseNotes(const std::string& list, const std::string& option) {
    std::vector<engine::audio::Note> notes;
    for (size_t at = 0; at <= list.size();) {
        size_t end = list.find(',', at);
        if (end == std::string::npos) end = list.size();
        const std::string item = list.substr(at, end - at);
        const size_t colon = item.find(':');
        double hz = 0, sec = 0;
        if (colon == std::string::npos || !ParseReal(item.substr(0, colon), hz) ||
            !ParseReal(item.substr(colon + 1), sec) || hz < 0 || hz > 20000 || sec <= 0 || sec > 600)
            throw UsageError(option + " wants HZ:SECONDS items, e.g. 523.25:0.5,0:0.25");
        notes.push_back({hz, sec});
        at = end + 1;
    }
    return notes;
}

int Fail(const std::string& why) {
    std::cerr << "velto-pack: " << why << "\n";
    return 1;
}

class Command {
public:
    Command(const std::string& name, int argc, char** argv) : options_("velto-pack " + name) {
        options_.add_options()("args", "", cxxopts::value<std::vector<std::string>>());
        options_.add_options()("resource-version", "", cxxopts::value<std::string>())(
            "code-version", "", cxxopts::value<std::string>())("app-size", "", cxxopts::value<std::string>())(
            "app-package", "", cxxopts::value<std::string>())("channel", "", cxxopts::value<std::string>())(
            "base-url", "", cxxopts::value<std::string>())("manifest-url", "", cxxopts::value<std::string>())(
            "app-id", "", cxxopts::value<std::string>())("ads-info", "", cxxopts::value<std::string>())(
            "notice", "", cxxopts::value<std::string>())("game-server", "", cxxopts::value<std::string>())(
            "serverlist", "", cxxopts::value<std::string>())("jobs", "", cxxopts::value<std::string>())(
            "sign-key", "", cxxopts::value<std::string>())(
            "notes", "", cxxopts::value<std::string>())("amplitude", "", cxxopts::value<std::string>())(
            "frames", "", cxxopts::value<std::string>())("fps", "", cxxopts::value<std::string>())(
            "size", "", cxxopts::value<std::string>())("codec", "", cxxopts::value<std::string>())(
            "sound", "", cxxopts::value<std::string>())(
            "from", "", cxxopts::value<std::string>())("seconds", "", cxxopts::value<std::string>())(
            "shape", "", cxxopts::value<std::string>())("color", "", cxxopts::value<std::string>())(
            "turn", "", cxxopts::value<std::string>());
        options_.parse_positional({"args"});
        result_ = options_.parse(argc, argv);
        if (result_.count("args")) args_ = result_["args"].as<std::vector<std::string>>();
    }

    const std::vector<std::string>& Args(size_t expected) const {
        if (args_.size() != expected)
            throw UsageError("expected " + std::to_string(expected) + " arguments, got " + std::to_string(args_.size()));
        return args_;
    }
    bool Has(const std::string& name) const { return result_.count(name) > 0; }
    std::string Text(const std::string& name, bool required = false) const {
        if (!Has(name)) {
            if (required) throw UsageError("--" + name + " is required");
            return {};
        }
        return result_[name].as<std::string>();
    }
    uint32_t Number(const std::string& name, bool required) const {
        if (!Has(name)) {
            if (required) throw UsageError("--" + name + " is required");
            return 0;
        }
        auto v = ParseUInt32(Text(name));
        if (!v) throw UsageError("--" + name + " wants a whole number from 0 to 4294967295");
        return *v;
    }
    ConfigOptions Config() const {
        return {Text("channel", true), Text("base-url", true), Text("manifest-url"), Text("app-id"), Text("ads-info")};
    }

private:
    cxxopts::Options options_;
    cxxopts::ParseResult result_;
    std::vector<std::string> args_;
};

// The signing key of --sign-key, if given; an unreadable one is an error.
std::optional<SigningKey> SignKey(const Command& cmd, std::string& error, bool& failed) {
    failed = false;
    if (!cmd.Has("sign-key")) return std::nullopt;
    auto key = SigningKey::FromFile(cmd.Text("sign-key"), &error);
    failed = !key;
    return key;
}

int Run(const std::string& name, const Command& cmd) {
    std::string error;
    if (name == "keygen") {
        const auto& a = cmd.Args(2);
        std::string keyId;
        if (!WriteKeyPair(a[0], a[1], &error, &keyId)) return Fail(error);
        std::cout << "key " << keyId << ": private key " << a[0] << " (keep it secret, off the server), public key "
                  << a[1] << "\n";
        return 0;
    }
    if (name == "verify") {
        const auto& a = cmd.Args(2);
        std::string pem;
        if (!engine::ReadAllText(a[1], pem, &error)) return Fail(error);
        auto key = VeltoEngine::TrustKey::FromPem(pem, &error);
        if (!key) return Fail(a[1] + ": " + error);
        std::vector<std::string> checked, problems;
        const bool ok = VerifyServerTree(a[0], *key, checked, problems);
        for (const auto& line : checked) std::cout << line << "\n";
        for (const auto& line : problems) std::cerr << "velto-pack: " << line << "\n";
        if (!ok) return Fail(a[0] + ": " + std::to_string(problems.size()) + " problem(s) with key " + key->KeyId());
        std::cout << a[0] << ": signed with key " << key->KeyId() << ", " << checked.size() << " files good\n";
        return 0;
    }
    if (name == "manifest") {
        const auto& a = cmd.Args(2);
        Versions v{cmd.Number("resource-version", true), cmd.Number("code-version", true),
                   cmd.Number("app-size", true)};
        auto manifest = BuildManifest(a[0], v, &error, a[1]);
        if (!manifest) return Fail(error);
        if (!manifest->Flush(a[1])) return Fail("cannot write " + a[1]);
        std::cout << a[1] << ": " << manifest->fileMD5DataList.size() << " entries, resource version "
                  << v.resourceVersion << "\n";
        return 0;
    }
    if (name == "show") {
        const auto& a = cmd.Args(1);
        auto manifest = ReadAnyManifest(a[0], &error);
        if (!manifest) return Fail(error);
        std::cout << ManifestJson(*manifest);
        return 0;
    }
    if (name == "package") {
        const auto& a = cmd.Args(2);
        Versions v{cmd.Number("resource-version", true), cmd.Number("code-version", true),
                   cmd.Number("app-size", false)};
        VeltoEngine::AbVersion manifest;
        if (!BuildAppPackage(a[0], a[1], v, &error, &manifest)) return Fail(error);
        std::cout << a[1] << ": " << manifest.fileMD5DataList.size() << " files, resource version "
                  << v.resourceVersion << "\n";
        return 0;
    }
    if (name == "server") {
        const auto& a = cmd.Args(2);
        ServerTreeOptions o;
        o.versions = {cmd.Number("resource-version", true), cmd.Number("code-version", true),
                      cmd.Number("app-size", false)};
        if (cmd.Has("app-package")) {
            if (cmd.Has("app-size")) throw UsageError("give --app-size or --app-package, not both");
            std::error_code ec;
            auto size = fs::file_size(cmd.Text("app-package"), ec);
            if (ec) return Fail("cannot read " + cmd.Text("app-package") + ": " + ec.message());
            if (size > UINT32_MAX) return Fail("the application package is too large for the manifest");
            o.versions.appSize = static_cast<uint32_t>(size);
        }
        o.config = cmd.Config();
        o.serverList = {cmd.Text("notice"), cmd.Text("game-server"), cmd.Text("serverlist")};
        o.jobs = cmd.Number("jobs", false);
        bool badKey = false;
        auto key = SignKey(cmd, error, badKey);
        if (badKey) return Fail(error);
        o.signKey = key ? &*key : nullptr;
        ServerTreeResult r;
        if (!BuildServerTree(a[0], a[1], o, &error, &r)) return Fail(error);
        std::cout << a[1] << ": " << r.manifest.fileMD5DataList.size() << " files, " << r.contentBytes
                  << " bytes packed into " << r.compressedBytes << ", resource version " << o.versions.resourceVersion
                  << ", channel " << o.config.channel << (key ? ", signed with key " + key->KeyId() : "") << "\n";
        return 0;
    }
    if (name == "config") {
        const auto& a = cmd.Args(1);
        bool badKey = false;
        auto key = SignKey(cmd, error, badKey);
        if (badKey) return Fail(error);
        if (!WriteConfig(a[0], cmd.Config(), &error, key ? &*key : nullptr)) return Fail(error);
        return 0;
    }
    if (name == "bundles") {
        const auto& a = cmd.Args(2);
        BundleBuildResult r;
        if (!BuildBundles(a[0], a[1], &error, &r)) return Fail(error);
        std::cout << a[1] << ": " << r.bundles.size() << " bundles, " << r.assets << " assets, " << r.scripts
                  << " scripts\n";
        return 0;
    }
    if (name == "compress") {
        const auto& a = cmd.Args(2);
        if (!VeltoEngine::LZMAUtility::CompressToFile(a[0], a[1], &error)) return Fail(error);
        return 0;
    }
    if (name == "decompress") {
        const auto& a = cmd.Args(2);
        if (!VeltoEngine::LZMAUtility::DecompressFileToFile(a[0], a[1], &error)) return Fail(error);
        return 0;
    }
    if (name == "sound") {
        const auto& a = cmd.Args(1);
        const auto notes = ParseNotes(cmd.Text("notes", true), "--notes");
        double amplitude = 0.5;
        if (cmd.Has("amplitude") && (!ParseReal(cmd.Text("amplitude"), amplitude) || amplitude <= 0 || amplitude > 1))
            throw UsageError("--amplitude wants a number above 0, at most 1");
        if (!engine::video::WriteSoundFile(a[0], engine::audio::Melody(notes, amplitude), &error)) return Fail(error);
        return 0;
    }
    if (name == "video") {
        const auto& a = cmd.Args(1);
        engine::video::IndexedVideoSpec spec;
        if (cmd.Has("frames")) spec.frames = int(cmd.Number("frames", false));
        if (cmd.Has("fps")) spec.fps = int(cmd.Number("fps", false));
        if (cmd.Has("codec")) spec.codec = cmd.Text("codec");
        if (cmd.Has("sound"))
            spec.sound = std::make_shared<engine::audio::SoundBuffer>(
                engine::audio::Melody(ParseNotes(cmd.Text("sound"), "--sound")));
        if (cmd.Has("size")) {
            const std::string size = cmd.Text("size");
            const size_t x = size.find('x');
            auto w = x == std::string::npos ? std::nullopt : ParseUInt32(size.substr(0, x));
            auto h = x == std::string::npos ? std::nullopt : ParseUInt32(size.substr(x + 1));
            if (!w || !h || *w > 8192 || *h > 8192) throw UsageError("--size wants WIDTHxHEIGHT, e.g. 1280x720");
            spec.width = int(*w);
            spec.height = int(*h);
        }
        if (spec.frames < 1 || spec.frames > 1000000 || spec.fps < 1 || spec.fps > 240)
            throw UsageError("--frames wants 1 to 1000000, --fps 1 to 240");
        if (!engine::video::WriteIndexedVideo(a[0], spec, &error)) return Fail(error);
        return 0;
    }
    if (name == "picture") {
        const auto& a = cmd.Args(1);
        PictureSpec spec;
        if (!ParseShape(cmd.Text("shape", true), spec.shape)) throw UsageError("--shape wants disc, ring or coin");
        if (cmd.Has("size")) {
            const std::string size = cmd.Text("size");
            const size_t x = size.find('x');
            auto w = x == std::string::npos ? std::nullopt : ParseUInt32(size.substr(0, x));
            auto h = x == std::string::npos ? std::nullopt : ParseUInt32(size.substr(x + 1));
            if (!w || !h || *w < 1 || *h < 1 || *w > 4096 || *h > 4096) throw UsageError("--size wants WIDTHxHEIGHT, 1 to 4096 each");
            spec.width = int(*w);
            spec.height = int(*h);
        }
        if (cmd.Has("color")) {
            std::string rest = cmd.Text("color");
            for (int c = 0; c < 4; ++c) {
                const size_t comma = rest.find(',');
                auto v = ParseUInt32(rest.substr(0, comma));
                if (!v || *v > 255 || (c < 3 && comma == std::string::npos) || (c == 3 && comma != std::string::npos))
                    throw UsageError("--color wants R,G,B,A, each 0 to 255");
                spec.rgba[c] = static_cast<unsigned char>(*v);
                rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
            }
        }
        if (cmd.Has("turn") && (!ParseReal(cmd.Text("turn"), spec.turn) || spec.turn < 0 || spec.turn > 1))
            throw UsageError("--turn wants 0 to 1");
        engine::Bitmap image;
        std::string png;
        if (!DrawPicture(spec, image, &error) || !engine::EncodePng(image, png, &error)) return Fail(error);
        std::ofstream out(a[0], std::ios::binary);
        if (!out.write(png.data(), std::streamsize(png.size()))) return Fail("cannot write " + a[0]);
        return 0;
    }
    if (name == "pitch") {
        const auto& a = cmd.Args(1);
        std::vector<int16_t> samples;
        int rate = 0, channels = 0;
        if (!engine::audio::ReadWav(a[0], samples, rate, channels, &error)) return Fail(error);
        if (channels < 1 || rate < 1) return Fail(a[0] + ": no channels");
        double from = -1, seconds = 0.5;
        if (cmd.Has("from") && (!ParseReal(cmd.Text("from"), from) || from < 0)) throw UsageError("--from wants seconds");
        if (cmd.Has("seconds") && (!ParseReal(cmd.Text("seconds"), seconds) || seconds <= 0))
            throw UsageError("--seconds wants seconds above 0");
        const size_t frames = samples.size() / size_t(channels);
        size_t first = 0;
        if (from < 0) {
            // Where the sound starts: the first sample above 1 % of full scale.
            while (first < frames && std::abs(int(samples[first * size_t(channels)])) < 328) ++first;
        } else {
            first = std::min(frames, size_t(from * rate));
        }
        const size_t last = std::min(frames, first + size_t(seconds * rate));
        int peak = 0;
        for (size_t i = first; i < last; ++i) peak = std::max(peak, std::abs(int(samples[i * size_t(channels)])));
        if (peak < 328) {
            std::cout << "silent\n";
            return 0;
        }
        std::vector<int16_t> window(samples.begin() + std::ptrdiff_t(first * size_t(channels)),
                                    samples.begin() + std::ptrdiff_t(last * size_t(channels)));
        std::cout << engine::audio::DominantFrequency(window, rate, channels) << " Hz from "
                  << double(first) / rate << " s\n";
        return 0;
    }
    throw UsageError("unknown command " + name);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
        std::fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    const std::string name = argv[1];
    try {
        Command cmd(name, argc - 1, argv + 1);
        return Run(name, cmd);
    } catch (const UsageError& e) {
        std::cerr << "velto-pack " << name << ": " << e.what() << " (see velto-pack --help)\n";
        return 2;
    } catch (const cxxopts::exceptions::exception& e) {
        std::cerr << "velto-pack " << name << ": " << e.what() << " (see velto-pack --help)\n";
        return 2;
    }
}
