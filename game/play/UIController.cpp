/*
 * Runs the gameplay HUD: a countdown in oxygen_Value, a health bar, and the panels for pause
 * (index 0), completion (1) and failure (2). Either the countdown or the bar running out ends in
 * GameFailed, and ref_gameStatus lets only the first outcome through. Panels and timed effects are
 * scheduled by method name through invoke, while button names go to a routine that acts after the
 * press wait. GamePlayCanvasPanel is a smaller panel set with the same indexes and button
 * handling, but without countdown, health or outcome status.
 */
#include "play/UIController.h"

#include "common/ButtonPress.h"
#include "core/Game_Controller.h"
#include "play/Scene_Organiser.h"

#include <engine/camera/components.h>
#include <engine/input/global.h>
#include <engine/scene/scene_manager.h>
#include <engine/store/prefs.h>

#include <cmath>

using engine::prefs;

namespace {

void clickSound() {
    playButtonClick();
}

void stopBackgroundMusic() {
    // Both the sound controller and its background source may be absent; the scene then starts
    // without stopping anything.
    if (Sound_Controller* s = Game_Controller::Instance()->ref_soundController.get())
        if (s->ref_AudioSourceBG) s->ref_AudioSourceBG->stop();
}

const engine::Color kHealthGreen = engine::Color::hex(0x3ccf4e);
const engine::Color kHealthYellow = engine::Color::hex(0xf5d431);
const engine::Color kHealthRed = engine::Color::hex(0xe5412d);

} // namespace

// ---------------------------------------------------------------- UIController

void UIController::onCreate() {
    stopBackgroundMusic();
}

void UIController::onStart() {
    prefs().setInt("resetstate", 0);
    prefs().setInt("effect", 0);
    // Restores the view that onUpdate stored under the same key, so the choice carries over from
    // the previous level; with nothing stored it is view 0.
    if (auto* camera = world().findObjectOfType<engine::camera::CarCamera>())
        camera->view = prefs().getInt(kCameraViewKey, 0);
    Game_Controller::Instance()->ref_UIController = this;
    if (ref_HealthBar) ref_HealthBar->color = kHealthGreen;
    update_Health();
}

void UIController::onUpdate() {
    oxygen_Value -= world().time().deltaTime();
    // At zero or below this runs again every frame; the status check in GameFailed keeps it from
    // scheduling the panel more than once. The text shows whole seconds cut down, so 12.9 reads
    // 12.
    if (oxygen_Value <= 0)
        GameFailed();
    else if (Remaining_Time)
        Remaining_Time->text = std::to_string(int(std::trunc(oxygen_Value)));

    // The camera key picks the next chase view while the level is played (kept for later levels).
    engine::input::InputState& in = engine::input::global();
    bool cameraHeld = in.held(engine::input::Action::Camera);
    // A press counts either from the input's own event or from the change between this frame's
    // held state and the last one's.
    bool cameraPressed = in.pressed(engine::input::Action::Camera) || (cameraHeld && !mCameraHeld);
    // Updated even when the view may not change: a key held down through a pause is then not taken
    // as a new press on resuming.
    mCameraHeld = cameraHeld;
    if (cameraPressed && ref_gameStatus == GameStatus::None && world().time().timeScale() > 0)
        if (auto* camera = world().findObjectOfType<engine::camera::CarCamera>()) {
            camera->nextView();
            prefs().setInt(kCameraViewKey, camera->view);
        }

    if (in.held(engine::input::Action::Back)) {
        clickSound();
        // The panel itself is asked because pausing leaves ref_gameStatus at None.
        bool pauseShowing =
            !ref_gameStatusPanel.empty() && ref_gameStatusPanel[0] && ref_gameStatusPanel[0]->activeSelf();
        // Back does nothing once the level is won or lost, or while another panel holds the game.
        Scene_Organiser* so = Game_Controller::Instance()->ref_Scene_Organiser.get();
        // Without a play controller only this HUD's own status and pause panel decide.
        bool decided = so && (so->levelEnded() || so->panelHoldsGame());
        if (ref_gameStatus == GameStatus::None && !pauseShowing && !decided) openPause();
    }
}

// An index past the list or an empty slot is ignored, so a scene may leave panels out.
void UIController::showPanel(size_t index, bool show) {
    if (index < ref_gameStatusPanel.size() && ref_gameStatusPanel[index])
        ref_gameStatusPanel[index]->setActive(show);
}

void UIController::openPause() {
    // Only the time scale and the panel mark the pause, so Resume has just these two to undo.
    world().time().setTimeScale(0);
    showPanel(0, true);
    // The pause panel shows the balance whichever way it was opened (Back, the pad's B, a
    // button), as the play controller's pause button does.
    if (Scene_Organiser* so = Game_Controller::Instance()->ref_Scene_Organiser.get()) so->refreshCoins();
}

