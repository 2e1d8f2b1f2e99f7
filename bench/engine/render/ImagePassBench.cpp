// The scene blur and the selection outline chains against their OpenCV
// counterparts on the same pixels, both single-threaded, in one run.
//
// Blur/Ours and Blur/OpenCV: a 1136 x 640 frame down to 142 x 80 (bilinear),
// the two Gaussian rounds (sizes 1 and 2) and back up. OpenCV runs
// cv::resize with linear filtering and cv::sepFilter2D with our kernel.
// Outline/Ours and Outline/OpenCV: a 1136 x 640 silhouette copied, three
// cone passes (two bilinear taps each, offsets 0.5, 1.2, 1.9), cut out of
// itself and added over the frame; OpenCV runs cv::filter2D with the same
// taps' bilinear weights, cv::multiply and cv::add. The goal is at most
// 1.5 x OpenCV's time for each chain.
//
// Pair/Blur and Pair/Outline run the two sides in alternating blocks (each
// side first in turn), so load on the machine hits both alike; counters,
// as medians over the pairs of blocks: ours_us and opencv_us per chain, and
// ratio = ours / OpenCV of each pair, the figure to quote. The four single
// cases time each side alone.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <cstring>
#include <vector>

#include "engine/render/Graphics.h"
#include "engine/render/ImagePass.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"

namespace {

using engine::Graphics;
using engine::Material;
using engine::RenderTexture;
using engine::Texture;

constexpr int kW = 1136, kH = 640;

std::shared_ptr<Texture> Frame() {
    auto t = Texture::Create(kW, kH);
    const engine::ImageView v(*t);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = v.At(x, y);
            p[0] = static_cast<uint8_t>(x * 7 + y);
            p[1] = static_cast<uint8_t>(((x / 16 + y / 16) % 2) * 255);
            p[2] = static_cast<uint8_t>(y * 3);
            p[3] = 255;
        }
    return t;
}

std::shared_ptr<Texture> Silhouette() {
    auto t = Texture::Create(kW, kH, engine::Color::Clear());
    const engine::ImageView v(*t);
    for (int y = 200; y < 440; ++y)
        for (int x = 400; x < 736; ++x) {
            uint8_t* p = v.At(x, y);
            p[0] = p[1] = p[2] = p[3] = 255;
        }
    return t;
}

cv::Mat View(const Texture& t) {
    return cv::Mat(t.height(), t.width(), CV_8UC4, t.surface()->pixels, static_cast<size_t>(t.surface()->pitch));
}

// Each chain is made once (its images and settings) and then run as a step.
using Step = std::function<void()>;

Step BlurOurs() {
    auto src = Frame(), dst = Texture::Create(kW, kH);
    auto m = std::make_shared<Material>("Custom/GaussianBlur");
    return [src, dst, m] {
        auto cur = RenderTexture::GetTemporary(kW / 8, kH / 8);
        Graphics::Blit(src, cur);
        for (int i = 0; i < 2; ++i) {
            m->SetFloat("_blurSize", 1.0f + static_cast<float>(i));
            auto v = RenderTexture::GetTemporary(kW / 8, kH / 8);
            Graphics::Blit(cur, v, m.get(), 0);
            RenderTexture::ReleaseTemporary(cur);
            auto h = RenderTexture::GetTemporary(kW / 8, kH / 8);
            Graphics::Blit(v, h, m.get(), 1);
            RenderTexture::ReleaseTemporary(v);
            cur = h;
        }
        Graphics::Blit(cur, dst);
        RenderTexture::ReleaseTemporary(cur);
        benchmark::DoNotOptimize(dst->surface()->pixels);
    };
}

struct CvBlur {
    std::shared_ptr<Texture> src = Frame();
    cv::Mat in = View(*src), small, a, out, k1, k2;
};

