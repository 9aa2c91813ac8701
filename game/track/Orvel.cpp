/*
 * Handles what the car touches on the track: obstacles throw it and blow up, named loop triggers
 * start slow motion with the circle camera, and a parking bay runs a countdown. The flag
 * inStuntLoop ties the loop code together: startStunt raises it and endStunt clears it on
 * whichever exit comes first. For parking, the bay's trigger callbacks find the car's orvel
 * through target(), then call park() while the car stays and resetTimer() when it leaves.
 */
#include "track/Orvel.h"

#include "common/Sound_Controller.h"
#include "core/Game_Controller.h"
#include "core/LevelPlayHost.h"
#include "track/Player_Handler.h"

#include <engine/core/random.h>
#include <engine/os/os.h>
#include <engine/physics/components.h>
#include <engine/ui/ui.h>

#include <array>

using engine::Vec3;

namespace {

// The authored loop poses, used when a trigger carries no StuntLoop of its own.
struct LoopPose {
    const char* name;
    Vec3 pieceAngles, cameraPosition, cameraAngles;
};
constexpr std::array<LoopPose, 4> kLoops{{
    {"rotate_path", {0, 63, 0}, {-325, 19, -570}, {0, -93, 0}},
    {"rotate_path1", {0, 0, 0}, {-626, 17, -596}, {0, -93, 0}},
    {"rotate_path2", {0, 63, 0}, {-322, 18, -574}, {0, -93, 0}},
    {"rotate_path3", {0, -1, 0}, {-344, 18, -599}, {0, 90, 0}},
}};

// endStunt compares the current time scale with this exact value to tell the loop's slow motion
// from a pause, so both places must keep using the constant.
constexpr float kSlowMotion = 0.5f;

} // namespace

// An assigned circlecam wins over the handler registered with the game controller; callers check
// the result for null.
Player_Handler* orvel::handler() const {
    if (circlecam) return circlecam.get();
    return Game_Controller::Instance()->ref_Player_Handler.get();
}

void orvel::onStart() {
    Game_Controller::Instance()->ref_Orvel = this;
    if (!me) me = Game_Controller::Instance()->levelPlayHost();
    if (LevelPlayHost* so = me.get())
        if (engine::GameObject* controls = so->drivingControls()) controls->setActive(false);
}

void orvel::onUpdate() {
    // The level is over: the slow motion and the stunt camera go with it.
    if (inStuntLoop)
        if (LevelPlayHost* so = me.get(); so && so->levelDecided()) endStunt();
}

// Without this, disabling the car in mid-loop would leave the game at half speed with the circle
// camera on.
void orvel::onDisable() {
    endStunt();
}

// Several exits can call this for the same loop; the flag lets only the first one switch the
// camera and the time scale back.
void orvel::endStunt() {
    if (!inStuntLoop) return;
    inStuntLoop = false;
    if (Player_Handler* ph = handler()) ph->circletoMain();
    // A pause or an end panel that holds the game at 0 keeps it there.
    if (world().time().timeScale() == kSlowMotion) world().time().setTimeScale(1);
}

void orvel::onTriggerEnter(engine::Collider& other) {
    engine::GameObject& o = other.gameObject();
    const std::string& n = o.name();
    if (o.compareTag("Obstacle")) {
        obstacleHit(o);
    } else if (n == "rotate_path" || n == "rotate_path1" || n == "rotate_path2" || n == "rotate_path3") {
        startStunt(o);
    } else if (n == "rotate_fast") {
        endStunt();
    } else if (o.getComponent<FallCatch>()) {
        endStunt(); // a fall: the catch volume takes over
    }
}

void orvel::obstacleHit(engine::GameObject& obstacle) {
    engine::os::vibrate();
    engine::Random& rnd = engine::random();
    Vec3 side = rnd.range(0, 2) == 0 ? Vec3{-1, 0, 0} : Vec3{1, 0, 0};
    // Side plus up is about 1.41 long and the random offset at most 1, so the sum cannot be zero
    // and always has a direction to normalize.
    Vec3 direction = (side + Vec3::up() + rnd.insideUnitSphere()).normalized();
    float magnitude = float(rnd.range(15000, 17000));
    if (auto* rb = gameObject().getComponent<engine::Rigidbody>())
        rb->addForce(direction * magnitude, engine::ForceMode::Impulse);
    LevelPlayHost* so = Game_Controller::Instance()->levelPlayHost();
    if (engine::GameObject* effect = so ? so->blastEffect() : nullptr)
        world().instantiate(*effect, obstacle.transform().position(), engine::Quat::identity());
    if (Sound_Controller* s = Game_Controller::Instance()->ref_soundController.get()) s->BarrelBlast();
    // Destroyed last, because the blast effect above is placed at the obstacle's position.
    world().destroy(&obstacle);
}