void UIController::GameCompleted() {
    if (ref_gameStatus == GameStatus::Complete) return;
    // The name must keep matching the method below, which opens the completion panel after seven
    // seconds. The status is set at once, so a failure during that wait is ignored.
    invoke("GameComplete", 7.0f);
    invoke("GameCompleteVoiceOver", 2.0f); // this HUD has no such method: nothing happens
    ref_gameStatus = GameStatus::Complete;
}

void UIController::GameFailed() {
    if (ref_gameStatus == GameStatus::Complete) return;
    invoke("GameFail", 0.24f);
    // A loss sets Complete too: here the value means that the outcome is settled, whichever it
    // was. It blocks a later win, the Pause button, the Back key and the camera key.
    ref_gameStatus = GameStatus::Complete;
}

void UIController::GameComplete() {
    showPanel(1, true);
}
void UIController::GameFail() {
    showPanel(2, true);
}
void UIController::ResetTime() {
    world().time().setTimeScale(1);
}

void UIController::ButtonClicked(std::string name) {
    clickSound();
    // The name is moved into the routine, which takes it by value, because the text must outlive
    // this call while the routine waits.
    startRoutine(buttonRoutine(std::move(name)));
}

engine::Routine UIController::buttonRoutine(std::string name) {
    co_await buttonPressWait();
    engine::Time& time = world().time();
    if (name == "Pause") {
        // Checked after the wait, as the level may have been won or lost since the button was
        // pressed.
        if (ref_gameStatus == GameStatus::None) openPause();
    } else if (name == "Resume") {
        time.setTimeScale(1);
        showPanel(0, false);
    } else if (name == "Home") {
        time.setTimeScale(1);
        if (ref_LoadingScreen) ref_LoadingScreen->setActive(true);
    } else if (name == "Restart") {
        time.setTimeScale(1);
        world().scenes().loadScene(world().scenes().activeSceneName());
    } else if (name == "Next") {
        time.setTimeScale(1);
        Game_Controller* gc = Game_Controller::Instance();
        Scene_Organiser* so = gc->ref_Scene_Organiser.get();
        const int next = gc->selected_Level + 1;
        // The play controller's check also sends the player to the level map when the level is not
        // open; without that controller a locked level just ends the routine. Either way
        // selected_Level stays unchanged.
        if (so ? !so->startsOpenLevel(next) : !gc->isLevelOpen(gc->selected_Mission, next)) co_return;
        if (ref_LoadingScreen) ref_LoadingScreen->setActive(true);
        // Raised before the load because the same scene is loaded again and picks its level from
        // this number.
        gc->selected_Level += 1;
        world().scenes().loadScene(world().scenes().activeSceneName());
    } else if (name == "Skip") {
        if (ref_skip) ref_skip->setActive(false);
    }
}

void UIController::set_Ammos_Status(int left, int total) {
    if (ref_ammos_Info) ref_ammos_Info->text = std::to_string(left) + "/" + std::to_string(total);
}

// Damage is in percent of a full bar. From full, a hit of 35 leaves 0.65 and turns the bar yellow;
// another of 30 leaves 0.35 and turns it red. Above 0.7 the colour stays as it was. Without a bar
// only the pain object shows, and damage cannot fail the level.
void UIController::damage_HealthBAR(float damge) {
    if (ref_painObj) ref_painObj->setActive(true);
    if (!ref_HealthBar) return;
    ref_HealthBar->setFillAmount(ref_HealthBar->fillAmount - damge / 100.0f);
    if (ref_damgaeFader) ref_damgaeFader->setActive(true);
    float fill = ref_HealthBar->fillAmount;
    if (fill > 0.4f && fill < 0.7f)
        ref_HealthBar->color = kHealthYellow;
    else if (fill < 0.4f)
        ref_HealthBar->color = kHealthRed;
    // Further hits on an empty bar are harmless, since GameFailed acts once.
    if (fill <= 0) GameFailed();
}

void UIController::reset_HealthBAR() {
    if (!ref_HealthBar) return;
    ref_HealthBar->setFillAmount(1);
    ref_HealthBar->color = kHealthGreen;
}

void UIController::update_Health() {
    // The default of 1 has to agree with the one in consume_Health, or the number shown and the
    // number usable would differ before anything is stored.
    if (ref_availble_HealthTEXT) ref_availble_HealthTEXT->text = std::to_string(prefs().getInt("Madikit", 1));
}

