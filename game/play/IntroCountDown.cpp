/*
 * Steps a level's opening through its intro cameras and counting pieces, then hands over to the
 * car camera, the HUD and the driving controls; a second component freezes the game while a hint
 * is up. Both run as routines that wait between steps, and both ask the play controller for the
 * Scene_Organiser again after a wait instead of keeping the pointer across it. What onCreate
 * hides, the sequence must show again.
 */
#include "play/IntroCountDown.h"

#include "common/Sound_Controller.h"
#include "common/Strings.h"
#include "core/Game_Controller.h"
#include "core/LevelAttempt.h"
#include "play/Scene_Organiser.h"

#include <engine/anim/anim.h>
#include <engine/physics/components.h>
#include <engine/ui/ui.h>

namespace {

Scene_Organiser* organiser() {
    return Game_Controller::Instance()->ref_Scene_Organiser.get();
}

// An index past the end or an empty entry is skipped, so a level with fewer pieces than steps
// still runs through.
void show(std::vector<engine::Ref<engine::GameObject>>& list, size_t i, bool on) {
    if (i < list.size() && list[i]) list[i]->setActive(on);
}

void musicVolume(float v) {
    if (Sound_Controller* s = Game_Controller::Instance()->ref_soundController.get())
        if (s->ref_AudioSourceBG) s->ref_AudioSourceBG->volume = v;
}

void countdownSound(int n) {
    if (Scene_Organiser* so = organiser()) so->PlayCountDownSound(n);
}

// Hides or shows what the objects draw, leaving their behaviours running (the nitro button
// still counts a pickup while hidden).
void drawn(engine::GameObject& o, bool on) {
    for (auto* g : o.getComponents<engine::ui::Graphic>())
        g->setEnabled(on);
    // Showing enables each Graphic in the subtree, also one that was disabled before the hiding,
    // as no earlier state is kept.
    for (size_t i = 0; i < o.childCount(); ++i)
        drawn(*o.child(i), on);
}

void showAll(std::vector<engine::Ref<engine::GameObject>>& list, bool on) {
    for (auto& o : list)
        if (o) drawn(*o, on);
}

} // namespace

void IntroCountDown::onCreate() {
    if (Scene_Organiser* so = organiser())
        if (so->kivCam) so->kivCam->setActive(false);
    showAll(hudObjects, false);
    showAll(controlObjects, false);
    startRoutine(sequence());
}

// With these waits the steps begin at 0, 1.2, 2.4 and 3.6 s, the controls come at 4.8 s and the
// music rises at 5.0 s.
engine::Routine IntroCountDown::sequence() {
    IntroMaterial& m = re_IntroMaterial;
    // Step 0
    musicVolume(0.1f);
    show(m.cameras, 0, true);
    show(m.bigCounting, 0, true);
    show(m.smallCounting, 0, true);
    countdownSound(0);
    co_await engine::seconds(1.2f);
    // Steps 1 and 2
    for (size_t step = 1; step <= 2; ++step) {
        // Each pass puts out the step before it, so entry 2 is still lit after the loop and step 3
        // has to switch it off.
        show(m.cameras, step - 1, false);
        show(m.cameras, step, true);
        show(m.bigCounting, step - 1, false);
        show(m.bigCounting, step, true);
        show(m.smallCounting, step - 1, false);
        show(m.smallCounting, step, true);
        countdownSound(int(step));
        co_await engine::seconds(1.2f);
    }
    // Step 3: the car camera comes back and the barrier opens.
    show(m.cameras, 2, false);
    if (Scene_Organiser* so = organiser())
        if (so->kivCam) so->kivCam->setActive(true);
    show(m.bigCounting, 2, false);
    show(m.bigCounting, 3, true);
    show(m.smallCounting, 2, false);
    show(m.smallCounting, 3, true);
    countdownSound(3);
    PlayBarrierAnimation();
    showAll(hudObjects, true);
    co_await engine::seconds(1.2f);
    // Step 4: the driving controls.
    show(m.bigCounting, 3, false);
    show(m.smallCounting, 3, false);
    if (Scene_Organiser* so = organiser())
        if (so->kivCanvas) so->kivCanvas->setActive(true);
    showAll(controlObjects, true);
    co_await engine::seconds(0.2f);
    // Step 5
    musicVolume(0.3f);
}

void IntroCountDown::PlayBarrierAnimation() {
    engine::GameObject* barrier = world().findWithTag("RoadBarrier");
    // A level without a barrier carries on with the countdown.
    if (!barrier) return;
    if (auto* animator = barrier->getComponent<engine::anim::Animator>()) animator->setTrigger("moveBarrier");
}

void TrutorialTrigger::onTriggerEnter(engine::Collider& other) {
    if (!other.compareTag("Player")) return;
    // Shown once per attempt: after the extra-chance reload or a restart the car passes it
    // without the game freezing again.
    const std::string id = gameObject().name();
    // The mark goes by object name, so triggers sharing a name count as one hint within an
    // attempt.
    if (!mShowing && attempt::hintSeen(id)) {
        world().destroy(&gameObject());
        return;
    }
    attempt::markHintSeen(id);
    mShowing = true;
    startRoutine(showHint());
}

engine::Routine TrutorialTrigger::showHint() {
    Scene_Organiser* so = organiser();
    engine::Ref<engine::GameObject> img = so ? so->tutorialImg : engine::Ref<engine::GameObject>();
    if (img) {
        // With no key set, the image keeps the text it already has.
        if (!hint.empty())
            if (engine::GameObject* label = img->findChild("Hint"))
                if (auto* t = label->getComponent<engine::ui::Text>()) t->text = strings::get(hint);
        img->setActive(true);
    }
    world().time().setTimeScale(0);
    // Counted in real time: at time scale 0 a wait in game time would never end.
    co_await engine::realSeconds(tutorialTime);
    // A panel opened meanwhile (pause) keeps the game stopped; it restores the time itself.
    if (!(so = organiser()) || !so->panelHoldsGame()) world().time().setTimeScale(1);
    if (img) img->setActive(false);
    world().destroy(&gameObject());
}