void orvel::startStunt(engine::GameObject& trigger) {
    const std::string& n = trigger.name();
    const LoopPose* pose = nullptr;
    for (const LoopPose& p : kLoops)
        if (n == p.name) pose = &p;
    if (!pose) return;
    engine::GameObject* piece = nullptr;
    // Must keep the order of kLoops, since the pose's index picks the piece: "rotate_path2" is
    // entry 2 and so takes own[2].
    const engine::Ref<engine::GameObject>* own[] = {&rotate_path, &rotate_path1, &rotate_path2,
                                                    &rotate_path3};
    piece = own[pose - kLoops.data()]->get();
    Vec3 pieceAngles = pose->pieceAngles, cameraPosition = pose->cameraPosition,
         cameraAngles = pose->cameraAngles;
    if (auto* loop = trigger.getComponent<StuntLoop>()) {
        // An empty loopPiece keeps the car's own piece, but the angles and camera pose below
        // replace the table's values in every case.
        if (loop->loopPiece) piece = loop->loopPiece.get();
        pieceAngles = loop->pieceAngles;
        cameraPosition = loop->cameraPosition;
        cameraAngles = loop->cameraAngles;
    }
    world().time().setTimeScale(kSlowMotion);
    inStuntLoop = true;
    if (piece) piece->transform().setLocalEulerAngles(pieceAngles);
    if (stuntcamera) {
        stuntcamera->transform().setPosition(cameraPosition);
        stuntcamera->transform().setLocalEulerAngles(cameraAngles);
    }
    if (Player_Handler* ph = handler()) ph->Maintocircle();
}

void orvel::park() {
    if (a != 0) return;
    timeLeft -= world().time().fixedDeltaTime(); // one physics step
    if (timerBar)
        if (auto* img = timerBar->getComponent<engine::ui::Image>()) img->setFillAmount(timeLeft / 3);
    // stop latches after the first expiry, so gameovercalled runs once even if park() is called
    // again with the time used up.
    if (timeLeft > 0 || stop) return;
    if (auto* rb = gameObject().getComponent<engine::Rigidbody>()) rb->isKinematic = true;
    if (LevelPlayHost* so = me.get()) so->gameovercalled();
    if (auto* box = gameObject().getComponentInChildren<engine::BoxCollider>()) box->setEnabled(false);
    stop = true;
}

void orvel::resetTimer() {
    timeLeft = 4;
    if (timerBar)
        if (auto* img = timerBar->getComponent<engine::ui::Image>()) img->setFillAmount(1);
}

// ---------------------------------------------------------------- parking zone

void parkorvel::onStart() {
    if (loadorvel) otherscript = loadorvel->getComponent<orvel>();
}

void parkorvel::onDisable() {
    if (bar) bar->setActive(false);
}

// Looked up on every call when no car is authored, so a change of the driven car is followed; null
// when there is no car or it carries no orvel.
orvel* parkorvel::target() {
    if (otherscript) return otherscript.get();
    // Without an authored car, the car being driven.
    LevelPlayHost* so = Game_Controller::Instance()->levelPlayHost();
    engine::GameObject* car = so ? so->playerCar() : nullptr;
    return car ? car->getComponent<orvel>() : nullptr;
}

void parkorvel::onTriggerStay(engine::Collider& other) {
    if (!other.gameObject().compareTag("Cube")) return;
    orvel* o = target();
    if (!o) return;
    // Same condition as in park(): the bar stays hidden while the countdown is held by a nonzero
    // a.
    if (bar && !bar->activeSelf() && o->a == 0) bar->setActive(true);
    o->park();
}

void parkorvel::onTriggerExit(engine::Collider& other) {
    if (!other.gameObject().compareTag("Player")) return;
    if (bar) bar->setActive(false);
    if (orvel* o = target()) o->resetTimer();
}
