// A whole content update on loopback next to what a shell user would do with
// the same tree in the same run: 200 LZMA-compressed files, 100 MiB once
// unpacked, served by nginx (or `velto serve` when nginx is missing).
//
//   ours, 1 file at a time   vs  for each file: curl | xz --format=lzma -d > f; md5sum f
//   ours, 4 and 8 at once    vs  the same pipeline under xargs -P 4 / -P 8
//
// Ours is the real start-up: the boot component, the size prompt (answered
// at once), the download service with its worker pool, each file unpacked,
// checked against the manifest, synced, renamed and recorded, the frame loop
// paced at 60 frames a second. Timing runs from the answer to the prompt to
// the last file recorded. The speed-ups (reference time / our time; above 1:
// ours is faster) are printed after the table.
//
// The whole process too: `velto run --fast --yes` started as a user would,
// timed from its start to its log line that the download ended (start-up,
// configuration, the manifest fetch and the prompt included), against the
// whole shell pipeline (bash start-up included).
//
// Every variant of one concurrency runs in rounds, each round in another
// order, so load on the machine hits them alike; the figures are medians
// over the rounds.
//
// The same update signed: the tree carries velto-pack's signature files and
// the device a trust key, so it also fetches and checks the three
// signatures and takes a SHA-256 of every file on the download workers
// (goal: at most 1.1 times the time of the run without a key, which never
// asks for a signature). The manifest's signature check alone is timed too
// (goal: at most 1 ms).
//
// The tree is kept in $VELTO_BENCH_DIR (default: the system temp folder) so
// a rerun skips compressing the sample.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "e2e/NginxServer.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/files/Files.h"
#include "engine/files/PackageZip.h"
#include "engine/files/Storage.h"
#include "engine/http/Http.h"
#include "host/core/ConstTable.h"
#include "host/core/GameManager.h"
#include "host/core/Initialize.h"
#include "host/scenes/ScenesManager.h"
#include "host/base/Messenger.h"
#include "host/platform/DesktopNativePlatform.h"
#include "host/update/AbVersion.h"
#include "host/update/DownloadService.h"
#include "host/update/SignatureFile.h"
#include "host/update/TrustKey.h"
#include "host/update/UpdateSettings.h"
#include "tools/pack/ServerTree.h"
#include "tools/pack/SigningKey.h"
#include "tools/server/StaticServer.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 200;
constexpr size_t kTotalBytes = size_t(100) << 20;
const char* const kChannel = "EDITOR";

fs::path BenchDir() {
    const char* env = std::getenv("VELTO_BENCH_DIR");
    fs::path dir = env && *env ? fs::path(env) : fs::temp_directory_path();
    dir /= "velto-bench-update-e2e";
    fs::create_directories(dir);
    return dir;
}

std::string Key(int i) { return "bundles/b" + std::to_string(i) + ".xab"; }

// File sizes from 1/4 to 7/4 of the mean, summing to the total.
std::vector<size_t> Sizes() {
    std::vector<size_t> sizes(kFiles);
    const size_t mean = kTotalBytes / kFiles;
    size_t sum = 0;
    for (int i = 0; i < kFiles; ++i) sum += sizes[i] = mean / 4 + (mean * 3 / 2) * size_t(i % 10) / 9;
    sizes.back() += kTotalBytes - sum;
    return sizes;
}

// Shaped like game bundles: records of words and numbers, with blocks of
// incompressible bytes (packed textures, audio) in between.
void WriteBundle(const fs::path& path, size_t size, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::string out;
    out.reserve(size);
    static const char* const kWords[] = {"sprite", "panel", "button", "coin", "dice", "finger", "video",
                                         "scene", "layer", "anchor", "text", "atlas", "shader", "tween"};
    while (out.size() < size) {
        if (rng() % 5 == 0) {
            for (int i = 0; i < 1024 && out.size() < size; ++i) {
                const uint64_t r = rng();
                out.append(reinterpret_cast<const char*>(&r), std::min<size_t>(8, size - out.size()));
            }
        } else {
            for (int i = 0; i < 64 && out.size() < size; ++i) {
                out += kWords[rng() % 14];
                out += '=';
                out += std::to_string(rng() % 100000);
                out += (i % 8 == 7) ? '\n' : ';';
            }
        }
    }
    out.resize(size);
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << out;
}

struct Tree {
    fs::path root;      // served
    fs::path package;   // the old package: same keys, other content
    std::optional<velto::pack::SigningKey> key;  // what the tree is signed with
    std::string error;
};

