// Framing and unframing of protobuf messages of 1 KiB and 1 MiB: encode,
// zlib above the limit, frame; and back (checks, inflate, decode). The
// plain forms show what the compression costs.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "host/net/NetworkPacket.h"
#include "proto/login.pb.h"

namespace {

using VeltoEngine::NetworkPacket;
using VeltoEngine::PackCompressType;

// A message of about `size` bytes whose text compresses as game data does
// (words from a small vocabulary), not as a run of one byte.
std::shared_ptr<game::LoginRequest> Message(size_t size) {
    static const char* words[] = {"coin ", "dice ", "finger ", "round ", "player ", "win ", "lose ", "draw "};
    std::string text;
    uint32_t x = 12345;
    while (text.size() < size) {
        x = x * 1103515245u + 12345u;
        text += words[(x >> 16) % 8];
    }
    text.resize(size);
    auto m = std::make_shared<game::LoginRequest>();
    m->set_account("bench");
    m->set_device_id(std::move(text));
    return m;
}

PackCompressType Type(const benchmark::State& state) {
    return state.range(1) ? PackCompressType::PCT_ZLIB : PackCompressType::PCT_None;
}

void BM_Frame(benchmark::State& state) {
    const NetworkPacket packet(Message(static_cast<size_t>(state.range(0))));
    size_t frameSize = 0;
    for (auto _ : state) {
        auto frame = packet.Serialize(Type(state));
        frameSize = frame.size();
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
    state.counters["frame_bytes"] = static_cast<double>(frameSize);
}

void BM_Unframe(benchmark::State& state) {
    const auto frame = NetworkPacket(Message(static_cast<size_t>(state.range(0)))).Serialize(Type(state));
    for (auto _ : state) {
        auto packet = NetworkPacket::UnSerialize(frame);
        packet->UnSerialize();
        auto message = packet->UnSerialize<game::LoginRequest>();
        if (!message) state.SkipWithError("the frame did not decode");
        benchmark::DoNotOptimize(message.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

// {message bytes, zlib (1) or plain (0)}
#define SIZES ArgsProduct({{1 << 10, 1 << 20}, {1, 0}})->ArgNames({"bytes", "zlib"})
BENCHMARK(BM_Frame)->SIZES;
BENCHMARK(BM_Unframe)->SIZES;

}  // namespace

BENCHMARK_MAIN();
