// Ready-made effects. Figures are tuned for a car about 4 m long seen from a chase camera
// 6-10 m away; every effect stays within a few hundred live particles (rain about 1,000).
#include <engine/fx/fx.h>

#include <functional>
#include <map>

namespace engine::fx {
namespace {

using render::ParticleShape;

struct Preset {
    float duration = 1;
    bool loop = false;
    bool prewarm = false;
    SimulationSpace space = SimulationSpace::World;
    std::vector<ParticleEmitter> emitters;
};

const std::vector<Color>& brightPalette() {
    static const std::vector<Color> p = {Color::hex(0xff3b3b), Color::hex(0xffd23b), Color::hex(0x3bff6e),
                                         Color::hex(0x3bb4ff), Color::hex(0xc03bff), Color::hex(0xff8a3b)};
    return p;
}

Preset explosion() {
    Preset p;
    p.duration = 1;
    ParticleEmitter fire;
    fire.name = "fireball";
    fire.shape = EmitterShape::Sphere;
    fire.radius = 0.6f;
    fire.spread = 180;
    fire.burst = 40;
    fire.lifetime = 0.7f;
    fire.lifetimeRandom = 0.3f;
    fire.speed = 5;
    fire.speedRandom = 0.5f;
    fire.drag = 3;
    fire.gravity = {0, 2, 0};
    fire.startSize = 1.4f;
    fire.endSize = 3.2f;
    fire.sizeRandom = 0.3f;
    fire.startColor = Color(1, 0.85f, 0.35f, 1);
    fire.endColor = Color(0.9f, 0.2f, 0.05f, 0);
    fire.additive = true;

    ParticleEmitter smoke;
    smoke.name = "smoke";
    smoke.shape = EmitterShape::Sphere;
    smoke.radius = 1;
    smoke.spread = 180;
    smoke.burst = 24;
    smoke.burstDelay = 0.1f;
    smoke.lifetime = 2.2f;
    smoke.lifetimeRandom = 0.3f;
    smoke.speed = 2;
    smoke.speedRandom = 0.5f;
    smoke.drag = 1;
    smoke.gravity = {0, 1.5f, 0};
    smoke.startSize = 1.6f;
    smoke.endSize = 5;
    smoke.sizeRandom = 0.3f;
    smoke.startColor = Color(0.25f, 0.23f, 0.22f, 0.75f);
    smoke.endColor = Color(0.55f, 0.55f, 0.55f, 0);

    ParticleEmitter sparks;
    sparks.name = "sparks";
    sparks.spread = 180;
    sparks.burst = 60;
    sparks.lifetime = 0.9f;
    sparks.lifetimeRandom = 0.4f;
    sparks.speed = 16;
    sparks.speedRandom = 0.4f;
    sparks.drag = 0.6f;
    sparks.gravity = {0, -9.81f, 0};
    sparks.startSize = 0.12f;
    sparks.endSize = 0.05f;
    sparks.startColor = Color(1, 0.95f, 0.6f, 1);
    sparks.endColor = Color(1, 0.4f, 0.1f, 0);
    sparks.look = ParticleShape::Streak;
    sparks.stretch = 0.04f;
    sparks.additive = true;
    p.emitters = {fire, smoke, sparks};
    return p;
}

Preset confetti() {
    Preset p;
    p.duration = 2;
    ParticleEmitter e;
    e.name = "confetti";
    e.shape = EmitterShape::Cone;
    e.radius = 0.5f;
    e.spread = 35;
    e.burst = 150;
    e.rate = 20;
    e.lifetime = 4;
    e.lifetimeRandom = 0.25f;
    e.speed = 12;
    e.speedRandom = 0.3f;
    e.drag = 1.5f;
    e.gravity = {0, -4, 0};
    e.startSize = 0.25f;
    e.endSize = 0.22f;
    e.sizeRandom = 0.3f;
    e.endColor = Color(1, 1, 1, 0);
    e.palette = brightPalette();
    e.spin = 360;
    e.look = ParticleShape::Square;
    p.emitters = {e};
    return p;
}

Preset speedLines() {
    Preset p;
    p.loop = true;
    p.space = SimulationSpace::Local;
    ParticleEmitter e;
    e.name = "lines";
    e.shape = EmitterShape::Box;
    e.offset = {0, 0.5f, 10};
    e.boxSize = {7, 4, 0.5f};
    e.direction = {0, 0, -1};
    e.rate = 70;
    e.lifetime = 0.35f;
    e.lifetimeRandom = 0.2f;
    e.speed = 40;
    e.speedRandom = 0.2f;
    e.startSize = 0.04f;
    e.endSize = 0.03f;
    e.startColor = Color(1, 1, 1, 0.7f);
    e.endColor = Color(1, 1, 1, 0);
    e.look = ParticleShape::Streak;
    e.stretch = 0.05f;
    e.additive = true;
    p.emitters = {e};
    return p;
}

Preset rain() {
    Preset p;
    p.duration = 2;
    p.loop = true;
    p.prewarm = true;
    ParticleEmitter e;
    e.name = "drops";
    e.shape = EmitterShape::Box;
    e.offset = {0, 14, 0};
    e.boxSize = {40, 1, 40};
    e.direction = {0.05f, -1, 0};
    e.rate = 900;
    e.lifetime = 1.1f;
    e.lifetimeRandom = 0.1f;
    e.speed = 22;
    e.speedRandom = 0.1f;
    e.startSize = 0.03f;
    e.endSize = 0.03f;
    e.startColor = Color(0.75f, 0.8f, 0.9f, 0.55f);
    e.endColor = Color(0.75f, 0.8f, 0.9f, 0.45f);
    e.look = ParticleShape::Streak;
    e.stretch = 0.035f;
    e.maxParticles = 1500;
    p.emitters = {e};
    return p;
}

Preset fireworks() {
    Preset p;
    p.duration = 1.2f;
    p.loop = true;
    ParticleEmitter rocket;
    rocket.name = "rockets";
    rocket.shape = EmitterShape::Cone;
    rocket.radius = 3;
    rocket.spread = 10;
    rocket.burst = 1;
    rocket.rate = 1;
    rocket.lifetime = 1.4f;
    rocket.lifetimeRandom = 0.15f;
    rocket.speed = 22;
    rocket.speedRandom = 0.15f;
    rocket.gravity = {0, -9.81f, 0};
    rocket.startSize = 0.25f;
    rocket.endSize = 0.2f;
    rocket.startColor = Color(1, 0.9f, 0.7f, 1);
    rocket.endColor = Color(1, 0.7f, 0.4f, 1);
    rocket.palette = brightPalette();
    rocket.look = ParticleShape::Streak;
    rocket.stretch = 0.03f;
    rocket.additive = true;
    rocket.maxParticles = 20;
    rocket.subEmitter = 1;
    rocket.subBurst = 90;

    ParticleEmitter stars;
    stars.name = "stars";
    stars.spread = 180;
    stars.lifetime = 1.6f;
    stars.lifetimeRandom = 0.3f;
    stars.speed = 9;
    stars.speedRandom = 0.2f;
    stars.drag = 1.2f;
    stars.gravity = {0, -2.5f, 0};
    stars.startSize = 0.4f;
    stars.endSize = 0.1f;
    stars.startColor = Color(1, 1, 1, 1);
    stars.endColor = Color(1, 1, 1, 0);
    stars.additive = true;
    stars.maxParticles = 600;
    p.emitters = {rocket, stars};
    return p;
}

Preset nitroFlame() {
    Preset p;
    p.loop = true;
    p.space = SimulationSpace::Local;
    ParticleEmitter e;
    e.name = "flame";
    e.shape = EmitterShape::Cone;
    e.radius = 0.08f;
    e.direction = {0, 0, -1};
    e.spread = 10;
    e.rate = 120;
    e.lifetime = 0.25f;
    e.lifetimeRandom = 0.3f;
    e.speed = 7;
    e.speedRandom = 0.2f;
    e.startSize = 0.35f;
    e.endSize = 0.08f;
    e.startColor = Color(0.5f, 0.7f, 1, 1);
    e.endColor = Color(1, 0.45f, 0.1f, 0);
    e.additive = true;
    e.maxParticles = 200;
    p.emitters = {e};
    return p;
}

Preset dustPuff() {
    Preset p;
    p.duration = 0.5f;
    ParticleEmitter e;
    e.name = "dust";
    e.shape = EmitterShape::Sphere;
    e.radius = 0.4f;
    e.spread = 80;
    e.burst = 18;
    e.lifetime = 1.2f;
    e.lifetimeRandom = 0.3f;
    e.speed = 2;
    e.speedRandom = 0.5f;
    e.drag = 2;
    e.gravity = {0, 0.3f, 0};
    e.startSize = 0.6f;
    e.endSize = 2;
    e.sizeRandom = 0.3f;
    e.startColor = Color(0.72f, 0.64f, 0.52f, 0.6f);
    e.endColor = Color(0.8f, 0.75f, 0.65f, 0);
    p.emitters = {e};
    return p;
}

Preset sparkle() {
    Preset p;
    p.duration = 0.5f;
    ParticleEmitter e;
    e.name = "glints";
    e.shape = EmitterShape::Sphere;
    e.radius = 0.6f;
    e.spread = 180;
    e.burst = 24;
    e.lifetime = 0.8f;
    e.lifetimeRandom = 0.4f;
    e.speed = 1.5f;
    e.speedRandom = 0.5f;
    e.gravity = {0, 0.5f, 0};
    e.startSize = 0.25f;
    e.endSize = 0;
    e.startColor = Color(1, 0.95f, 0.6f, 1);
    e.endColor = Color(1, 1, 1, 0);
    e.spin = 180;
    e.additive = true;
    p.emitters = {e};
    return p;
}

Preset checkpointBurst() {
    Preset p;
    p.duration = 0.5f;
    ParticleEmitter e;
    e.name = "burst";
    e.shape = EmitterShape::Sphere;
    e.radius = 0.3f;
    e.spread = 70;
    e.burst = 70;
    e.lifetime = 1.5f;
    e.lifetimeRandom = 0.3f;
    e.speed = 10;
    e.speedRandom = 0.3f;
    e.drag = 0.8f;
    e.gravity = {0, -6, 0};
    e.startSize = 0.3f;
    e.endSize = 0.15f;
    e.endColor = Color(1, 1, 1, 0);
    e.palette = {Color::hex(0x3bff6e), Color::hex(0x3bffe0), Color::white()};
    e.spin = 200;
    e.look = ParticleShape::Square;
    p.emitters = {e};
    return p;
}

const std::map<std::string, std::function<Preset()>, std::less<>>& presets() {
    static const std::map<std::string, std::function<Preset()>, std::less<>> m = {
        {"explosion", explosion},   {"confetti", confetti},       {"speed_lines", speedLines},
        {"rain", rain},             {"fireworks", fireworks},     {"nitro_flame", nitroFlame},
        {"dust_puff", dustPuff},    {"sparkle", sparkle},         {"checkpoint_burst", checkpointBurst},
    };
    return m;
}

}  // namespace

bool applyPreset(ParticleSystem& system, std::string_view name) {
    auto it = presets().find(name);
    if (it == presets().end()) return false;
    Preset p = it->second();
    system.emitters = std::move(p.emitters);
    system.duration = p.duration;
    system.loop = p.loop;
    system.prewarm = p.prewarm;
    system.space = p.space;
    return true;
}

std::vector<std::string> presetNames() {
    std::vector<std::string> names;
    for (auto& [n, f] : presets()) names.push_back(n);
    return names;
}

}  // namespace engine::fx
