// Frame time of a level-sized scene: 1,000 draw items (track pieces, props, cars with their
// wheels, rings, clouds, people), 300 particles and 50 UI widgets at 1280x720, through the GL
// back-end. Two mixes of the 1,000: "level" (8 cars, 16 clouds, 24 people and animals, the
// rest track and props) and "crowded" (24 cars, 80 clouds, 48 people and animals). Run it where the game
// runs, e.g. under Xvfb's software renderer on two cores:
//
//   LP_NUM_THREADS=2 taskset -c 0,1 xvfb-run -a -s "-screen 0 1280x720x24" bench/bench_render_frame
//
// (SDL_VIDEODRIVER=offscreen measures the renderer without the X server's copy.) The fps
// counter is frames per second of wall-clock time, presentation included; vsync is off.
#include <engine/platform/sdl/platform.h>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace engine;
using namespace engine::render;

namespace {

// Draw items hold plain pointers to meshes and materials, so this object owns both and must
// outlive every frame filled from it. Each is allocated separately, which keeps the pointers valid
// as the vectors grow.
struct LevelScene {
    std::vector<std::shared_ptr<Mesh>> meshes;
    std::vector<std::shared_ptr<Material>> materials;
    std::vector<DrawItem> items;
    std::vector<ParticleBatch> particles;
    std::shared_ptr<Texture> ring;

    std::shared_ptr<Mesh> mesh(MeshData d) {
        meshes.push_back(Mesh::create(std::move(d)));
        return meshes.back();
    }
    // The returned pointer is borrowed; the materials list keeps the object alive for as long as
    // the scene.
    Material* material(Color c, std::shared_ptr<Texture> tex = nullptr, bool transparent = false) {
        auto m = std::make_shared<Material>();
        m->color = c;
        m->texture = std::move(tex);
        m->transparent = transparent;
        materials.push_back(m);
        return m.get();
    }

    // Must leave room for the 430 fixed items: 8 * cars + clouds + people may be at most 570, or
    // the total passes 1,000. {8, 16, 24} takes 104 and leaves 466 props; {24, 80, 48} takes 320
    // and leaves 250.
    struct Mix {
        int cars, clouds, people;
    };