Step BlurOpenCV() {
    cv::setNumThreads(1);
    auto c = std::make_shared<CvBlur>();
    const auto w = engine::GaussianWeights();
    c->k1 = cv::Mat(7, 1, CV_32F);
    c->k2 = cv::Mat::zeros(13, 1, CV_32F);
    for (int i = 0; i < 7; ++i) {
        c->k1.at<float>(i) = w[static_cast<size_t>(i)];
        c->k2.at<float>(i * 2) = w[static_cast<size_t>(i)];
    }
    return [c] {
        cv::resize(c->in, c->small, cv::Size(kW / 8, kH / 8), 0, 0, cv::INTER_LINEAR);
        cv::sepFilter2D(c->small, c->a, -1, c->k1, c->k1, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        cv::sepFilter2D(c->a, c->small, -1, c->k2, c->k2, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        cv::resize(c->small, c->out, cv::Size(kW, kH), 0, 0, cv::INTER_LINEAR);
        benchmark::DoNotOptimize(c->out.data);
    };
}

struct OursOutline {
    std::shared_ptr<Texture> sil = Silhouette(), frame = Frame(), out = Texture::Create(kW, kH);
    Material blur{"Custom/TwoTapBlur"}, cut{"Custom/OutLineCutoff"}, comp{"Custom/OutLineComposite"};
};

Step OutlineOurs() {
    auto c = std::make_shared<OursOutline>();
    return [c] {
        auto& [sil, frame, out, blur, cut, comp] = *c;
        auto a = RenderTexture::GetTemporary(kW, kH), b = RenderTexture::GetTemporary(kW, kH);
        Graphics::Blit(sil, a);
        for (int i = 0; i < 3; ++i) {
            const float o = 0.5f + 0.7f * static_cast<float>(i);
            if (i % 2 == 0) Graphics::BlitMultiTap(a, b, &blur, {glm::vec2(-o, o), glm::vec2(o, -o)});
            else Graphics::BlitMultiTap(b, a, &blur, {glm::vec2(-o, o), glm::vec2(o, -o)});
        }
        Graphics::Blit(frame, out);
        Graphics::Blit(sil, a, &cut);
        Graphics::Blit(a, out, &comp);
        RenderTexture::ReleaseTemporary(a);
        RenderTexture::ReleaseTemporary(b);
        benchmark::DoNotOptimize(out->surface()->pixels);
    };
}

// The kernel of two bilinear taps at (-o, o) and (o, -o) (y up), mean of both.
cv::Mat TapKernel(float o) {
    const int r = static_cast<int>(std::ceil(o)) + 1;
    cv::Mat k = cv::Mat::zeros(2 * r + 1, 2 * r + 1, CV_32F);
    for (const auto& t : {cv::Point2f(-o, -o), cv::Point2f(o, o)}) {  // image rows run down
        const int x0 = static_cast<int>(std::floor(t.x)), y0 = static_cast<int>(std::floor(t.y));
        const float ax = t.x - static_cast<float>(x0), ay = t.y - static_cast<float>(y0);
        k.at<float>(r + y0, r + x0) += 0.5f * (1 - ax) * (1 - ay);
        k.at<float>(r + y0, r + x0 + 1) += 0.5f * ax * (1 - ay);
        k.at<float>(r + y0 + 1, r + x0) += 0.5f * (1 - ax) * ay;
        k.at<float>(r + y0 + 1, r + x0 + 1) += 0.5f * ax * ay;
    }
    return k;
}

struct CvOutline {
    std::shared_ptr<Texture> silT = Silhouette(), frameT = Frame();
    cv::Mat sil = View(*silT), frame = View(*frameT), a, b, out, alpha, keep, keep4;
    cv::Mat k[3] = {TapKernel(0.5f), TapKernel(1.2f), TapKernel(1.9f)};
};

Step OutlineOpenCV() {
    cv::setNumThreads(1);
    auto c = std::make_shared<CvOutline>();
    return [c] {
        auto& [silT, frameT, sil, frame, a, b, out, alpha, keep, keep4, k] = *c;
        sil.copyTo(a);
        for (int i = 0; i < 3; ++i) {
            if (i % 2 == 0) cv::filter2D(a, b, -1, k[i], cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
            else cv::filter2D(b, a, -1, k[i], cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        }
        frame.copyTo(out);
        cv::extractChannel(sil, alpha, 3);
        cv::subtract(cv::Scalar(255), alpha, keep);
        cv::merge(std::vector<cv::Mat>{keep, keep, keep, keep}, keep4);
        cv::multiply(a, keep4, a, 1.0 / 255.0);
        cv::add(out, a, out);
        benchmark::DoNotOptimize(out.data);
    };
}

void Alone(benchmark::State& state, Step (*make)()) {
    const Step step = make();
    for (auto _ : state) step();
}

double Median(std::vector<double>& v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Blocks of runs of each side, alternating; a block the scheduler
// interrupted spoils only its own pair, and the medians leave it out.
void Paired(benchmark::State& state, Step (*makeOurs)(), Step (*makeCv)(), int runsPerBlock) {
    using Clock = std::chrono::steady_clock;
    const Step ours = makeOurs(), cv = makeCv();
    ours();
    cv();
    std::vector<double> oursUs, cvUs, ratio;
    bool oursFirst = true;
    for (auto _ : state) {
        double us[2] = {0, 0};
        for (int side = 0; side < 2; ++side) {
            const bool isOurs = (side == 0) == oursFirst;
            const auto t0 = Clock::now();
            for (int r = 0; r < runsPerBlock; ++r) (isOurs ? ours : cv)();
            us[isOurs ? 0 : 1] = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / runsPerBlock;
        }
        oursUs.push_back(us[0]);
        cvUs.push_back(us[1]);
        ratio.push_back(us[1] > 0 ? us[0] / us[1] : 0);
        oursFirst = !oursFirst;
    }
    state.counters["ours_us"] = Median(oursUs);
    state.counters["opencv_us"] = Median(cvUs);
    state.counters["ratio"] = Median(ratio);
}

}  // namespace

BENCHMARK_CAPTURE(Paired, Blur, BlurOurs, BlurOpenCV, 4)->Name("Pair/Blur")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Paired, Outline, OutlineOurs, OutlineOpenCV, 1)->Name("Pair/Outline")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Alone, Blur/Ours, BlurOurs)->Name("Blur/Ours")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Alone, Blur/OpenCV, BlurOpenCV)->Name("Blur/OpenCV")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Alone, Outline/Ours, OutlineOurs)->Name("Outline/Ours")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Alone, Outline/OpenCV, OutlineOpenCV)->Name("Outline/OpenCV")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
