// The update path's costs next to the tools a user would compare them with,
// measured in the same run on the same files:
//   - LZMA decode of a 64 MiB content file: ours (file to file, as the
//     update installs it; and into a memory sink, the decoder alone) against
//     `xz --format=lzma -d`;
//   - MD5 of the same 64 MiB file: ours against `md5sum`;
//   - the manifest difference of 100,000 entries against the time it takes
//     to parse the two manifests it compares.
// Each comparison runs the two sides alternately in one benchmark (each side
// first in turn), so load on the machine hits both alike; the ratios printed
// after the table (below 1: ours is faster) are the medians of the pairs'
// ratios, with the median times.
//
// Files live in $VELTO_BENCH_DIR (default: the system temp folder) and are
// kept, so a rerun skips the slow compression of the sample.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

#include "host/net/LZMAUtility.h"
#include "host/update/AbVersion.h"
#include "host/update/MD5Hasher.h"
#include "host/update/VersionGenerator.h"

namespace fs = std::filesystem;
using namespace VeltoEngine;

namespace {

constexpr size_t kSampleBytes = size_t(64) << 20;
constexpr int kManifestEntries = 100000;

fs::path BenchDir() {
    const char* env = std::getenv("VELTO_BENCH_DIR");
    fs::path dir = env && *env ? fs::path(env) : fs::temp_directory_path() / "velto-bench-update";
    fs::create_directories(dir);
    return dir;
}

// Content shaped like a bundle: runs of text-like records between blocks of
// incompressible bytes (already-compressed textures and audio).
void WriteSample(const fs::path& path) {
    std::mt19937_64 rng(42);
    std::vector<std::string> words;
    for (int i = 0; i < 2000; ++i) {
        std::string w;
        for (size_t n = 3 + rng() % 9; n > 0; --n) w += char('a' + rng() % 26);
        words.push_back(w);
    }
    std::ofstream out(path, std::ios::binary);
    std::string block;
    size_t written = 0;
    while (written < kSampleBytes) {
        block.clear();
        if (rng() % 4 == 0) {
            for (int i = 0; i < 8192; ++i) {
                uint64_t r = rng();
                block.append(reinterpret_cast<const char*>(&r), 8);
            }
        } else {
            while (block.size() < 65536) {
                block += words[rng() % words.size()];
                block += (rng() % 8 == 0) ? "\n" : " ";
            }
        }
        size_t take = std::min(block.size(), kSampleBytes - written);
        out.write(block.data(), static_cast<std::streamsize>(take));
        written += take;
    }
}

struct Files {
    fs::path sample, container, out;
};

const Files& Sample() {
    static const Files files = [] {
        Files f;
        const fs::path dir = BenchDir();
        f.sample = dir / "sample.bin";
        f.container = dir / "sample.lzma";
        f.out = dir / "out.bin";
        std::error_code ec;
        if (fs::file_size(f.sample, ec) != kSampleBytes) {
            std::cerr << "writing the 64 MiB sample to " << f.sample << "\n";
            WriteSample(f.sample);
            fs::remove(f.container, ec);
        }
        if (!fs::exists(f.container)) {
            std::cerr << "compressing it (once; kept for later runs)\n";
            if (!LZMAUtility::CompressToFile(f.sample, f.container)) std::abort();
        }
        MD5Hasher::OfFile(f.sample);  // into the page cache before timing
        MD5Hasher::OfFile(f.container);
        return f;
    }();
    return files;
}

int Shell(const std::string& command) { return std::system(command.c_str()); }

// One side's run; false when it failed.
using Run = std::function<bool()>;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

struct PairResult {
    double ours = 0, reference = 0, ratio = 0;
    int pairs = 0;
};
std::map<std::string, PairResult>& Results() {
    static std::map<std::string, PairResult> results;
    return results;
}

// Each iteration runs both sides once, the first side alternating.
void Paired(benchmark::State& state, const std::string& label, const Run& ours, const Run& reference) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> a, b, ratio;
    bool oursFirst = true;
    for (auto _ : state) {
        double seconds[2] = {0, 0};
        for (int side = 0; side < 2; ++side) {
            const bool isOurs = (side == 0) == oursFirst;
            const auto t0 = Clock::now();
            if (!(isOurs ? ours : reference)()) {
                state.SkipWithError(isOurs ? "ours failed" : "the reference failed");
                return;
            }
            seconds[isOurs ? 0 : 1] = std::chrono::duration<double>(Clock::now() - t0).count();
        }
        a.push_back(seconds[0]);
        b.push_back(seconds[1]);
        ratio.push_back(seconds[0] / seconds[1]);
        oursFirst = !oursFirst;
    }
    PairResult r{Median(a), Median(b), Median(ratio), static_cast<int>(ratio.size())};
    state.counters["ours_ms"] = r.ours * 1e3;
    state.counters["reference_ms"] = r.reference * 1e3;
    state.counters["ratio"] = r.ratio;
    Results()[label] = r;
}