    explicit LevelScene(Mix mix) {
        auto asphalt = Texture::create(makeAsphaltImage(256, 3, Color::hex(0x3c4047), Color::white()));
        auto stripes = Texture::create(makeStripesImage(128, 4, Color::hex(0xffc61a), Color::hex(0x23262b)));
        auto checker = Texture::create(makeCheckerImage(64, 2, Color::white(), Color::hex(0xff7043)));
        ring = Texture::create(makeRingImage(256, 0.2f));
        Material* white = material(Color::white());
        Material* road = material(Color::white(), asphalt);
        Material* hazard = material(Color::white(), stripes);
        Material* rings = material(Color::white(), checker);
        Material* cloud = material(Color::white());
        Material* shadow = material(Color(0, 0, 0, 0.4f), nullptr, true);

        auto segment = mesh(makeBox({14, 1.6f, 20}, Color::hex(0x2f8fe8)));
        auto top = mesh(makePlane({12.4f, 20}));
        auto kerb = mesh(makeBox({0.8f, 0.22f, 20}, Color::hex(0xe53935)));
        auto barrel = mesh(makeCylinder(0.45f, 0.45f, 1.1f, 10, Color::hex(0xd32f2f)));
        auto cone = mesh(makeCylinder(0.32f, 0.04f, 0.8f, 10, Color::hex(0xff6d00)));
        auto ramp = mesh(makeWedge({10, 3.5f, 16}));
        auto torus = mesh(makeTorus(5, 0.5f, 28, 8));
        auto person = mesh(makePerson());
        auto cow = mesh(makeCow());
        auto plane = mesh(makePlane({1, 1}));
        auto crate = mesh(makeBox({1.2f, 1.2f, 1.2f}, Color::hex(0xa1887f)));
        std::vector<std::shared_ptr<Mesh>> clouds;
        for (uint32_t i = 0; i < 8; ++i)
            clouds.push_back(mesh(makeCloudPuff(i + 1, 40)));
        // The model is kept beside its meshes because the wheel positions are read from it when
        // the cars are placed.
        struct CarMeshes {
            std::shared_ptr<Mesh> paint, trim, glass, wheel;
            CarModel model;
        };
        // One set of meshes per style, shared by all cars of that style; only the paint material
        // is made per car.
        std::vector<CarMeshes> cars;
        for (int i = 0; i < kCarStyleCount; ++i) {
            CarModel m = makeCarModel(CarStyle(i));
            cars.push_back({mesh(m.paint), mesh(m.trim), mesh(m.glass), mesh(m.wheel), m});
        }

        // Stores raw pointers only. The shared_ptr locals of this constructor end with it, and the
        // items stay valid because mesh() put a second reference into meshes.
        auto add = [&](const std::shared_ptr<Mesh>& m, Material* mat, Mat4 model) {
            items.push_back({m.get(), mat, model});
        };
        // 100 track segments of 20 m (base, asphalt and two kerbs each): 400 items.
        for (int i = 0; i < 100; ++i) {
            // Segments run from z = -40 to 1940, and the sine swings the road up to 30 m to either
            // side.
            float z = float(i) * 20 - 40;
            float x = 30 * std::sin(float(i) * 0.05f);
            add(segment, white, Mat4::translation({x, -0.85f, z}));
            add(top, road, Mat4::translation({x, 0.01f, z}));
            // At 6.6 m from the middle, a kerb 0.8 m wide covers 6.2 to 7.0: from the asphalt's
            // edge (half of 12.4) to the base's edge (half of 14).
            add(kerb, white, Mat4::translation({x - 6.6f, 0.11f, z}));
            add(kerb, white, Mat4::translation({x + 6.6f, 0.11f, z}));
        }
        // 10 ramps, 20 rings, and props for whatever the mix leaves of the 1,000.
        for (int i = 0; i < 10; ++i)
            add(ramp, hazard, Mat4::translation({0, 1.75f, 60.0f + float(i) * 180}));
        for (int i = 0; i < 20; ++i)
            add(torus, rings, Mat4::translation({0, 8.5f, 100.0f + float(i) * 90}));
        // Taken from the items added so far, so more ramps or rings mean fewer props and the total
        // stays the same. The 8 is the number of items per car in the loop below and has to change
        // with it.
        int props = 1000 - int(items.size()) - mix.cars * 8 - mix.clouds - mix.people;
        for (int i = 0; i < props; ++i) {
            // Spreads the props over 2,000 m whatever their number: 250 of them stand 8 m apart.
            float z = float(i) * 2000.0f / float(std::max(props, 1));
            const auto& m = i % 3 == 0 ? barrel : i % 3 == 1 ? cone : crate;
            add(m, white, Mat4::translation({30 * std::sin(z / 20 * 0.05f) + float(i % 5) - 2, 0.5f, z}));
        }
        // Cars: body, trim, glass, four wheels and a blob shadow.
        for (int i = 0; i < mix.cars; ++i) {
            const CarMeshes& c = cars[size_t(i % kCarStyleCount)];
            // Rows of three, 4.3 m apart sideways and 9 m between rows: car 4 gets x = 0 and z =
            // 9.
            Mat4 pose = Mat4::translation({float(i % 3) * 4.3f - 4.3f, 0, float(i / 3) * 9.0f});
            // A material of its own for each car, since the colour changes with i; trim, glass and
            // wheels share the white one.
            add(c.paint, material(Color::hex(0xe53935 + uint32_t(i) * 0x0a1020)), pose);
            add(c.trim, white, pose);
            add(c.glass, white, pose);
            for (const CarWheel& w : c.model.wheels)
                add(c.wheel, white, pose * w.localTransform(float(i) * 30, 0));
            // The unit plane is stretched to 2.5 by 5 m under the car and uses the single
            // transparent material of the scene.
            add(plane, shadow, pose * Mat4::scaling({2.5f, 1, 5}));
        }
        // Clouds alternate between the sides, 60 to 240 m out and 30 to 110 m below the origin.
        // Cloud 9 of 16 gets x = 120, y = -110, z = 1125. With no clouds the loop does not run, so
        // the division by their number is never reached.
        for (int i = 0; i < mix.clouds; ++i)
            add(clouds[size_t(i % 8)], cloud,
                Mat4::translation({float(i % 2 ? 1 : -1) * (60.0f + float(i % 7) * 30),
                                   -30.0f - float(i % 5) * 20, float(i) * 2000.0f / float(mix.clouds)}));
        // Every fourth figure is a cow, so 24 give 6 cows and 18 persons. Cows have even numbers
        // and therefore all stand on the left, at x = -5.
        for (int i = 0; i < mix.people; ++i)
            add(i % 4 ? person : cow, white,
                Mat4::translation({float(i % 2 ? 5 : -5), 0, 20.0f + float(i) * 12}));

        ParticleBatch confetti{ParticleShape::Square, false, {}};
        ParticleBatch sparks{ParticleShape::SoftDisc, true, {}};
        // Each pass adds one particle to both batches, which makes 300 in all.
        for (int i = 0; i < 150; ++i) {
            confetti.particles.push_back({{float(i % 15) - 7, 6 + float(i % 7), 40 + float(i % 11)},
                                          0.3f,
                                          Color::hex(0xffeb3b),
                                          float(i) * 20,
                                          {}});
            sparks.particles.push_back(
                {{float(i % 9) - 4, 1 + float(i % 5) * 0.3f, 30}, 0.25f, Color(0.4f, 0.8f, 1, 0.8f), 0, {}});
        }
        particles = {confetti, sparks};
    }

