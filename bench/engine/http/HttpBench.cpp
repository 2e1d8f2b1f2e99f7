// Throughput of the main-loop HTTP client against a local server: one
// large download into a sink, and many small requests in flight at once.
// The client is polled as the main loop polls it, with a wait for network
// activity in place of the frame's other work.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/http/HttpClient.h"
#include "tests/support/TestHttpServer.h"

namespace {

void PollUntilDone(engine::HttpClient& http, const std::vector<engine::HttpCall>& calls) {
    for (;;) {
        bool all = true;
        for (const auto& c : calls) all = all && c.Done();
        if (all) return;
        http.WaitForActivity(5);
        http.Poll();
    }
}

void BM_DownloadIntoSink(benchmark::State& state) {
    velto_test::TestHttpServer server;
    const std::string content(static_cast<size_t>(state.range(0)) << 20, 'x');
    server.Get("/big", [&](const httplib::Request&, httplib::Response& r) {
        r.set_content(content, "application/octet-stream");
    });
    engine::HttpClient http;
    uint64_t bytes = 0;
    for (auto _ : state) {
        std::vector<engine::HttpCall> calls;
        calls.push_back(http.Download(server.Url("/big"), [&](std::span<const uint8_t> b) {
            bytes += b.size();
            return true;
        }));
        PollUntilDone(http, calls);
        if (!calls[0].Response().Ok()) state.SkipWithError("download failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_DownloadIntoSink)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConcurrentSmallGets(benchmark::State& state) {
    velto_test::TestHttpServer server;
    server.Get("/small", [](const httplib::Request&, httplib::Response& r) { r.set_content("ok", "text/plain"); });
    engine::HttpClient http;
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<engine::HttpCall> calls;
        for (int i = 0; i < n; ++i) calls.push_back(http.Get(server.Url("/small")));
        PollUntilDone(http, calls);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ConcurrentSmallGets)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
