// The grid scroller's cost per frame is bound by the visible cells, not the
// item count: a list of 1,000 and one of 1,000,000 items scrolled over the
// same 1,000 rows at the same speed, in alternating rounds of one run, each
// frame the scroll view's event and the swap; time per frame, cells moved
// per frame, and heap allocations per frame once the pool exists (the fill
// callback in C++).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/support/AllocationCount.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "host/ui/GridScroller.h"

namespace {

constexpr float kRow = 50.0f;
constexpr int kRowsScrolled = 1000;
constexpr float kUnitsPerFrame = 37.0f;

struct Grid {
    std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
    engine::Engine engine{clock};
    engine::RectTransform* content = nullptr;
    engine::ScrollRect* scroll = nullptr;
    GridScroller* gs = nullptr;
    long long fills = 0;

    explicit Grid(int count) {
        engine::World& w = engine.world();
        auto* view = w.CreateObject("View");
        auto* vr = view->ReplaceTransform<engine::RectTransform>();
        vr->SetSizeDelta({400, 500});
        scroll = view->AddComponent<engine::ScrollRect>();
        scroll->movementType = engine::ScrollRect::MovementType::Clamped;
        scroll->inertia = false;
        auto* c = w.CreateObject("Content", view);
        content = c->ReplaceTransform<engine::RectTransform>();
        content->SetAnchors({0, 1}, {1, 1});
        content->SetPivot({0, 1});
        auto* grid = c->AddComponent<engine::GridLayoutGroup>();
        grid->cellSize = {400, kRow};
        scroll->content = content->RefAs<engine::RectTransform>();
        auto* cell = w.CreateObject("Cell", c);
        cell->ReplaceTransform<engine::RectTransform>();
        gs = view->AddComponent<GridScroller>();
        gs->_grid = grid->RefAs<engine::GridLayoutGroup>();
        gs->_itemPrefab = cell->transform()->RefAs<engine::RectTransform>();
        engine.StepFrame(0.016);
        gs->Init(GridScroller::OnChange([this](engine::RectTransform*, int) { ++fills; }), count);
        engine.StepFrame(0.016);
    }
    // One sweep down the first rows and back to the top.
    struct Result { double seconds = 0; long long frames = 0, moved = 0, allocs = 0; };
    Result Sweep() {
        Result r;
        const long long moved0 = gs->CellsMoved();
        float y = 0;
        const float end = kRowsScrolled * kRow;
        const auto t0 = std::chrono::steady_clock::now();
        const long long a0 = velto_bench::Allocations();
        for (int dir = 1; dir >= -1; dir -= 2) {
            for (;;) {
                y = std::clamp(y + dir * kUnitsPerFrame, 0.0f, end);
                content->SetAnchoredPosition({0, y});
                scroll->onValueChanged.Invoke({0, 0});  // the view's event, as a drag raises it
                ++r.frames;
                if ((dir > 0 && y >= end) || (dir < 0 && y <= 0)) break;
            }
        }
        r.allocs = velto_bench::Allocations() - a0;
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        r.moved = gs->CellsMoved() - moved0;
        return r;
    }
};

}  // namespace

int main() {
    velto_bench::CountAllocations(true);
    Grid small(1000);
    Grid large(1000000);
    small.Sweep();  // warm-up: the work lists reach their size
    large.Sweep();
    Grid::Result s{}, l{};
    for (int round = 0; round < 20; ++round) {
        auto a = small.Sweep();
        auto b = large.Sweep();
        s.seconds += a.seconds; s.frames += a.frames; s.moved += a.moved; s.allocs += a.allocs;
        l.seconds += b.seconds; l.frames += b.frames; l.moved += b.moved; l.allocs += b.allocs;
    }
    const double sf = s.seconds / s.frames * 1e6, lf = l.seconds / l.frames * 1e6;
    std::printf("grid          frames  us/frame  cells moved/frame  allocations/frame\n");
    std::printf("1,000 items   %6lld  %8.3f  %17.2f  %17.3f\n", s.frames, sf, double(s.moved) / s.frames,
                double(s.allocs) / s.frames);
    std::printf("1,000,000     %6lld  %8.3f  %17.2f  %17.3f\n", l.frames, lf, double(l.moved) / l.frames,
                double(l.allocs) / l.frames);
    const double ratio = lf / sf;
    std::printf("ratio 1,000,000 / 1,000: %.3f (goal <= 1.2: %s)\n", ratio, ratio <= 1.2 ? "met" : "missed");
    return 0;
}