    // 50 widgets: panels with shadows, a gauge, bars, buttons and 20 texts.
    void ui(Frame& f, TextShaper& text) {
        for (int i = 0; i < 10; ++i) {
            UiItem shadow;
            // Two rows of five: i = 7 gives column 2 and row 1, so x = 520 and y = 620.
            shadow.rect = {20.0f + float(i % 5) * 250, 20.0f + float(i / 5) * 600, 230, 80};
            shadow.color = Color(0, 0, 0, 0.25f);
            shadow.cornerRadius = 30;
            shadow.softness = 12;
            f.ui.push_back(shadow);
            // Copied from the shadow so that both share rectangle and corner radius; only the
            // colour and the softness differ.
            UiItem panel = shadow;
            panel.color = Color(0.07f, 0.12f, 0.26f, 0.8f);
            panel.softness = 0;
            f.ui.push_back(panel);
        }
        for (int i = 0; i < 10; ++i) {
            UiItem bar;
            bar.rect = {300, 150.0f + float(i) * 40, 400, 16};
            bar.color = Color::hex(0x4dd0e1);
            // Even bars use the radial fill with the ring texture, odd ones the horizontal fill
            // without a texture, so both paths get five items. Fill amounts run from 0 to 0.9.
            bar.fill = i % 2 ? FillMethod::Horizontal : FillMethod::Radial360;
            bar.fillAmount = 0.1f * float(i);
            bar.texture = i % 2 ? nullptr : ring.get();
            bar.cornerRadius = 8;
            f.ui.push_back(bar);
        }
        TextStyle style;
        style.pixelSize = 26;
        style.weight = FontWeight::Bold;
        const char* words[] = {"12,450", "LEVEL 7", "0:42", "PLAY", "NITRO"};
        // rasterize is called 20 times per frame for only five different words, and its cost is
        // part of each measured frame.
        for (int i = 0; i < 20; ++i)
            f.ui.push_back(makeTextItem(text.rasterize(words[i % 5], style),
                                        {20.0f + float(i % 5) * 250, 100.0f + float(i / 5) * 120, 230, 60},
                                        TextAlign::Center, VerticalAlign::Middle, Color::white()));
    }

