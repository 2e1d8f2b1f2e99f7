// 10,000 running tweens on 10,000 objects against a hand-written loop doing
// the same interpolation on the same kind of transforms, in the same run:
// blocks of frames alternate between the two, and the medians of the
// per-frame times are compared (goal: tweens at most 2x the loop). Every
// allocation made while the tween frames run is counted (goal: none).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/support/AllocationCount.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/tween/TweenRunner.h"

namespace {

constexpr int kObjects = 10000;
constexpr int kBlocks = 15;
constexpr int kFramesPerBlock = 40;
constexpr double kFrame = 1.0 / 60.0;
constexpr double kDuration = 1e6;  // they stay running for the whole benchmark

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    engine::World world;
    std::vector<engine::Transform*> tweened, looped;
    for (int i = 0; i < kObjects; ++i) {
        tweened.push_back(world.CreateObject("t" + std::to_string(i))->transform());
        looped.push_back(world.CreateObject("l" + std::to_string(i))->transform());
    }
    auto runner = std::make_shared<engine::TweenRunner>(&world);
    for (int i = 0; i < kObjects; ++i)
        runner->LocalMove(tweened[i], glm::vec3(static_cast<float>(i), 1, 2), kDuration);

    // The loop's own state: what a tween keeps (start, end, elapsed).
    struct Item {
        engine::Transform* t;
        glm::vec3 from, to;
        double elapsed;
    };
    std::vector<Item> items;
    for (int i = 0; i < kObjects; ++i) items.push_back({looped[i], looped[i]->localPosition, glm::vec3(i, 1, 2), 0.0});
    auto handLoop = [&] {
        for (auto& it : items) {
            it.elapsed += kFrame;
            const float p = engine::EaseValue(engine::kDefaultEase, static_cast<float>(it.elapsed / kDuration));
            it.t->localPosition = it.from + (it.to - it.from) * p;
        }
    };

    runner->Pass(kFrame, kFrame);  // first pass: start values taken
    handLoop();

    using Clock = std::chrono::steady_clock;
    std::vector<double> tweenFrames, loopFrames;
    tweenFrames.reserve(kBlocks * kFramesPerBlock);
    loopFrames.reserve(kBlocks * kFramesPerBlock);
    long allocations = 0;
    for (int b = 0; b < kBlocks; ++b) {
        const long long before = velto_bench::Allocations();
        velto_bench::CountAllocations(true);
        for (int f = 0; f < kFramesPerBlock; ++f) {
            const auto t0 = Clock::now();
            runner->Pass(kFrame, kFrame);
            tweenFrames.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        }
        velto_bench::CountAllocations(false);
        allocations += long(velto_bench::Allocations() - before);
        for (int f = 0; f < kFramesPerBlock; ++f) {
            const auto t0 = Clock::now();
            handLoop();
            loopFrames.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        }
    }
    // Both moved every object the same way.
    if (std::abs(tweened[77]->localPosition.x - looped[77]->localPosition.x) > 1e-4f) {
        std::fprintf(stderr, "the two disagree: %f vs %f\n", tweened[77]->localPosition.x, looped[77]->localPosition.x);
        return 1;
    }
    const double tween = Median(tweenFrames), loop = Median(loopFrames);
    std::printf("%d running tweens, %d frames each way in %d alternating blocks\n", kObjects,
                kBlocks * kFramesPerBlock, kBlocks);
    std::printf("tween pass   median %8.1f us/frame\n", tween * 1e6);
    std::printf("hand loop    median %8.1f us/frame\n", loop * 1e6);
    std::printf("ratio        %.2fx (goal <= 2x)\n", tween / loop);
    std::printf("allocations  %ld during %d tween frames (goal 0)\n", allocations, kBlocks * kFramesPerBlock);
    return 0;
}
