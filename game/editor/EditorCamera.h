// The level editor's camera: flies freely (W/A/S/D along the view, Q/E down and up, J/L turn,
// I/K tilt; Shift for speed) or looks straight down on the track (W/A/S/D pan, Q/E zoom).
// T switches between them. Dragging the mouse over the view (not over a panel) turns the free
// camera and pans the one from above. Its place is kept in the editor session across test
// drives.
#pragma once

#include <engine/scene/world.h>

class EditorCamera : public engine::Component {
  public:
    float moveSpeed = 40; // m/s (four times with Shift)
    float turnSpeed = 70; // degrees/s

    void onUpdate() override;
    // Looks at `target` from `distance` metres behind along `heading` (degrees) and above.
    void frame(engine::Vec3 target, float heading, float distance);
    // Over the middle of the area from `lo` to `hi`, high enough to see it whole.
    void frameFromAbove(engine::Vec3 lo, engine::Vec3 hi);
    void apply();

  private:
    void drag();
    int mDragging = -1; // the pointer dragging the view, or -1
    engine::Vec2 mLast;
};