// Spends one kit if there is one: the bar refills at once, and the extra countdown time follows a
// second later. With a stored count of 1 the text then shows 0 and the next call does nothing.
void UIController::consume_Health() {
    int k = prefs().getInt("Madikit", 1);
    if (k < 1) return;
    reset_HealthBAR();
    // Stored before update_Health, which reads the count back from the preferences.
    prefs().setInt("Madikit", k - 1);
    invoke("AddingTimeEffect", 1.0f);
    update_Health();
}

void UIController::AddingTimeEffect() {
    // Leaves ref_gameStatus alone, so seconds that arrive after the countdown has run out do not
    // take back the loss.
    oxygen_Value += 15;
}
void UIController::firePressed() {
    canFire = true;
}
void UIController::fireReleased() {
    canFire = false;
}
void UIController::FireG() {
    lastShotTime = world().time().time();
}

void UIController::weaponChange() {
    if (ref_crossHair) ref_crossHair->setEnabled(true);
    // The button is locked for two seconds, until VisibleChangeModeButton, scheduled below, frees
    // it. An object without a Selectable is left as it is.
    if (ChangeModeButton)
        if (auto* b = ChangeModeButton->getComponent<engine::ui::Selectable>()) b->interactable = false;
    invoke("VisibleChangeModeButton", 2.0f);
}

void UIController::VisibleChangeModeButton() {
    if (ChangeModeButton)
        if (auto* b = ChangeModeButton->getComponent<engine::ui::Selectable>()) b->interactable = true;
}

void UIController::zoom() {
    // Toggles the crosshair from its present state; weaponChange turns it back on whatever the
    // zoom was.
    if (ref_crossHair) ref_crossHair->setEnabled(!ref_crossHair->enabled());
}

// One click raises can_Jump for 0.1 s, while can_Click refuses further clicks for a full second.
// Both are cleared by scheduled calls, so their names must match the methods below.
void UIController::jump() {
    if (!can_Click) return;
    can_Click = false;
    can_Jump = true;
    invoke("jump_back", 0.1f);
    invoke("reset_jumpTime", 1.0f);
}

void UIController::jump_back() {
    can_Jump = false;
}
void UIController::reset_jumpTime() {
    can_Click = true;
}

void UIController::restrat() {
    world().scenes().loadScene(world().scenes().activeSceneIndex());
}

void UIController::set_UIStatus(bool status) {
    for (auto& o : ref_basicUI)
        if (o) o->setActive(status);
}

void UIController::disableObjectsForGameFail_VIDEO() {
    for (auto& o : ref_objs_To_Hide)
        if (o) o->setActive(false);
}

// ---------------------------------------------------------------- GamePlayCanvasPanel

void GamePlayCanvasPanel::onCreate() {
    stopBackgroundMusic();
}
void GamePlayCanvasPanel::onStart() {
    Game_Controller::Instance()->ref_GamePlayCanvas = this;
}
void GamePlayCanvasPanel::GameFailed() {
    invoke("GameFail", 0.24f);
}

void GamePlayCanvasPanel::GameComplete() {
    // The size is tested first because the panel list may be shorter than three entries.
    if (ref_gameStatusPanel.size() > 1 && ref_gameStatusPanel[1]) ref_gameStatusPanel[1]->setActive(true);
}

void GamePlayCanvasPanel::GameFail() {
    if (ref_gameStatusPanel.size() > 2 && ref_gameStatusPanel[2]) ref_gameStatusPanel[2]->setActive(true);
}

void GamePlayCanvasPanel::ResetTime() {
    world().time().setTimeScale(1);
}
void GamePlayCanvasPanel::GameCompleted() {
    invoke("GameCompleteVoiceOver", 2.0f);
}

void GamePlayCanvasPanel::ButtonClicked(std::string name) {
    clickSound();
    startRoutine(buttonRoutine(std::move(name)));
}

engine::Routine GamePlayCanvasPanel::buttonRoutine(std::string name) {
    co_await buttonPressWait();
    if (name == "Pause") {
        world().time().setTimeScale(0);
        // Opens the panel directly, without the coin refresh or the status check that UIController
        // makes.
        if (!ref_gameStatusPanel.empty() && ref_gameStatusPanel[0]) ref_gameStatusPanel[0]->setActive(true);
    } else if (name == "Resume") {
        world().time().setTimeScale(1);
        if (!ref_gameStatusPanel.empty() && ref_gameStatusPanel[0]) ref_gameStatusPanel[0]->setActive(false);
    } else if (name == "Home") {
        if (ref_LoadingScreen) ref_LoadingScreen->setActive(true);
    } else if (name == "Restart") {
        world().scenes().loadScene(world().scenes().activeSceneName());
    }
}
