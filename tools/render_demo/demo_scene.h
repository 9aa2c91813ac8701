// The sample sky scene: an elevated track with a ramp, rings and props, the six cars, a
// floating island with animals, clouds, particles and a few UI widgets.
#pragma once

#include <engine/render/render.h>

#include <memory>
#include <vector>

namespace demo {

struct DemoInput {
    float orbit = 0;     // camera swing, -1..1
    float advance = 0;   // camera travel along the track, metres
    bool paused = false; // the button's state (toggled by taps)
    int view = 0;        // 0 chase camera, 1 high above the track, 2 close to the cars
};

class DemoScene {
  public:
    DemoScene();
    // Fills `frame` for time `t` (seconds) in a target of width x height pixels.
    void fill(engine::render::Frame& frame, float t, const DemoInput& in, engine::render::TextShaper& text,
              int width, int height);
    // The play button's rectangle in the last filled frame (for taps).
    engine::render::Rect buttonRect() const { return mButton; }

  private:
    using MeshPtr = std::shared_ptr<engine::render::Mesh>;
    using MatPtr = std::shared_ptr<engine::render::Material>;
    struct Static {
        MeshPtr mesh;
        MatPtr material;
        engine::Mat4 model;
    };
    struct Car {
        MeshPtr paint, trim, glass, wheel;
        MatPtr paintMaterial;
        engine::render::CarModel model;
        engine::Mat4 pose;
    };
    void buildTrack();
    void buildProps();
    void buildCars();
    void buildIsland();
    void buildClouds();
    void fillUi(engine::render::Frame& frame, float t, const DemoInput& in, engine::render::TextShaper& text,
                int width, int height);

    std::vector<Static> mStatics;
    std::vector<Car> mCars;
    MatPtr mWhite, mGlass, mArrowSign, mRingMats[2], mCloud, mNitro, mParking, mShadow;
    MeshPtr mRing, mNitroMesh, mShadowMesh;
    std::shared_ptr<engine::render::Texture> mRingTexture, mArrowTexture, mRingTextureUi;
    engine::render::Rect mButton;
};

} // namespace demo