// The new set's server tree and the old package, made once.
const Tree& SharedTree() {
    static Tree tree = [] {
        Tree t;
        const fs::path dir = BenchDir();
        t.root = dir / "root";
        t.package = dir / "app.zip";
        const fs::path stamp = dir / "ready-signed", keyFile = dir / "signing.pem";
        if (fs::exists(stamp) && (t.key = velto::pack::SigningKey::FromFile(keyFile, &t.error))) return t;
        fs::remove_all(t.root);
        fs::remove(keyFile);
        fs::remove(dir / "signing.pub.pem");
        if (!velto::pack::WriteKeyPair(keyFile, dir / "signing.pub.pem", &t.error) ||
            !(t.key = velto::pack::SigningKey::FromFile(keyFile, &t.error)))
            return t;
        const fs::path src = dir / "src";
        fs::remove_all(src);
        const auto sizes = Sizes();
        for (int i = 0; i < kFiles; ++i) WriteBundle(src / Key(i), sizes[i], 1000 + i);
        velto::pack::ServerTreeOptions options;
        options.versions = {2, VeltoEngine::ConstTable::CodeVersion, 0};
        options.config.channel = kChannel;
        options.config.baseUrl = "http://127.0.0.1:1/";  // rewritten for each server
        options.signKey = &*t.key;
        if (!velto::pack::BuildServerTree(src, t.root, options, &t.error)) return t;
        // The old package lists every key with other content.
        VeltoEngine::AbVersion old;
        old.ResourceVersion = 1;
        old.CodeVersion = VeltoEngine::ConstTable::CodeVersion;
        std::vector<engine::ZipEntry> entries;
        for (int i = 0; i < kFiles; ++i) {
            VeltoEngine::AbFileVersionData e;
            e.md5.assign(16, uint8_t(i));
            e.size = 1;
            old.UpdateFileVersion(Key(i), e);
            entries.push_back({"assets/" + Key(i), "x"});
        }
        auto bytes = old.ToBytes();
        entries.push_back({"assets/velto.bytes", std::string(bytes->begin(), bytes->end())});
        if (!engine::WriteZipArchive(t.package, entries, &t.error)) return t;
        fs::remove_all(src);
        std::ofstream(stamp) << "ok";
        return t;
    }();
    return tree;
}

// nginx with our configuration, or the embedded server when nginx is missing.
class Server {
public:
    explicit Server(const fs::path& root) {
        nginx_ = std::make_unique<velto_test::NginxServer>(root, BenchDir() / "nginx");
        if (nginx_->ready()) {
            url_ = nginx_->Url();
            kind_ = "nginx";
            return;
        }
        nginx_.reset();
        embedded_ = std::make_unique<tools::StaticServer>(root);
        std::string error;
        if (embedded_->Start(0, &error)) {
            url_ = embedded_->url();
            kind_ = "velto serve";
        }
    }
    const std::string& url() const { return url_; }
    const char* kind() const { return kind_; }

private:
    std::unique_ptr<velto_test::NginxServer> nginx_;
    std::unique_ptr<tools::StaticServer> embedded_;
    std::string url_;
    const char* kind_ = "none";
};

Server& SharedServer() {
    static Server server(SharedTree().root);
    static bool configured = [] {
        velto::pack::ConfigOptions config;
        config.channel = kChannel;
        config.baseUrl = server.url();
        std::string error;
        const auto& key = SharedTree().key;
        return velto::pack::WriteConfig(SharedTree().root, config, &error, key ? &*key : nullptr);
    }();
    (void)configured;
    return server;
}

// Answers every dialog at once and notes when the size prompt was answered
// and when the download reported its end.
struct Stopwatch : VeltoEngine::DialogPresenter {
    std::chrono::steady_clock::time_point answered, finished;
    bool done = false;
    int failures = 0;
    void OnStep(const std::string&) override {}
    void OnDialog(const VeltoEngine::BootDialog& d, std::function<void()> confirm) override {
        if (d.mode == Initialize::kDownloadSize) answered = std::chrono::steady_clock::now();
        else ++failures;
        if (d.mode != Initialize::kInstallError && d.mode != Initialize::kStartupError) confirm();
        else done = true;
    }
    void OnDownloadProgress(const VeltoEngine::DownloadProgress& p) override {
        if (!p.finished) return;
        finished = std::chrono::steady_clock::now();
        done = true;
    }
};

