// The particle simulation: births, motion, deaths and sub-bursts, the registry of live
// systems and the collection of their particles into render batches.
#include <engine/fx/detail/presets.h>
#include <engine/fx/fx.h>

#include <engine/core/log.h>
#include <engine/core/random.h>
#include <engine/scene/object.h>
#include <engine/scene/registration.h>

#include <algorithm>
#include <cmath>

namespace engine::fx {
namespace {

constexpr float kPrewarmStep = 1.0f / 30.0f;
constexpr int kMaxPrewarmSteps = 30 * 20; // at most 20 s of simulated warm-up

struct Live {
    Vec3 position; // in the system's space (world, or the object's local frame)
    Vec3 velocity; // metres per second, same space
    float age = 0, life = 1;
    float size = 1; // factor on the emitter's size over life
    float rotation = 0, spin = 0;
    Color tint = Color::white();
};

struct EmitterState {
    std::vector<Live> live;
    float rateCarry = 0; // fractional particle owed by the rate
    bool burstDone = false;
};

// A death that owes a sub-burst. move queues these and step births the bursts afterwards, because
// births during the sweep could reallocate the vector being walked.
struct Death {
    int parent; // the emitter whose particle died
    Vec3 position;
    Color tint;
};

// Enabled systems of all worlds share this list, in no fixed order because removal swaps the last
// entry in. The pointers are not owned, so a system must leave the list before it is freed.
std::vector<ParticleSystem*>& registry() {
    static std::vector<ParticleSystem*> systems;
    return systems;
}

// Picks a direction within spreadDeg of axis. Drawing the cosine z evenly, rather than the angle,
// spreads directions evenly over the cap of the sphere: 90 degrees gives z from 0 to 1, a half
// sphere, and 180 gives -1 to 1, the whole sphere.
Vec3 randomDirection(Random& rng, Vec3 axis, float spreadDeg) {
    Vec3 d = axis.normalized();
    if (d.lengthSquared() == 0) d = Vec3::up();
    if (spreadDeg <= 0) return d;
    float cosMax = std::cos(std::min(spreadDeg, 180.0f) * kDegToRad);
    float z = rng.range(cosMax, 1.0f);
    float phi = rng.range(0.0f, 2 * kPi);
    float r = std::sqrt(std::max(0.0f, 1 - z * z));
    // The helper must not be nearly parallel to d, or the cross product would shrink towards zero
    // and leave no usable side axis.
    Vec3 helper = std::fabs(d.y) < 0.99f ? Vec3::up() : Vec3::right();
    Vec3 u = cross(helper, d).normalized();
    Vec3 w = cross(d, u);
    return u * (r * std::cos(phi)) + w * (r * std::sin(phi)) + d * z;
}

Vec3 shapePoint(Random& rng, const ParticleEmitter& e) {
    switch (e.shape) {
    case EmitterShape::Point:
        return {};
    case EmitterShape::Sphere:
        return rng.insideUnitSphere() * e.radius;
    case EmitterShape::Cone: {
        Vec3 d = e.direction.normalized();
        if (d.lengthSquared() == 0) d = Vec3::up();
        Vec3 helper = std::fabs(d.y) < 0.99f ? Vec3::up() : Vec3::right();
        Vec3 u = cross(helper, d).normalized();
        Vec3 w = cross(d, u);
        // The square root evens out the disc: a quarter of the draws fall within half the radius,
        // which holds a quarter of the area.
        float r = e.radius * std::sqrt(rng.value());
        float phi = rng.range(0.0f, 2 * kPi);
        return u * (r * std::cos(phi)) + w * (r * std::sin(phi));
    }
    case EmitterShape::Box:
        // Braced values are evaluated left to right, so x, y and z take their draws in a fixed
        // order and a seed repeats.
        return {rng.range(-0.5f, 0.5f) * e.boxSize.x, rng.range(-0.5f, 0.5f) * e.boxSize.y,
                rng.range(-0.5f, 0.5f) * e.boxSize.z};
    }
    return {};
}

// Gives a factor around 1: an amount of 0.2 yields 0.8 to 1.2. Capping the amount at 1 keeps the
// factor from going negative. With no amount, nothing is drawn from the stream.
float jitter(Random& rng, float amount) {
    return amount > 0 ? 1 + std::min(amount, 1.0f) * rng.range(-1.0f, 1.0f) : 1.0f;
}

Color lerpColor(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

} // namespace

// Simulation state behind a ParticleSystem. emitters runs parallel to owner.emitters, and the
// simulation indexes both with one number, so play, simulate and emit call ensureReady before they
// touch either.
struct ParticleSystem::Impl {
    ParticleSystem& owner;
    Random rng;
    std::vector<EmitterState> emitters;
    std::vector<Death> deaths;
    bool playing = false;
    std::string triedPreset; // the preset last applied (or found unknown)
    // Set by play and emit and cleared by finishIfDone, so the stop action runs once for each run.
    bool wasAlive = false;
    float cycleTime = 0;
    int registryIndex = -1;