bool DecodeFileOurs() { return LZMAUtility::DecompressFileToFile(Sample().container, Sample().out); }

bool DecodeFileXz() {
    const Files& f = Sample();
    return Shell("xz --format=lzma -dc '" + f.container.string() + "' > '" + f.out.string() + "'") == 0;
}

const char* const kLzmaFile = "LZMA decode 64 MiB, file to file / xz --format=lzma -d";
const char* const kLzmaMemory = "LZMA decode 64 MiB, memory sink / xz --format=lzma -d";
const char* const kMd5 = "MD5 of 64 MiB / md5sum";
const char* const kManifest = "manifest compare 100,000 entries / parsing both";

void BM_LzmaDecodeFile(benchmark::State& state) {
    Sample();
    Paired(state, kLzmaFile, DecodeFileOurs, DecodeFileXz);
}

void BM_LzmaDecodeMemorySink(benchmark::State& state) {
    const Files& f = Sample();
    std::ifstream in(f.container, std::ios::binary);
    const std::vector<uint8_t> container((std::istreambuf_iterator<char>(in)), {});
    const Run ours = [&container] {
        auto out = LZMAUtility::DecompressToStream(container, container.size(), 0);
        benchmark::DoNotOptimize(out);
        return out.has_value();
    };
    Paired(state, kLzmaMemory, ours, DecodeFileXz);
}

void BM_Md5File(benchmark::State& state) {
    const Files& f = Sample();
    const Run ours = [&f] {
        benchmark::DoNotOptimize(MD5Hasher::OfFile(f.sample));
        return true;
    };
    const Run md5sum = [&f] { return Shell("md5sum '" + f.sample.string() + "' > /dev/null") == 0; };
    Paired(state, kMd5, ours, md5sum);
}

// Two manifests of 100,000 entries: the newer changes one in ten, adds one
// in a hundred and drops one in a hundred.
struct Manifests {
    std::vector<uint8_t> oldBytes, newBytes;
    AbVersion oldV, newV;
};

const Manifests& ManifestPair() {
    static const Manifests m = [] {
        Manifests m;
        std::mt19937 rng(7);
        AbVersion oldV, newV;
        for (int i = 0; i < kManifestEntries; ++i) {
            AbFileVersionData e;
            e.md5.resize(16);
            for (auto& b : e.md5) b = static_cast<uint8_t>(rng());
            e.size = rng() % 1000000;
            const std::string key = "bundles/group" + std::to_string(i % 300) + "/asset_" + std::to_string(i) + ".xab";
            if (i % 100 != 0) oldV.UpdateFileVersion(key, e);
            if (i % 10 == 0) e.md5[0] ^= 1;
            if (i % 100 != 1) newV.UpdateFileVersion(key, e);
        }
        oldV.ResourceVersion = 1;
        newV.ResourceVersion = 2;
        m.oldBytes = *oldV.ToBytes();
        m.newBytes = *newV.ToBytes();
        m.oldV = AbVersion(m.oldBytes);
        m.newV = AbVersion(m.newBytes);
        return m;
    }();
    return m;
}

void BM_ManifestCompare(benchmark::State& state) {
    const Manifests& m = ManifestPair();
    size_t changed = 0;
    const Run compare = [&m, &changed] {
        uint64_t total = 0;
        auto diff = VersionGenerator::Instance.GetVersionDiff(m.newV, m.oldV, total);
        changed = diff.size();
        benchmark::DoNotOptimize(total);
        return true;
    };
    const Run parseBoth = [&m] {
        AbVersion a(m.oldBytes), b(m.newBytes);
        benchmark::DoNotOptimize(a.fileMD5DataList.size() + b.fileMD5DataList.size());
        return true;
    };
    Paired(state, kManifest, compare, parseBoth);
    state.counters["changed"] = static_cast<double>(changed);
}

BENCHMARK(BM_LzmaDecodeFile)->Name("Pair/LzmaDecodeFile")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_LzmaDecodeMemorySink)->Name("Pair/LzmaDecodeMemorySink")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Md5File)->Name("Pair/Md5File")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(7);
BENCHMARK(BM_ManifestCompare)->Name("Pair/ManifestCompare")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nratios (time of ours / time of the reference, medians over alternating pairs):\n");
    for (const char* label : {kLzmaFile, kLzmaMemory, kMd5, kManifest}) {
        const auto it = Results().find(label);
        if (it == Results().end()) continue;
        const PairResult& r = it->second;
        std::printf("%-52s %6.2f  (%.1f ms vs %.1f ms, median of %d pairs)\n", label, r.ratio, r.ours * 1e3,
                    r.reference * 1e3, r.pairs);
    }
    benchmark::Shutdown();
    return 0;
}
