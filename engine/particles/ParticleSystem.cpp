/*
 * Simulates particles on the CPU and turns them into textured squares. Each Update hands one
 * frame's delta to Step, which ages and moves the live particles, drops the expired ones and then,
 * while playing, adds new ones through Emit. The renderer reads the list of the system on its own
 * object: Build projects world positions through the camera, BuildOverlay takes x and y as they
 * are. Play, Stop and Clear walk the hierarchy at the top call only and pass false to the systems
 * found, so none is walked again from below.
 */
#include "engine/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"

namespace engine {

void ParticleSystem::Play(bool withChildren) {
    // Playing again while already playing keeps the cycle and the count; after a stop both start
    // from zero, though particles still alive stay in the list.
    if (!playing_) {
        time_ = 0.0f;
        pending_ = 0.0f;
        emitted_ = 0;
    }
    playing_ = true;
    if (withChildren && gameObject())
        for (auto* child : gameObject()->children()) {
            std::vector<ParticleSystem*> kids;
            child->GetComponentsInChildren(kids, false);
            for (auto* k : kids) k->Play(false);
        }
}

void ParticleSystem::Stop(bool withChildren) {
    playing_ = false;
    if (withChildren && gameObject())
        for (auto* child : gameObject()->children()) {
            std::vector<ParticleSystem*> kids;
            child->GetComponentsInChildren(kids, true);
            for (auto* k : kids) k->Stop(false);
        }
}

void ParticleSystem::Clear(bool withChildren) {
    particles_.clear();
    if (withChildren && gameObject())
        for (auto* child : gameObject()->children()) {
            std::vector<ParticleSystem*> kids;
            child->GetComponentsInChildren(kids, true);
            for (auto* k : kids) k->Clear(false);
        }
}

void ParticleSystem::OnEnable() {
    if (playOnAwake) Play(false);
}

void ParticleSystem::Emit(int n) {
    const glm::vec3 origin = transform()->position();
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    // At the cap the rest of n is dropped, not owed: Step has already taken it off pending_.
    for (int i = 0; i < n && static_cast<int>(particles_.size()) < maxParticles; ++i) {
        glm::vec3 d{u(random_), u(random_), u(random_)};
        const float len = glm::length(d);
        // A vector this close to zero can't be normalized reliably, so it becomes straight up.
        d = len > 1e-4f ? d / len : glm::vec3(0, 1, 0);
        particles_.push_back({origin, d * startSpeed, 0.0f, std::max(0.0f, startLifetime), startSize, startColor});
        ++emitted_;
    }
}

void ParticleSystem::Update() {
    if (!Engine::HasCurrent()) return;
    const TimeState& t = Engine::Current().time();
    Step(static_cast<float>(useUnscaledTime ? t.unscaledDeltaTime : t.deltaTime));
}

// Old particles move before new ones are emitted, so a new particle stays at the origin with age 0
// until the next step.
void ParticleSystem::Step(float dt) {
    if (dt < 0.0f) dt = 0.0f;
    for (auto& p : particles_) {
        p.age += dt;
        p.position += p.velocity * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    if (!playing_) return;
    // Emission up to the end of the cycle; a one-shot system stops there.
    float span = dt;
    // With duration 5, time_ 4.99 and dt 0.02, only 0.01 seconds of emission are left.
    if (!loop && time_ + dt >= duration) span = std::max(0.0f, duration - time_);
    // At rate 10 and 60 frames a second about 0.167 is owed each frame, so a particle comes out
    // roughly every sixth frame and the fraction carries over.
    pending_ += span * std::max(0.0f, emissionRate);
    const int n = static_cast<int>(pending_);
    pending_ -= static_cast<float>(n);
    Emit(n);
    time_ += dt;
    if (time_ >= duration) {
        // The check on duration keeps fmod from dividing by zero; the remainder keeps the
        // overshoot, so 5.01 of 5 goes on at 0.01.
        if (loop && duration > 0.0f) time_ = std::fmod(time_, duration);
        else if (!loop) playing_ = false;
    }
}

namespace {

void Square(DrawCall& call, glm::vec2 c, float half, Color color) {
    const int base = static_cast<int>(call.vertices.size());
    call.vertices.push_back({{c.x - half, c.y - half}, color, {0, 0}});
    call.vertices.push_back({{c.x + half, c.y - half}, color, {1, 0}});
    call.vertices.push_back({{c.x + half, c.y + half}, color, {1, 1}});
    call.vertices.push_back({{c.x - half, c.y + half}, color, {0, 1}});
    call.indices.insert(call.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

}  // namespace

void ParticleSystemRenderer::Build(const Camera& camera, const ScreenProjector& view, std::vector<DrawCall>& out) const {
    const auto* ps = gameObject()->GetComponent<ParticleSystem>();
    if (!ps || ps->particles().empty()) return;
    DrawCall call;
    call.texture = texture ? DrawnTexture(texture) : Texture::White();
    const float scale = transform()->lossyScale().x;
    for (const auto& p : ps->particles()) {
        const glm::vec3 s = view.ToScreen(p.position);
        // A culled particle adds neither vertices nor depths, which keeps the two lists in step.
        if (s.z < camera.nearClipPlane || s.z > camera.farClipPlane) continue;
        // Size 1 at scale 2 with 0.01 world units a pixel gives a half width of 100 pixels.
        const float half = 0.5f * p.size * scale / std::max(1e-6f, camera.WorldUnitsPerPixel(s.z));
        Square(call, {s.x, s.y}, half, p.color);
        // Every triangle of a particle at its depth, so it sorts with the scene.
        call.depths.push_back(s.z);
        call.depths.push_back(s.z);
    }
    if (!call.indices.empty()) out.push_back(std::move(call));
}

void ParticleSystemRenderer::BuildOverlay(std::vector<DrawCall>& out) const {
    const auto* ps = gameObject()->GetComponent<ParticleSystem>();
    if (!ps || ps->particles().empty()) return;
    DrawCall call;
    call.texture = texture ? DrawnTexture(texture) : Texture::White();
    const float scale = transform()->lossyScale().x;
    for (const auto& p : ps->particles()) Square(call, {p.position.x, p.position.y}, 0.5f * p.size * scale, p.color);
    out.push_back(std::move(call));
}

}  // namespace engine
