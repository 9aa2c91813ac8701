// Particle effects: the ParticleSystem component, ready-made effects by name, and the
// per-frame collection of live particles into the renderer's batches.
//
// A ParticleSystem is one effect made of emitters (a fireball, its smoke and its sparks are
// three emitters of one explosion). Each emitter births particles in a shape around the
// system's object, in a burst when a cycle starts and/or at a steady rate, and moves them
// with a start speed, gravity and drag; size and colour run from their start to their end
// value over each particle's life. An emitter may burst particles of another emitter where
// its own particles die (rockets bursting into stars). Scene data either lists the
// emitters or names a preset:
//
//   {"type": "ParticleSystem", "preset": "rain", "follow": "/Player"}
//   {"type": "ParticleSystem", "duration": 0.5, "emitters": [{"shape": "Sphere", "radius": 0.5,
//     "burst": 30, "lifetime": 1, "speed": 4, "spread": 180, "startColor": "#FFC040",
//     "endColor": [1, 0.3, 0, 0], "look": "SoftDisc", "additive": true}]}
//
// Time: particles move in game time (frozen while the time scale is 0). Each system draws
// from its own random stream, seeded from the game's stream (engine::random()) when the
// component is created, or from `seed` at every play() when it is not 0 (each play then
// repeats the same particles): the same seeds and frame deltas give the same particles.
//
// Lifetime: a system lives while its object is active. Deactivating the object removes its
// particles and stops it; activating it again plays it afresh when playOnAwake (an effect
// shown and hidden by code). Copies of a template start fresh. Main-thread only.
#pragma once

#include <engine/math/math.h>
#include <engine/render/render.h>
#include <engine/scene/world.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine::fx {

// Where particles are born, in the system's local axes around the emitter's offset.
enum class EmitterShape {
    Point,  // at the offset
    Sphere, // inside a sphere of `radius`
    Cone,   // on a disc of `radius` across `direction`
    Box,    // inside a box of `boxSize`
};

// World: particles stay where they were born when the system moves (smoke, rain).
// Local: they move with the system's object (nitro flames, speed lines around a camera).
enum class SimulationSpace { World, Local };

// What a system does once it has stopped and its last particle has died.
enum class StopAction { None, Disable, Destroy };

struct ParticleEmitter {
    std::string name;
    EmitterShape shape = EmitterShape::Point;
    Vec3 offset{0, 0, 0};     // local position of the emitter (metres)
    float radius = 0.5f;      // Sphere and Cone (metres)
    Vec3 boxSize{1, 1, 1};    // Box (metres)
    Vec3 direction{0, 1, 0};  // local direction of travel
    float spread = 0;         // degrees around `direction`; 180 sends particles every way
    int burst = 0;            // particles born when a cycle starts (after burstDelay)
    float burstDelay = 0;     // seconds into the cycle
    float rate = 0;           // particles per second while playing; typical 10..1000
    float lifetime = 1;       // seconds
    float lifetimeRandom = 0; // 0..1: each particle lives lifetime x (1 ± this)
    float speed = 1;          // metres per second at birth
    float speedRandom = 0;    // 0..1, as lifetimeRandom
    Vec3 gravity{0, 0, 0};    // world acceleration, metres per second squared (-9.81 on y falls)
    float drag = 0;           // per second: velocity falls by this fraction each second (0 none, 2 strong)
    float startSize = 0.3f, endSize = 0.3f; // metres across
    float sizeRandom = 0;                   // 0..1, as lifetimeRandom
    Color startColor = Color::white();
    Color endColor = Color::white();
    std::vector<Color> palette; // when set, each particle is tinted by one entry at random
    float spin = 0;             // degrees per second, each particle a random speed in ±spin (Square)
    render::ParticleShape look = render::ParticleShape::SoftDisc;
    bool additive = false;       // glows (fire, sparks) instead of covering (smoke, confetti)
    float stretch = 0.05f;       // Streak: the streak is velocity x stretch seconds long
    int maxParticles = 1000;     // births beyond this are skipped
    int subEmitter = -1;         // index of the emitter that bursts where this one's particles die
    int subBurst = 0;            // particles of that burst
    bool subInheritColor = true; // the burst takes the dying particle's tint
};

