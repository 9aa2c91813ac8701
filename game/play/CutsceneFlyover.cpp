#include "play/CutsceneFlyover.h"

#include <algorithm>

using engine::Vec3;

void CutsceneFlyover::onEnable() {
    mTime = 0;
    mDone = false;
    if (!points.empty()) transform().setPosition(points.front());
}

void CutsceneFlyover::onUpdate() {
    if (mDone || points.size() < 2) return;
    mTime += world().time().deltaTime();
    float t = std::clamp(mTime / std::max(0.1f, duration), 0.0f, 1.0f);
    float f = t * float(points.size() - 1);
    size_t i = std::min(points.size() - 2, size_t(f));
    float u = f - float(i);
    Vec3 p = engine::lerp(points[i], points[i + 1], u);
    transform().setPosition(p);
    // It looks two points ahead, down at the deck: past the last point the track goes on the
    // way the last stretch went, so the flight ends looking along the road, not into it.
    const float ahead = f + 2;
    const size_t last = points.size() - 1;
    Vec3 look;
    if (ahead < float(last)) {
        const size_t k = size_t(ahead);
        look = engine::lerp(points[k], points[k + 1], ahead - float(k));
    } else {
        look = points[last] + (points[last] - points[last - 1]) * (ahead - float(last));
    }
    transform().lookAt(look - Vec3{0, 6, 0});
    if (t >= 1) {
        mDone = true;
        gameObject().sendMessage("StartPlaying", {}, false);
    }
}