// One whole update from the old package to the served set; the seconds
// from the answer to the prompt to the last file recorded.
double RunUpdate(int concurrency, bool withKey, std::string& error) {
    const Tree& tree = SharedTree();
    const fs::path data = BenchDir() / "data";
    fs::remove_all(data);
    engine::Storage::Configure(tree.package, data);
    VeltoEngine::SetNativePlatform(std::make_shared<VeltoEngine::DesktopNativePlatform>());
    VeltoEngine::UpdateSettings settings;
    settings.downloadConcurrency = concurrency;
    if (withKey) settings.trustKeyPem = tree.key->PublicPem();
    VeltoEngine::SetUpdateSettings(settings);
    VeltoEngine::ConstTable::serverUrls = SharedServer().url();
    auto watch = std::make_shared<Stopwatch>();
    Initialize::SetPresenter(watch);
    double seconds = -1.0;
    {
        engine::Engine engine;
        ScenesManager::RegisterEngineScenes(engine.world());  // as `velto run` boots
        engine.world().LoadScene("Initialize");
        const auto frame = std::chrono::microseconds(16667);
        auto next = std::chrono::steady_clock::now();
        const auto limit = next + std::chrono::seconds(300);
        while (!watch->done && std::chrono::steady_clock::now() < limit) {
            engine.Frame();
            next += frame;
            std::this_thread::sleep_until(next);
        }
        if (watch->done && watch->failures == 0 && watch->finished > watch->answered)
            seconds = std::chrono::duration<double>(watch->finished - watch->answered).count();
        else
            error = "the update did not finish cleanly";
        if (auto* gm = GameManager::Instance()) gm->Terminate();
        engine.world().FlushDestroyed();
    }
    VeltoEngine::Messenger::Cleanup();
    Initialize::SetPresenter(nullptr);
    VeltoEngine::SetNativePlatform(nullptr);
    VeltoEngine::ConstTable::ResetToDefaults();
    VeltoEngine::SetUpdateSettings({});
    engine::Storage::Reset();
    return seconds;
}

double RunOurs(int concurrency, std::string& error) { return RunUpdate(concurrency, false, error); }
double RunSigned(int concurrency, std::string& error) { return RunUpdate(concurrency, true, error); }

// The same files with the shell tools: fetch, unpack, digest.
double RunShell(int parallel, std::string& error) {
    const fs::path dir = BenchDir();
    const fs::path out = dir / "shell";
    fs::remove_all(out);
    fs::create_directories(out);
    const fs::path list = dir / "list.txt", script = dir / "pipeline.sh";
    {
        std::ofstream l(list);
        for (int i = 0; i < kFiles; ++i)
            l << SharedServer().url() << "platforms/" << kChannel << "/2/" << Key(i) << " "
              << (out / ("f" + std::to_string(i))).string() << "\n";
        std::ofstream s(script);
        // The transfer streams into the decoder, as ours does. xz 5.4 exits
        // with "corrupt" after writing all of a few containers that liblzma
        // decodes cleanly (a length in the header and an end marker too), so
        // the pipe's status is not taken.
        const std::string one =
            "curl -sf \"$0\" | xz --format=lzma -dc > \"$1\" 2>/dev/null; md5sum \"$1\" > /dev/null";
        s << "set -eu\n";
        if (parallel <= 1)
            s << "while read -r u f; do bash -c '" << one << "' \"$u\" \"$f\"; done < '" << list.string() << "'\n";
        else
            s << "xargs -P " << parallel << " -n 2 bash -c '" << one << "' < '" << list.string() << "'\n";
    }
    const auto start = std::chrono::steady_clock::now();
    if (std::system(("bash '" + script.string() + "'").c_str()) != 0) {
        error = "the shell pipeline failed";
        return -1.0;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The velto binary of this build, beside the bench folder.
fs::path VeltoBinary() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return self.parent_path().parent_path().parent_path() / "velto";
}

extern "C" char** environ;

// The whole `velto run --fast` process: the seconds from its start to its
// log line that the download ended. It is stopped there (what follows is the
// game's own start, which this package does not have).
double RunProcess(int concurrency, std::string& error) {
    const Tree& tree = SharedTree();
    const fs::path data = BenchDir() / "process-data";
    fs::remove_all(data);
    const fs::path velto = VeltoBinary();
    if (!fs::exists(velto)) {
        error = "no velto binary at " + velto.string();
        return -1.0;
    }
    const std::vector<std::string> args = {velto.string(), "run", "--package", tree.package.string(), "--data",
                                           data.string(), "--server", SharedServer().url(), "--yes",
                                           "--download-jobs", std::to_string(concurrency), "--fast"};
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) {
        error = "pipe failed";
        return -1.0;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, velto.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        error = "cannot start velto";
        return -1.0;
    }
    const std::string endLine = "download ab end!";
    std::string seen;
    double seconds = -1.0;
    const auto limit = start + std::chrono::seconds(300);
    while (seconds < 0 && std::chrono::steady_clock::now() < limit) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0) continue;
        char buf[4096];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;  // it ended without the line
        seen.append(buf, static_cast<size_t>(n));
        if (seen.find(endLine) != std::string::npos)
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        else if (seen.size() > 8192)
            seen.erase(0, seen.size() - endLine.size());  // only a line's worth is needed
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(fds[0]);
    if (seconds < 0) error = "velto run ended without finishing the download";
    return seconds;
}

// The variants each round runs, by the names the table and the figures use.
struct Variant {
    const char* name;
    double (*run)(int, std::string&);
};
constexpr Variant kVariants[] = {
    {"ours", RunOurs}, {"signed", RunSigned}, {"shell", RunShell}, {"process", RunProcess}};
