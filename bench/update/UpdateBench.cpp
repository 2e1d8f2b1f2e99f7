// The update path's costs next to the tools a user would compare them with,
// measured in the same run on the same files:
//   - LZMA decode of a 64 MiB content file: ours (file to file, as the
//     update installs it; and into a memory sink, the decoder alone) against
//     `xz --format=lzma -d`;
//   - MD5 of the same 64 MiB file: ours against `md5sum`;
//   - the manifest difference of 100,000 entries against the time it takes
//     to parse the two manifests it compares.
// The ratios are printed after the table (below 1: ours is faster).
//
// Files live in $VELTO_BENCH_DIR (default: the system temp folder) and are
// kept, so a rerun skips the slow compression of the sample.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

#include "bench/support/RatioReporter.h"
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

void BM_LzmaDecodeFile_Ours(benchmark::State& state) {
    const Files& f = Sample();
    for (auto _ : state)
        if (!LZMAUtility::DecompressFileToFile(f.container, f.out)) state.SkipWithError("decode failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSampleBytes));
}

void BM_LzmaDecodeMemorySink_Ours(benchmark::State& state) {
    const Files& f = Sample();
    std::ifstream in(f.container, std::ios::binary);
    std::vector<uint8_t> container((std::istreambuf_iterator<char>(in)), {});
    for (auto _ : state) {
        auto out = LZMAUtility::DecompressToStream(container, container.size(), 0);
        if (!out) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSampleBytes));
}

void BM_LzmaDecodeFile_Xz(benchmark::State& state) {
    const Files& f = Sample();
    const std::string cmd = "xz --format=lzma -dc '" + f.container.string() + "' > '" + f.out.string() + "'";
    for (auto _ : state)
        if (Shell(cmd) != 0) state.SkipWithError("xz failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSampleBytes));
}

void BM_Md5File_Ours(benchmark::State& state) {
    const Files& f = Sample();
    for (auto _ : state) benchmark::DoNotOptimize(MD5Hasher::OfFile(f.sample));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSampleBytes));
}

void BM_Md5File_Md5sum(benchmark::State& state) {
    const Files& f = Sample();
    const std::string cmd = "md5sum '" + f.sample.string() + "' > /dev/null";
    for (auto _ : state)
        if (Shell(cmd) != 0) state.SkipWithError("md5sum failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSampleBytes));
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

void BM_ManifestParseBoth(benchmark::State& state) {
    const Manifests& m = ManifestPair();
    for (auto _ : state) {
        AbVersion a(m.oldBytes), b(m.newBytes);
        benchmark::DoNotOptimize(a.fileMD5DataList.size() + b.fileMD5DataList.size());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 2 * kManifestEntries);
}

void BM_ManifestCompare(benchmark::State& state) {
    const Manifests& m = ManifestPair();
    size_t changed = 0;
    for (auto _ : state) {
        uint64_t total = 0;
        auto diff = VersionGenerator::Instance.GetVersionDiff(m.newV, m.oldV, total);
        changed = diff.size();
        benchmark::DoNotOptimize(total);
    }
    state.counters["changed"] = static_cast<double>(changed);
    state.SetItemsProcessed(int64_t(state.iterations()) * kManifestEntries);
}

BENCHMARK(BM_LzmaDecodeFile_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LzmaDecodeMemorySink_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LzmaDecodeFile_Xz)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Md5File_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Md5File_Md5sum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ManifestParseBoth)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ManifestCompare)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    velto_bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* label, const char* ours, const char* theirs) {
        auto a = reporter.Seconds(ours), b = reporter.Seconds(theirs);
        if (!a || !b) return;
        std::printf("%-52s %6.2f  (%.1f ms vs %.1f ms)\n", label, *a / *b, *a * 1e3, *b * 1e3);
    };
    std::printf("\nratios (time of ours / time of the reference):\n");
    ratio("LZMA decode 64 MiB, file to file / xz --format=lzma -d", "BM_LzmaDecodeFile_Ours", "BM_LzmaDecodeFile_Xz");
    ratio("LZMA decode 64 MiB, memory sink / xz --format=lzma -d", "BM_LzmaDecodeMemorySink_Ours",
          "BM_LzmaDecodeFile_Xz");
    ratio("MD5 of 64 MiB / md5sum", "BM_Md5File_Ours", "BM_Md5File_Md5sum");
    ratio("manifest compare 100,000 entries / parsing both", "BM_ManifestCompare", "BM_ManifestParseBoth");
    benchmark::Shutdown();
    return 0;
}
