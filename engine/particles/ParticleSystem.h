#pragma once
// Simple sprite particle systems: a burst-free emitter that sends particles
// out of its object's position in random directions at a steady rate, each
// living its start lifetime at its start size, drawn by the renderer on the
// same object as camera-facing squares.
//
// Times run on the engine's game time. Looping systems emit until stopped;
// others emit for `duration` seconds and then stop. Stop ends the emission;
// the particles alive live out their lifetime. With playOnAwake the system
// plays each time its object becomes active (and on creation).
#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Color.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace engine {

struct Particle {
    glm::vec3 position{0.0f};  // world space
    glm::vec3 velocity{0.0f};
    float age = 0.0f;
    float lifetime = 1.0f;
    float size = 1.0f;
    Color color;
};

class ParticleSystem : public Component {
public:
    float duration = 5.0f;        // seconds of emission of one cycle
    float startLifetime = 5.0f;   // seconds each particle lives
    float startSize = 1.0f;       // world units (pixels under an overlay canvas)
    float startSpeed = 5.0f;      // world units a second
    Color startColor = Color::White();
    bool loop = true;
    bool playOnAwake = true;
    float emissionRate = 10.0f;   // particles a second
    int maxParticles = 1000;
    bool useUnscaledTime = false;

    void Play(bool withChildren = true);
    void Stop(bool withChildren = true);
    void Clear(bool withChildren = true);
    // Emitting (or with particles left after a stop of a looping system: no).
    bool isPlaying() const { return playing_; }
    // Not emitting and no particle left.
    bool isStopped() const { return !playing_ && particles_.empty(); }
    bool isEmitting() const { return playing_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    // Seconds into the current cycle.
    float time() const { return time_; }
    // Particles emitted since the last Play.
    uint64_t emittedCount() const { return emitted_; }
    const std::vector<Particle>& particles() const { return particles_; }
    // Emits n particles now.
    void Emit(int n);

    void OnEnable() override;
    void Update() override;

private:
    void Step(float dt);
    std::vector<Particle> particles_;
    bool playing_ = false;
    float time_ = 0.0f;
    float pending_ = 0.0f;  // fraction of a particle owed to the rate
    uint64_t emitted_ = 0;
    std::mt19937 random_{12345u};
};

// Draws the particles of the system on its object: squares facing the
// camera, textured (white without a texture), tinted by each particle's
// colour. Sorted with the other renderers by sorting layer and order;
// under an overlay canvas it draws in the overlay pass, in that canvas's
// place (over what the canvas drew before it, under canvases sorted higher).
class ParticleSystemRenderer : public Renderer {
public:
    std::shared_ptr<Texture> texture;
    using Renderer::Build;
    void Build(const Camera& camera, const ScreenProjector& view, std::vector<DrawCall>& out) const override;
    bool DrawsInOverlay() const override { return true; }
    void BuildOverlay(std::vector<DrawCall>& out) const override;
};

}  // namespace engine