constexpr int kVariantCount = static_cast<int>(std::size(kVariants));

// Median seconds per concurrency and variant.
std::map<int, std::map<std::string, double>>& Results() {
    static std::map<int, std::map<std::string, double>> results;
    return results;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// One iteration is one round of every variant, starting at another variant
// each round. The time reported is our in-process run's.
void BM_Update(benchmark::State& state) {
    if (!SharedTree().error.empty()) return state.SkipWithError(SharedTree().error.c_str());
    if (SharedServer().url().empty()) return state.SkipWithError("no server");
    const int n = int(state.range(0));
    std::vector<double> times[kVariantCount];
    int round = 0;
    for (auto _ : state) {
        for (int k = 0; k < kVariantCount; ++k) {
            const int v = (k + round) % kVariantCount;
            std::string error;
            const double seconds = kVariants[v].run(n, error);
            if (seconds < 0) {
                state.SkipWithError((std::string(kVariants[v].name) + ": " + error).c_str());
                return;
            }
            times[v].push_back(seconds);
        }
        state.SetIterationTime(times[0].back());
        ++round;
    }
    for (int v = 0; v < kVariantCount; ++v) {
        const double m = Median(times[v]);
        Results()[n][kVariants[v].name] = m;
        state.counters[std::string(kVariants[v].name) + "_s"] = m;
    }
    state.SetLabel(SharedServer().kind());
}

// The check a device makes of the served manifest: its signature file
// read, the key and signature verified, the manifest's SHA-256 compared.
double g_verifySeconds = -1.0;  // per check, from the last run

void BM_ManifestSignatureVerify(benchmark::State& state) {
    const Tree& tree = SharedTree();
    if (!tree.error.empty() || !tree.key) return state.SkipWithError(tree.error.c_str());
    std::vector<uint8_t> manifest, sig;
    const fs::path file = tree.root / "platforms" / kChannel / "velto.bytes";
    if (!engine::ReadAllBytes(file.string(), manifest) || !engine::ReadAllBytes(file.string() + ".sig", sig))
        return state.SkipWithError("no signed manifest");
    auto key = VeltoEngine::TrustKey::FromPem(tree.key->PublicPem());
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::string why;
        auto checked = VeltoEngine::SignatureFile::Verify(sig, manifest, VeltoEngine::SignatureFile::kManifest, *key, &why);
        if (!checked) return state.SkipWithError(why.c_str());
        benchmark::DoNotOptimize(checked->files.size());
    }
    g_verifySeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                      static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}

BENCHMARK(BM_Update)->Name("Rounds/Update")->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ManifestSignatureVerify)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // The update's own log lines would only slow the terminal.
    engine::SetLogSink([](engine::LogLevel, std::string_view) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    engine::SetLogSink({});
    auto get = [](int n, const char* name) -> std::optional<double> {
        const auto it = Results().find(n);
        if (it == Results().end() || !it->second.count(name)) return std::nullopt;
        return it->second.at(name);
    };
    auto shellName = [](int n) { return n == 1 ? std::string() : " -P " + std::to_string(n); };
    std::printf("\nspeed-up (reference time / ours, medians of alternating rounds; goal: at least 1.0):\n");
    for (int n : {1, 4, 8}) {
        auto a = get(n, "ours"), b = get(n, "shell");
        if (!a || !b) continue;
        std::printf("%d at once: %s %5.2f  (ours %.2f s, curl + xz + md5sum%s %.2f s)\n", n, n == 1 ? "sequential" : "xargs -P",
                    *b / *a, *a, shellName(n).c_str(), *b);
    }
    std::printf("\nwhole process (velto run --fast from its start to the download's end / the whole shell pipeline):\n");
    for (int n : {1, 4, 8}) {
        auto a = get(n, "process"), b = get(n, "shell");
        if (!a || !b) continue;
        std::printf("%d at once, whole process: %s %5.2f  (velto run --fast %.2f s, curl + xz + md5sum%s %.2f s)\n", n,
                    n == 1 ? "sequential" : "xargs -P", *b / *a, *a, shellName(n).c_str(), *b);
    }
    std::printf("\nsigned / unsigned (ours with a trust key / ours without; goal: at most 1.1):\n");
    for (int n : {1, 4, 8}) {
        auto a = get(n, "ours"), b = get(n, "signed");
        if (a && b) std::printf("%d at once: %5.3f  (signed %.2f s, unsigned %.2f s)\n", n, *b / *a, *b, *a);
    }
    if (g_verifySeconds >= 0) std::printf("manifest signature check: %.3f ms (goal: at most 1 ms)\n", g_verifySeconds * 1e3);
    benchmark::Shutdown();
    return 0;
}
