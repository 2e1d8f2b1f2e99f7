// One engine frame over 10,000 objects with an idle component each, flat and
// hanging in chains 10 and 50 deep, against the floor: a plain loop making
// the same virtual calls (FixedUpdate, Update, LateUpdate on every component,
// transforms included) over a vector of pointers. Blocks of one frame of
// each alternate in one run; `ratio` is engine time over floor time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"

namespace {

struct Idle : engine::Component {};

void Frame(benchmark::State& st) {
    const int depth = static_cast<int>(st.range(0));
    constexpr int kObjects = 10000;
    auto clock = std::make_shared<engine::ManualClock>();
    engine::Engine eng(clock);
    std::vector<engine::Component*> floor;
    engine::GameObject* parent = nullptr;
    for (int i = 0; i < kObjects; ++i) {
        if (i % depth == 0) parent = nullptr;
        auto* o = eng.world().CreateObject("o", parent);
        o->AddComponent<Idle>();
        for (auto& c : o->components()) floor.push_back(c.get());
        parent = o;
    }
    eng.StepFrame(0.02);  // Start runs once, outside the timing
    using Clock = std::chrono::steady_clock;
    double engineNs = 0, floorNs = 0;
    bool engineFirst = true;
    for (auto _ : st) {
        for (int side = 0; side < 2; ++side) {
            const bool isEngine = (side == 0) == engineFirst;
            const auto t0 = Clock::now();
            if (isEngine) {
                eng.StepFrame(0.02);  // one fixed step, Update, LateUpdate
            } else {
                for (auto* c : floor) c->FixedUpdate();
                for (auto* c : floor) c->Update();
                for (auto* c : floor) c->LateUpdate();
                benchmark::ClobberMemory();
            }
            (isEngine ? engineNs : floorNs) += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
        }
        engineFirst = !engineFirst;
    }
    const double frames = static_cast<double>(st.iterations());
    st.counters["engine_ns_per_object"] = engineNs / frames / kObjects;
    st.counters["floor_ns_per_object"] = floorNs / frames / kObjects;
    st.counters["ratio"] = floorNs > 0 ? engineNs / floorNs : 0;
}

}  // namespace

BENCHMARK(Frame)->Name("Pair/Frame/depth")->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