    explicit Impl(ParticleSystem& s) : owner(s) {}

    // Applies a preset when the emitters are empty, then matches the state to the emitter list.
    // Shrinking the list drops the particles of the removed entries; growing it adds empty states.
    void ensureReady() {
        if (owner.emitters.empty() && !owner.preset.empty() && owner.preset != triedPreset) {
            // Recorded before the attempt, so an unknown name is logged once and not on each
            // simulate call; a different name is tried afresh.
            triedPreset = owner.preset;
            if (!applyPreset(owner, owner.preset))
                log::error("ParticleSystem on {}: no particle preset '{}' ({})", owner.gameObject().path(),
                           owner.preset, fmt::join(presetNames(owner.world()), ", "));
        }
        if (emitters.size() != owner.emitters.size()) emitters.resize(owner.emitters.size());
    }

    int count() const {
        int n = 0;
        for (const EmitterState& e : emitters)
            n += int(e.live.size());
        return n;
    }

    // Where a system's births are placed: the world pose of its object (or its follow
    // target's position), or the identity for local-space systems.
    struct Frame {
        Vec3 origin;
        Quat rotation;
        Mat4 toWorld;
        bool world = true;
        bool useMatrix = false;
    };
    // Works out where births go. A follow target gives only its position, while rotation still
    // comes from the system's own object. Without a target the object's full matrix places the
    // births.
    Frame birthFrame() const {
        Frame f;
        Transform& t = owner.transform();
        if (owner.space == SimulationSpace::Local) {
            f.world = false;
            return f;
        }
        f.rotation = t.rotation();
        if (GameObject* target = owner.follow.get()) {
            f.origin = target->transform().position();
        } else {
            f.toWorld = t.localToWorldMatrix();
            f.useMatrix = true;
        }
        return f;
    }

    // Births `n` particles of emitter `ei`. `at` overrides the emitter's offset (a sub-burst
    // at a death point, in the system's space); `stepDt` spreads rate births over the step.
    void birth(int ei, int n, const Frame& frame, const Vec3* at, const Color* tint, float stepDt) {
        const ParticleEmitter& e = owner.emitters[size_t(ei)];
        EmitterState& st = emitters[size_t(ei)];
        int room = std::max(0, e.maxParticles - int(st.live.size()));
        n = std::min(n, room);
        if (n <= 0) return;
        st.live.reserve(st.live.size() + size_t(n));
        for (int k = 0; k < n; ++k) {
            Live p;
            Vec3 local = shapePoint(rng, e);
            Vec3 dir = randomDirection(rng, e.direction, e.spread);
            float speed = e.speed * jitter(rng, e.speedRandom);
            // The floor keeps life above zero, since append divides by it.
            p.life = std::max(1e-3f, e.lifetime * jitter(rng, e.lifetimeRandom));
            p.size = jitter(rng, e.sizeRandom);
            if (tint)
                p.tint = *tint;
            else if (!e.palette.empty())
                p.tint = e.palette[size_t(rng.range(0, int(e.palette.size())))];
            if (e.look == render::ParticleShape::Square || e.spin != 0) p.rotation = rng.range(0.0f, 360.0f);
            if (e.spin != 0) p.spin = rng.range(-e.spin, e.spin);
            // A sub-burst replaces the offset with the death point, which is already in the
            // system's space, so only the shape point and direction need rotating.
            if (at) {
                p.position = *at + (frame.world ? frame.rotation * local : local);
                p.velocity = (frame.world ? frame.rotation * dir : dir) * speed;
            } else if (!frame.world) {
                p.position = e.offset + local;
                p.velocity = dir * speed;
            } else {
                p.position = frame.useMatrix ? frame.toWorld.transformPoint(e.offset + local)
                                             : frame.origin + frame.rotation * (e.offset + local);
                p.velocity = frame.rotation * dir * speed;
            }
            // With n = 2 and a step of 0.1 s the heads are 0.075 s and 0.025 s, so a steady rate
            // leaves an even trail and not clumps.
            if (stepDt > 0) {
                // Born part-way through the step: already moved for the rest of it.
                float head = stepDt * (1 - (float(k) + 0.5f) / float(n));
                p.age = head;
                p.position += p.velocity * head;
            }
            st.live.push_back(p);
        }
    }

