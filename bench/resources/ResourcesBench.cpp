// Opening a bundle and handing out 10,000 pooled objects made from one of
// its templates.
#include <benchmark/benchmark.h>

#include "engine/bundle/AssetBundle.h"
#include "engine/bundle/BundleFile.h"
#include "engine/bundle/ComponentRegistry.h"
#include "engine/bundle/ObjectTemplate.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/files/Storage.h"
#include "TempDir.h"
#include "host/base/DebugInfo.h"
#include "host/resources/MemoryDataManager.h"
#include "host/resources/ResourceManager.h"

namespace {

// Builds one bundle on disk holding a compiled template, then times three ways of using it. The
// first opens the bundle directly and loads the template; the other two go through
// ResourceManager, once from newly created managers and once with instances already handed out.
// The content is built once and shared, while each pooled benchmark creates its own engine and
// managers and takes them down again.
struct Label : engine::Component {
    std::string text;
    float size = 1.0f;
};

// A panel-like template: a root with 4 children, each with a component.
std::string TemplateJson() {
    // The comma goes before every child but the first, which keeps the array valid JSON. One
    // instance is 5 objects with 5 Labels, so 10,000 instances make 50,000 of each.
    std::string kids;
    for (int i = 0; i < 4; ++i) {
        if (i) kids += ",";
        kids += R"({"name": "Child)" + std::to_string(i) +
                R"(", "transform": {"position": [1, 2, 3]}, "components": [{"type": "Label", "text": "t", "size": 2}]})";
    }
    return R"({"name": "Unit", "components": [{"type": "Label", "text": "root"}], "children": [)" + kids + "]}";
}

struct Content {
    velto_test::TempDir dir;
    std::string bundlePath;
    Content() {
        // The type name and both field names must match the keys written by TemplateJson.
        engine::ComponentRegistry::Shared().Register<Label>("Label").Field("text", &Label::text).Field("size", &Label::size);
        std::string compiled;
        engine::CompileTemplate(TemplateJson(), compiled);
        engine::BundleWriter w;
        for (int i = 0; i < 200; ++i)  // a bundle of a realistic size
            w.Add("assets/standaloneresources/prefabs/units/filler" + std::to_string(i) + ".txt",
                  engine::AssetKind::Text, std::string(2000, 'x'));
        // The benchmarks ask for this entry without its .prefab extension.
        w.Add("assets/standaloneresources/prefabs/units/unit.prefab", engine::AssetKind::Template, compiled);
        // Storage is configured before WritablePath is read, since the bundle's path is built from
        // it.
        engine::Storage::Configure("", dir.path() / "data");
        bundlePath = engine::Storage::WritablePath() + "prefabs/units.xab";
        w.Write(bundlePath);
    }
};

// The static is built on the first call, so each benchmark calls this before its timed loop to
// keep writing the bundle out of the figures.
Content& Shared() {
    static Content c;
    return c;
}

void BM_OpenBundleAndLoadTemplate(benchmark::State& state) {
    auto& c = Shared();
    for (auto _ : state) {
        auto b = engine::AssetBundle::LoadFromFile(c.bundlePath);
        auto t = b->LoadAsset<engine::GameObjectTemplate>("assets/standaloneresources/prefabs/units/unit");
        benchmark::DoNotOptimize(t);
        // Unloading is inside the timed loop, so its cost counts too.
        b->Unload(true);
    }
}
BENCHMARK(BM_OpenBundleAndLoadTemplate)->Unit(benchmark::kMicrosecond);

// From a cold cache: open the bundle, load the template, make 10,000
// instances through the pool and hand them all out.
void BM_Pooled10000(benchmark::State& state) {
    auto& c = Shared();
    VeltoEngine::DebugInfo::CurrentLogLevel = VeltoEngine::LogLevel::Error;
    for (auto _ : state) {
        // Creating and terminating the managers is left untimed, and doing it every iteration is
        // what makes each one start cold.
        state.PauseTiming();
        auto clock = std::make_shared<engine::ManualClock>();
        auto eng = std::make_unique<engine::Engine>(clock);
        ResourceManager::Create();
        MemoryDataManager::Create();
        state.ResumeTiming();
        for (int i = 0; i < 10000; ++i)
            benchmark::DoNotOptimize(ResourceManager::Instance()->GetGameObject(nullptr, "Prefabs/units/unit", true));
        state.PauseTiming();
        MemoryDataManager::Instance()->Terminate();
        ResourceManager::Instance()->Terminate();
        // The engine goes last, after both managers have terminated.
        eng.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    (void)c;
}
BENCHMARK(BM_Pooled10000)->Unit(benchmark::kMillisecond);

// Warm pool: take back and hand out 10,000 instances again.
void BM_Recycle10000(benchmark::State& state) {
    VeltoEngine::DebugInfo::CurrentLogLevel = VeltoEngine::LogLevel::Error;
    Shared();
    auto clock = std::make_shared<engine::ManualClock>();
    engine::Engine eng(clock);
    ResourceManager::Create();
    MemoryDataManager::Create();
    std::vector<engine::GameObject*> out;
    // This first fill is untimed; the loop below only recycles.
    for (int i = 0; i < 10000; ++i) out.push_back(ResourceManager::Instance()->GetGameObject(nullptr, "Prefabs/units/unit", true));
    for (auto _ : state) {
        for (auto* o : out) ResourceManager::UnloadGameObject(o);
        // The reference overwrites each pointer just given back, so the next iteration unloads the
        // current objects.
        for (auto& o : out) o = ResourceManager::Instance()->GetGameObject(nullptr, "Prefabs/units/unit", true);
    }
    // One item is an unload plus a get.
    state.SetItemsProcessed(state.iterations() * 10000);
    MemoryDataManager::Instance()->Terminate();
    ResourceManager::Instance()->Terminate();
}
BENCHMARK(BM_Recycle10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