class ParticleSystem : public Component {
  public:
    // A ready-made effect: at creation, when `emitters` is empty, the preset fills the
    // emitters, duration, loop, space and prewarm (the other fields stay as authored).
    std::string preset;
    std::vector<ParticleEmitter> emitters;
    float duration = 1;      // seconds of one emission cycle
    bool loop = false;       // start a new cycle (with its bursts) after each
    bool prewarm = false;    // a looping system starts as if it had run for one cycle
    bool playOnAwake = true; // play when the object is first enabled
    SimulationSpace space = SimulationSpace::World;
    Ref<GameObject>
        follow; // World space: births sit around this object's position instead (rain around the car)
    float simulationSpeed = 1;
    int seed = 0; // 0: drawn from the game's stream at creation; else reseeds each play()
    StopAction stopAction = StopAction::None;

    ParticleSystem();
    ~ParticleSystem() override;

    // Starts (or restarts) a cycle; particles already alive carry on.
    void play();
    // Stops emitting; live particles finish their lives.
    void stop();
    // Removes every particle.
    void clear();
    // Births `count` particles of emitter `emitterIndex` now, playing or not.
    void emit(int count, int emitterIndex = 0);
    bool isPlaying() const;
    // Playing, or particles still alive.
    bool isAlive() const;
    int particleCount() const;
    // Seconds into the current cycle.
    float time() const;

    // Advances by `seconds` of game time (the frame hook calls it).
    void simulate(float seconds);
    // Appends this system's particles in world space, one entry per emitter with particles.
    void collect(std::vector<render::ParticleBatch>& out) const;

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void onUpdate() override;

  private:
    friend void collectParticles(const World& world, std::vector<render::ParticleBatch>& out);
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

// Ready-made effects, by name, from assets/data/particles.json of the system's world's
// assets folder (read once per run; a bad preset is reported and left out):
//   "explosion"        fireball burst, rising smoke and falling sparks (about 1 s, smoke to 3 s)
//   "confetti"         a fountain of tumbling coloured squares (win)
//   "speed_lines"      streaks rushing past along -z (nitro), local space, looping
//   "rain"             streaks falling over a 40 m square around the system or its follow
//                      target, world space, looping and prewarmed
//   "fireworks"        rockets rising and bursting into coloured stars, looping
//   "nitro_flame"      a blue-to-orange flame along -z, local space, looping
//   "missile_flame"    a bright yellow-to-orange rocket flame along -z, local space, looping
//   "missile_smoke"    grey puffs left behind where the system goes, world space, looping
//   "dust_puff"        a brown puff at the ground
//   "sparkle"          a glittering twinkle (pickups)
//   "checkpoint_burst" a green and white fountain
//   "celebration_rockets", "celebration_shells", "celebration_confetti"
//                      the finish show: low rockets and star shells bursting all round the
//                      system within about 10 m, and a looping confetti fountain
// The system must be on an object (the object's world names the assets folder).
// Returns false, and leaves the system as it was, for other names.
bool applyPreset(ParticleSystem& system, std::string_view name);
std::vector<std::string> presetNames(World& world);

// Creates an object playing a preset at a world pose (destroyed when it is done unless the
// preset loops). Null, logged, for an unknown preset.
GameObject* spawn(World& world, std::string_view preset, Vec3 position, Quat rotation = {},
                  GameObject* parent = nullptr);

// Appends the live particles of every active system of `world`, in world space, to `out`:
// at most one batch per look and blend (SoftDisc, Square, Streak; alpha or additive), so
// the renderer draws a handful of batches whatever the number of systems. Systems that
// are inactive or have no particles add nothing. Cost: linear in live particles.
void collectParticles(const World& world, std::vector<render::ParticleBatch>& out);
// Live particles of every active system of `world`.
int liveParticleCount(const World& world);

// Registers the ParticleSystem component, its records and enums. Call once at start-up.
void registerFxTypes();

} // namespace engine::fx