    // Ages and moves the particles by one step, queuing deaths for step to handle. A particle that
    // dies is not moved again, so its burst starts from where the previous step left it.
    void move(float dt) {
        bool local = owner.space == SimulationSpace::Local;
        Quat inverse = local ? owner.transform().rotation().inverse() : Quat::identity();
        deaths.clear();
        for (size_t ei = 0; ei < emitters.size(); ++ei) {
            const ParticleEmitter& e = owner.emitters[ei];
            std::vector<Live>& live = emitters[ei].live;
            // Gravity is given in world axes, so a local system turns it into the object's own
            // axes, where its velocities live.
            Vec3 g = local ? inverse * e.gravity : e.gravity;
            // Exponential decay makes the drag factor independent of step size: with drag 2, one
            // step of 0.5 s and two of 0.25 s both keep about 0.37 of the velocity.
            float keep = e.drag > 0 ? std::exp(-e.drag * dt) : 1.0f;
            // Only valid sub-emitter indices get into deaths, which is why step uses them
            // unchecked.
            bool bursts = e.subEmitter >= 0 && e.subEmitter < int(emitters.size()) && e.subBurst > 0;
            for (size_t i = 0; i < live.size();) {
                Live& p = live[i];
                p.age += dt;
                if (p.age >= p.life) {
                    if (bursts) deaths.push_back({int(ei), p.position, p.tint});
                    // The last particle fills the gap and i stays put, so the moved one is
                    // processed next. Order within the emitter is not kept.
                    p = live.back();
                    live.pop_back();
                    continue;
                }
                p.velocity = (p.velocity + g * dt) * keep;
                p.position += p.velocity * dt;
                p.rotation += p.spin * dt;
                ++i;
            }
        }
    }

    void emitForStep(float dt) {
        if (!playing) return;
        Frame frame = birthFrame();
        float duration = std::max(owner.duration, 1e-3f);
        float t1 = cycleTime + dt;
        for (size_t ei = 0; ei < emitters.size(); ++ei) {
            const ParticleEmitter& e = owner.emitters[ei];
            EmitterState& st = emitters[ei];
            if (!st.burstDone && e.burst > 0 && t1 >= e.burstDelay) {
                birth(int(ei), e.burst, frame, nullptr, nullptr, 0);
                st.burstDone = true;
            }
            if (e.rate > 0) {
                // The rate runs until the end of the cycle.
                float active = std::min(t1, duration) - std::min(cycleTime, duration);
                // With a duration of 1, a step of 0.2 from 0.9 counts only 0.1 s. At a rate of 25
                // that adds 2.5: 2 particles are born and 0.5 is carried over.
                st.rateCarry += e.rate * std::max(active, 0.0f);
                // Births beyond the emitter's room are dropped, not owed.
                float cap = float(std::max(e.maxParticles, 0));
                // The negated test also catches NaN, which fails the comparison; NaN and infinity
                // reset to 0, a finite excess to the cap. This must come before the int
                // conversion, which is undefined for such values.
                if (!(st.rateCarry <= cap)) st.rateCarry = std::isfinite(st.rateCarry) ? cap : 0;
                int n = int(st.rateCarry);
                st.rateCarry -= float(n);
                birth(int(ei), n, frame, nullptr, nullptr, dt);
            }
        }
        cycleTime = t1;
        if (cycleTime >= duration) {
            if (owner.loop) {
                // Keeps the overshoot so cycles do not drift: 1.2 s into a 1 s cycle becomes 0.2
                // s.
                cycleTime = std::fmod(cycleTime, duration);
                for (EmitterState& st : emitters)
                    st.burstDone = false;
            } else {
                playing = false;
            }
        }
    }

