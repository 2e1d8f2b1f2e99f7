// The scene view against the renderer's own geometry call: 2,000 sprites
// (turned, so none is drawn as a plain blit) seen through a perspective
// camera, collected, projected, sorted farthest first and drawn, against
// SDL_RenderGeometry fed the very triangles that run produced, in one call,
// on the same software renderer in the same run.
//
// Pair/SceneView alternates the two sides frame by frame (each side first
// in turn) and reports per-frame times and their ratio (scene / direct) as
// counters: the figure to quote. Scene/ and Direct/ time each side alone.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/support/RatioReporter.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneRenderer.h"

namespace {

constexpr int kWidth = 640, kHeight = 360, kSprites = 2000;

struct Scene {
    std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
    engine::Engine engine{clock};
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<engine::RenderDevice> device;
    engine::Camera* camera = nullptr;
    std::shared_ptr<engine::Texture> texture;
    SDL_Texture* sdlTexture = nullptr;
    std::vector<SDL_Vertex> direct;  // the same triangles, ready for SDL
    size_t triangles = 0;

    Scene() {
        engine::Input::SetScreenSize(kWidth, kHeight);
        surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGBA32);
        renderer = SDL_CreateSoftwareRenderer(surface);
        device = std::make_unique<engine::RenderDevice>(renderer);
        auto& world = engine.world();
        auto* cam = world.CreateObject("camera");
        cam->transform()->localPosition = {0, 12, -30};
        cam->transform()->SetLocalEulerAngles({25, 0, 0});
        camera = cam->AddComponent<engine::Camera>();
        texture = engine::Texture::Create(16, 16, engine::Color(1, 0.8f, 0.2f, 1));
        auto sprite = engine::Sprite::FromTexture(texture);
        for (int i = 0; i < kSprites; ++i) {
            auto* o = world.CreateObject("sprite");
            o->transform()->localPosition = {float(i % 50) - 25.0f, 0.5f + float(i % 7) * 0.3f, float(i / 50)};
            o->transform()->SetLocalEulerAngles({0, float(i % 13) * 5.0f + 10.0f, float(i % 5) * 7.0f});
            o->transform()->localScale = glm::vec3(5.0f);
            auto* r = o->AddComponent<engine::SpriteRenderer>();
            r->sprite = sprite;
        }
        // The direct side draws what the scene view would.
        std::vector<engine::DrawBatch> batches;
        Collect(batches);
        for (auto& b : batches)
            for (auto& c : b.calls)
                for (int idx : c.indices) {
                    const auto& v = c.vertices[size_t(idx)];
                    SDL_Vertex s;
                    s.position = {v.position.x, float(kHeight) - v.position.y};
                    s.color = v.color.ToSDL();
                    s.tex_coord = {v.uv.x, 1.0f - v.uv.y};
                    direct.push_back(s);
                }
        triangles = direct.size() / 3;
        sdlTexture = device->Upload(texture);
    }
    ~Scene() {
        device.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    void Collect(std::vector<engine::DrawBatch>& batches) {
        engine::CollectSceneBatches(engine.world(), *camera, batches);
        engine::SortBatches(batches);
    }
    void SceneView() {
        std::vector<engine::DrawBatch> batches;
        Collect(batches);
        device->Draw(batches);
    }
    void Direct() {
        SDL_RenderGeometry(renderer, sdlTexture, direct.data(), int(direct.size()), nullptr, 0);
    }
};

Scene& Shared() {
    static Scene s;
    return s;
}

void SceneOnly(benchmark::State& st) {
    auto& s = Shared();
    for (auto _ : st) s.SceneView();
    st.counters["triangles"] = double(s.triangles);
}

void DirectOnly(benchmark::State& st) {
    auto& s = Shared();
    for (auto _ : st) s.Direct();
}

void Paired(benchmark::State& st) {
    using Clock = std::chrono::steady_clock;
    auto& s = Shared();
    double sceneNs = 0, directNs = 0;
    bool sceneFirst = true;
    for (auto _ : st) {
        for (int side = 0; side < 2; ++side) {
            const bool scene = (side == 0) == sceneFirst;
            const auto t0 = Clock::now();
            if (scene) s.SceneView();
            else s.Direct();
            (scene ? sceneNs : directNs) += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
        }
        sceneFirst = !sceneFirst;
    }
    const double n = double(st.iterations());
    st.counters["scene_ms"] = sceneNs / n / 1e6;
    st.counters["direct_ms"] = directNs / n / 1e6;
    st.counters["ratio"] = directNs > 0 ? sceneNs / directNs : 0;
    st.counters["triangles"] = double(s.triangles);
}

BENCHMARK(Paired)->Name("Pair/SceneView")->Unit(benchmark::kMillisecond);
BENCHMARK(SceneOnly)->Name("Scene/SceneView")->Unit(benchmark::kMillisecond);
BENCHMARK(DirectOnly)->Name("Direct/SceneView")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    velto_bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto scene = reporter.Seconds("Scene/SceneView");
    const auto direct = reporter.Seconds("Direct/SceneView");
    if (scene && direct && *direct > 0) std::printf("separate scene/direct = %.3f\n", *scene / *direct);
    benchmark::Shutdown();
    return 0;
}