    // Rebuilds the whole description each frame, copying all items and particles, so the callers'
    // timings include that work. The time also sways the camera by up to 2 m, so successive views
    // differ.
    void fill(Frame& f, TextShaper& text, float t) {
        f.clear();
        f.environment.time = t;
        f.cameras.push_back(Camera::lookAt({std::sin(t) * 2, 7.2f, -15}, {0, 2.2f, 32}, 58));
        // The scene reaches to about z = 2000 and the camera stands at -15, so 2500 keeps the far
        // end inside the view.
        f.cameras[0].farZ = 2500;
        f.items = items;
        f.particles = particles;
        ui(f, text);
    }
};

// User plus system time, summed over all threads of the process. With several busy threads it can
// grow faster than the wall clock.
double processCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// One window for all benchmarks, created on first use. A failed creation is remembered as null, so
// every caller has to check the result.
platform::Window* benchWindow() {
    static std::unique_ptr<platform::Window> w = [] {
        platform::WindowOptions o;
        o.vsync = false;
        o.title = "Aerolane render benchmark";
        return platform::Window::create(o);
    }();
    return w.get();
}

// Both scenes are built on the first call, whichever is asked for. Callers fetch the scene before
// their timed loop, so building it is not measured.
LevelScene& levelScene(bool crowded) {
    static LevelScene level({8, 16, 24});
    static LevelScene busy({24, 80, 48});
    return crowded ? busy : level;
}

void BM_LevelFrame(benchmark::State& state) {
    platform::Window* window = benchWindow();
    if (!window) {
        state.SkipWithError("no window (run under xvfb-run or with SDL_VIDEODRIVER=offscreen)");
        return;
    }
    LevelScene& scene = levelScene(state.range(0) != 0);
    Frame frame;
    input::InputState in;
    float t = 0;
    // Read after window and scene exist, so only the loop's work is charged to the frames.
    double cpuStart = processCpuSeconds();
    for (auto _ : state) {
        window->pumpEvents(in);
        // Animation time moves by 1/60 s per frame regardless of the real frame rate, so runs of
        // equal length show the same views.
        scene.fill(frame, window->textShaper(), t += 1.0f / 60);
        window->renderer().render(frame);
        window->present();
    }
    double cpu = processCpuSeconds() - cpuStart;
    const RenderStats& s = window->renderer().stats();
    // CPU time of every thread of the process (the renderer's workers included) per frame:
    // the work a frame costs, whatever else the machine is doing.
    state.counters["cpu_ms"] = cpu * 1000.0 / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["items"] = s.items;
    state.counters["drawn"] = s.itemsDrawn;
    state.counters["calls"] = s.drawCalls;
    state.counters["tris"] = s.triangles;
    state.counters["widgets"] = s.uiItems;
    state.SetLabel(window->videoDriver() + " " + std::to_string(window->width()) + "x" +
                   std::to_string(window->height()));
}
// UseRealTime makes the rate counter divide by wall-clock time. Without it, fps would be based on
// CPU time and leave out waiting.
BENCHMARK(BM_LevelFrame)
    ->ArgName("crowded")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

// The reference scene of the platform notes: 1,000 lit cubes, each with its own material,
// over a plain background (one draw call each without batching).
void BM_ThousandCubes(benchmark::State& state) {
    platform::Window* window = benchWindow();
    if (!window) {
        state.SkipWithError("no window (run under xvfb-run or with SDL_VIDEODRIVER=offscreen)");
        return;
    }
    auto cube = Mesh::create(makeBox({1, 1, 1}));
    // Sized once and never grown, because the draw items point straight at its elements.
    std::vector<Material> materials(1000);
    Frame frame;
    Camera cam = Camera::lookAt({0, 0, -30}, {0, 0, 0}, 60);
    cam.clear = ClearMode::Color;
    cam.clearColor = Color::hex(0x87b5e8);
    frame.cameras.push_back(cam);
    // A grid of 40 columns and 25 rows around the origin: cube 85 gets x = -15 and y = -10. The
    // colours repeat every ten cubes, but each cube still has a separate material object.
    for (int i = 0; i < 1000; ++i) {
        materials[size_t(i)].color = Color(float(i % 10) / 10, 0.5f, 0.8f);
        frame.items.push_back({cube.get(), &materials[size_t(i)],
                               Mat4::trs({float(i % 40) - 20, float(i / 40) - 12, 0},
                                         Quat::euler(float(i), float(i) * 2, 0), Vec3::one() * 0.7f)});
    }
    input::InputState in;
    // The frame is filled once and submitted unchanged, so unlike BM_LevelFrame this leaves out
    // the cost of building it.
    for (auto _ : state) {
        window->pumpEvents(in);
        window->renderer().render(frame);
        window->present();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["calls"] = window->renderer().stats().drawCalls;
}
BENCHMARK(BM_ThousandCubes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The CPU side alone: building the frame description and handing it to a renderer that draws
// nothing.
void BM_LevelFrameDescription(benchmark::State& state) {
    // The 8-car mix, from the same cached scene that BM_LevelFrame uses. No window is requested
    // here.
    LevelScene& scene = levelScene(false);
    NullTextShaper text;
    NullRenderer renderer;
    Frame frame;
    float t = 0;
    for (auto _ : state) {
        scene.fill(frame, text, t += 1.0f / 60);
        renderer.render(frame);
        benchmark::DoNotOptimize(renderer.stats().triangles);
    }
}
BENCHMARK(BM_LevelFrameDescription)->Unit(benchmark::kMicrosecond);

// One iteration builds every style, so the reported time is for the whole set and not for a single
// car.
void BM_CarModels(benchmark::State& state) {
    for (auto _ : state)
        for (int i = 0; i < kCarStyleCount; ++i)
            benchmark::DoNotOptimize(makeCarModel(CarStyle(i)).paint.positions.data());
}
BENCHMARK(BM_CarModels)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