    // Order matters. Moving first means particles born in this step are not aged twice, as rate
    // births already carry their share of it. Sub-bursts come last, when no loop is walking the
    // particle lists.
    void step(float dt) {
        move(dt);
        emitForStep(dt);
        if (!deaths.empty()) {
            Frame frame = birthFrame();
            for (const Death& d : deaths) {
                const ParticleEmitter& src = owner.emitters[size_t(d.parent)];
                birth(src.subEmitter, src.subBurst, frame, &d.position,
                      src.subInheritColor ? &d.tint : nullptr, 0);
            }
            deaths.clear();
        }
    }

    // Restarts the cycle without clearing particles. A nonzero seed resets the random stream here,
    // before warm-up draws from it.
    void play() {
        ensureReady();
        if (owner.seed != 0) rng.setSeed(uint64_t(uint32_t(owner.seed)));
        playing = true;
        cycleTime = 0;
        for (EmitterState& st : emitters) {
            st.burstDone = false;
            st.rateCarry = 0;
        }
        if (owner.prewarm && owner.loop) {
            float duration = std::max(owner.duration, 1e-3f);
            // A 2 s cycle takes 60 warm-up steps; a 60 s cycle would take 1800 and is held to 600.
            int steps = std::min(kMaxPrewarmSteps, int(std::ceil(duration / kPrewarmStep)));
            for (int i = 0; i < steps; ++i)
                step(kPrewarmStep);
        }
        wasAlive = true;
    }

    // Removes the owner from the registry by moving the last system into its slot and telling that
    // system its new index.
    void unregister() {
        auto& r = registry();
        int i = registryIndex;
        registryIndex = -1;
        // Makes a repeated call do nothing. When the owner was itself last, the swap writes its
        // index back, so the entry is compared with the owner as well.
        if (i < 0 || i >= int(r.size()) || r[size_t(i)] != &owner) return;
        r[size_t(i)] = r.back();
        r[size_t(i)]->mImpl->registryIndex = i;
        r.pop_back();
    }

    // Runs the stop action once playing has ended and the last particle is gone. wasAlive is
    // cleared first so that later frames do not repeat it.
    void finishIfDone() {
        if (playing || !wasAlive || owner.stopAction == StopAction::None || count() > 0) return;
        wasAlive = false;
        if (owner.stopAction == StopAction::Destroy)
            owner.world().destroy(&owner.gameObject());
        else
            owner.gameObject().setActive(false);
    }

    // Adds one emitter's particles to the end of batch, so several emitters can share one.
    // Positions and streak vectors of local systems are converted to world space here.
    void append(size_t ei, render::ParticleBatch& batch) const {
        const ParticleEmitter& e = owner.emitters[ei];
        const std::vector<Live>& live = emitters[ei].live;
        bool local = owner.space == SimulationSpace::Local;
        Mat4 toWorld = local ? owner.transform().localToWorldMatrix() : Mat4::identity();
        bool streak = e.look == render::ParticleShape::Streak;
        size_t base = batch.particles.size();
        batch.particles.resize(base + live.size());
        render::Particle* out = batch.particles.data() + base;
        for (const Live& p : live) {
            float t = p.age / p.life;
            out->position = local ? toWorld.transformPoint(p.position) : p.position;
            out->size = (e.startSize + (e.endSize - e.startSize) * t) * p.size;
            out->color = lerpColor(e.startColor, e.endColor, t) * p.tint;
            out->rotationDeg = p.rotation;
            out->stretch =
                streak ? (local ? toWorld.transformVector(p.velocity) : p.velocity) * e.stretch : Vec3{};
            ++out;
        }
    }
};

ParticleSystem::ParticleSystem() : mImpl(std::make_unique<Impl>(*this)) {}
// Leaving the registry here matters if the system dies while still enabled; otherwise the list
// would keep a dangling pointer.
ParticleSystem::~ParticleSystem() {
    mImpl->unregister();
}

// Without a fixed seed this takes one draw from the shared stream, so the order in which systems
// are created affects their particles.
void ParticleSystem::onCreate() {
    if (seed == 0) mImpl->rng.setSeed(engine::random().next());
    mImpl->ensureReady();
}

void ParticleSystem::onEnable() {
    auto& r = registry();
    mImpl->registryIndex = int(r.size());
    r.push_back(this);
    if (playOnAwake) play();
}

void ParticleSystem::onDisable() {
    mImpl->unregister();
    mImpl->playing = false;
    clear();
}

void ParticleSystem::onUpdate() {
    simulate(world().time().deltaTime());
}

void ParticleSystem::play() {
    mImpl->play();
}
void ParticleSystem::stop() {
    mImpl->playing = false;
}

void ParticleSystem::clear() {
    for (EmitterState& st : mImpl->emitters)
        st.live.clear();
}

void ParticleSystem::emit(int count, int emitterIndex) {
    // Comes first because a preset may still have to fill the emitter list that the index is
    // checked against.
    mImpl->ensureReady();
    if (emitterIndex < 0 || emitterIndex >= int(emitters.size())) {
        log::warn("ParticleSystem on {}: no emitter {}", gameObject().path(), emitterIndex);
        return;
    }
    mImpl->birth(emitterIndex, count, mImpl->birthFrame(), nullptr, nullptr, 0);
    // Lets the stop action follow once these particles die, even if play was never called.
    mImpl->wasAlive = true;
}

bool ParticleSystem::isPlaying() const {
    return mImpl->playing;
}
bool ParticleSystem::isAlive() const {
    return mImpl->playing || mImpl->count() > 0;
}
int ParticleSystem::particleCount() const {
    return mImpl->count();
}
float ParticleSystem::time() const {
    return mImpl->cycleTime;
}

void ParticleSystem::simulate(float seconds) {
    mImpl->ensureReady();
    float dt = seconds * simulationSpeed;
    // A step of 0 does nothing; negative or non-finite steps would spoil ages and positions.
    if (!std::isfinite(dt) || dt <= 0) return;
    mImpl->step(dt);
    mImpl->finishIfDone();
}

void ParticleSystem::collect(std::vector<render::ParticleBatch>& out) const {
    // Both sizes are checked because emitters is public and may have changed since ensureReady
    // last ran.
    for (size_t ei = 0; ei < mImpl->emitters.size() && ei < emitters.size(); ++ei) {
        if (mImpl->emitters[ei].live.empty()) continue;
        render::ParticleBatch b;
        b.shape = emitters[ei].look;
        b.additive = emitters[ei].additive;
        mImpl->append(ei, b);
        out.push_back(std::move(b));
    }
}

// Works in three passes: count particles by look and blend, create one reserved batch for each
// group in use, then let append fill them. Batches already in out are left alone.
void collectParticles(const World& world, std::vector<render::ParticleBatch>& out) {
    // One batch per look and blend: [shape][additive] → index into out.
    int slot[3][2] = {{-1, -1}, {-1, -1}, {-1, -1}};
    size_t counts[3][2] = {};
    const auto& systems = registry();
    // First pass: how many particles go to each batch, so each is allocated once.
    struct Item {
        const ParticleSystem* system;
        size_t emitter;
        int shape, additive;
    };
    std::vector<Item> items;
    for (const ParticleSystem* s : systems) {
        if (&s->world() != &world) continue;
        const auto& states = s->mImpl->emitters;
        for (size_t ei = 0; ei < states.size() && ei < s->emitters.size(); ++ei) {
            if (states[ei].live.empty()) continue;
            // The clamp keeps an out-of-range look inside the 3 by 2 tables.
            int shape = std::clamp(int(s->emitters[ei].look), 0, 2);
            int add = s->emitters[ei].additive ? 1 : 0;
            counts[shape][add] += states[ei].live.size();
            items.push_back({s, ei, shape, add});
        }
    }
    for (int sh = 0; sh < 3; ++sh)
        for (int a = 0; a < 2; ++a) {
            if (!counts[sh][a]) continue;
            slot[sh][a] = int(out.size());
            render::ParticleBatch b;
            b.shape = render::ParticleShape(sh);
            b.additive = a == 1;
            b.particles.reserve(counts[sh][a]);
            out.push_back(std::move(b));
        }
    for (const Item& it : items)
        it.system->mImpl->append(it.emitter, out[size_t(slot[it.shape][it.additive])]);
}

int liveParticleCount(const World& world) {
    int n = 0;
    for (const ParticleSystem* s : registry())
        if (&s->world() == &world) n += s->particleCount();
    return n;
}

GameObject* spawn(World& world, std::string_view preset, Vec3 position, Quat rotation, GameObject* parent) {
    const std::vector<std::string> names = presetNames(world);
    if (std::find(names.begin(), names.end(), preset) == names.end()) {
        log::error("no particle preset '{}' ({})", preset, fmt::join(names, ", "));
        return nullptr;
    }
    GameObject* o = world.createObject(std::string(preset), parent);
    o->transform().setPositionAndRotation(position, rotation);
    auto* s = o->addComponent<ParticleSystem>();
    applyPreset(*s, preset);
    // A looping effect does not end by itself, so only a one-shot is set to destroy its object.
    s->stopAction = s->loop ? StopAction::None : StopAction::Destroy;
    // Starts after the preset is applied, so ensureReady sizes the state for its emitters.
    s->play();
    return o;
}

void registerFxTypes() {
    // The numbers repeat the enum values by hand, so reordering an enum means editing them here
    // too.
    reflect::enumeration<EmitterShape>("EmitterShape",
                                       {{"Point", 0}, {"Sphere", 1}, {"Cone", 2}, {"Box", 3}});
    reflect::enumeration<SimulationSpace>("SimulationSpace", {{"World", 0}, {"Local", 1}});
    reflect::enumeration<StopAction>("StopAction", {{"None", 0}, {"Disable", 1}, {"Destroy", 2}});
    reflect::enumeration<render::ParticleShape>("ParticleShape",
                                                {{"SoftDisc", 0}, {"Square", 1}, {"Streak", 2}});
    reflect::record<ParticleEmitter>("ParticleEmitter")
        .field<&ParticleEmitter::name>("name")
        .field<&ParticleEmitter::shape>("shape")
        .field<&ParticleEmitter::offset>("offset")
        .field<&ParticleEmitter::radius>("radius")
        .field<&ParticleEmitter::boxSize>("boxSize")
        .field<&ParticleEmitter::direction>("direction")
        .field<&ParticleEmitter::spread>("spread")
        .field<&ParticleEmitter::burst>("burst")
        .field<&ParticleEmitter::burstDelay>("burstDelay")
        .field<&ParticleEmitter::rate>("rate")
        .field<&ParticleEmitter::lifetime>("lifetime")
        .field<&ParticleEmitter::lifetimeRandom>("lifetimeRandom")
        .field<&ParticleEmitter::speed>("speed")
        .field<&ParticleEmitter::speedRandom>("speedRandom")
        .field<&ParticleEmitter::gravity>("gravity")
        .field<&ParticleEmitter::drag>("drag")
        .field<&ParticleEmitter::startSize>("startSize")
        .field<&ParticleEmitter::endSize>("endSize")
        .field<&ParticleEmitter::sizeRandom>("sizeRandom")
        .field<&ParticleEmitter::startColor>("startColor")
        .field<&ParticleEmitter::endColor>("endColor")
        .field<&ParticleEmitter::palette>("palette")
        .field<&ParticleEmitter::spin>("spin")
        .field<&ParticleEmitter::look>("look")
        .field<&ParticleEmitter::additive>("additive")
        .field<&ParticleEmitter::stretch>("stretch")
        .field<&ParticleEmitter::maxParticles>("maxParticles")
        .field<&ParticleEmitter::subEmitter>("subEmitter")
        .field<&ParticleEmitter::subBurst>("subBurst")
        .field<&ParticleEmitter::subInheritColor>("subInheritColor");
    detail::registerPresetType();
    registerComponent<ParticleSystem>("ParticleSystem")
        .field<&ParticleSystem::preset>("preset")
        .field<&ParticleSystem::emitters>("emitters")
        .field<&ParticleSystem::duration>("duration")
        .field<&ParticleSystem::loop>("loop")
        .field<&ParticleSystem::prewarm>("prewarm")
        .field<&ParticleSystem::playOnAwake>("playOnAwake")
        .field<&ParticleSystem::space>("space")
        .field<&ParticleSystem::follow>("follow")
        .field<&ParticleSystem::simulationSpeed>("simulationSpeed")
        .field<&ParticleSystem::seed>("seed")
        .field<&ParticleSystem::stopAction>("stopAction")
        .method<&ParticleSystem::play>("Play")
        .method<&ParticleSystem::stop>("Stop")
        .method<&ParticleSystem::clear>("Clear");
}

} // namespace engine::fx
