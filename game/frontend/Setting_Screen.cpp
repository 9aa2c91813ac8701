/*
 * Keeps a settings dialog and the preference store in step. A button press travels from
 * ButtonClicked through press(), which waits, changes one setting and calls ChangeSprite to redraw
 * the switches; the slider handlers write their value and update the number beside it. Switch
 * states are read back from their source instead of being held here: the two remembered members
 * just let onUpdate notice a language or fullscreen change made elsewhere. onEnable reloads
 * sliders, labels and switches when the dialog opens.
 */
#include "frontend/Setting_Screen.h"

#include "common/ButtonPress.h"
#include "common/Sound_Controller.h"
#include "common/Strings.h"
#include "play/Ghosts.h"

#include <engine/controls/controls.h>
#include <engine/os/os.h>
#include <engine/store/prefs.h>
#include <engine/vehicle/components.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

using engine::prefs;
using engine::vehicle::InputMode;

namespace {

// A missing button, or one without an Image, is skipped, so a scene may leave a switch out.
void showState(const engine::Ref<engine::GameObject>& button, bool on, const std::string& onSprite,
               const std::string& offSprite) {
    if (!button) return;
    if (auto* image = button->getComponent<engine::ui::Image>()) image->sprite = on ? onSprite : offSprite;
}

// The stored value is inverted: 0, which is also the default, means on, so sound counts as on
// until it is switched off. musicOn() reads its own key the same way.
bool soundOn() {
    return prefs().getInt("SoundValue", 0) == 0;
}
bool musicOn() {
    return prefs().getInt("MusicValue", 0) == 0;
}

const char* modeKey(InputMode mode) {
    switch (mode) {
    case InputMode::TouchButtons:
        return "settings.input.buttons";
    case InputMode::SteeringWheel:
        return "settings.input.wheel";
    case InputMode::Tilt:
        return "settings.input.tilt";
    }
    return "settings.input.buttons";
}

// Buttons, then the on-screen wheel, then tilt (the left stick on a desktop).
InputMode nextMode(InputMode mode) {
    switch (mode) {
    case InputMode::TouchButtons:
        return InputMode::SteeringWheel;
    case InputMode::SteeringWheel:
        return InputMode::Tilt;
    case InputMode::Tilt:
        return InputMode::TouchButtons;
    }
    return InputMode::TouchButtons;
}

// Until the player sets it: 70 % as the floor of dynamic resolution (room to hold the frame
// rate on a weak machine), full size when the resolution is fixed.
int renderScale() {
    int fallback = prefs().getInt("DynamicResolution", 1) == 1 ? 70 : 100;
    // The clamp covers a stored number out of range: 30 is used as 50 and 120 as 100.
    return std::clamp(prefs().getInt(Setting_Screen::kRenderScaleKey, fallback), 50, 100);
}

} // namespace

// A quarter of the slider value is the share of the full range, so 1 gives "25%" and 3 gives
// "75%".
std::string Setting_Screen::percentText(float sliderValue) {
    return fmt::format("{:.0f}%", double(sliderValue) * 0.25 * 100.0);
}

void Setting_Screen::onStart() {
    ChangeSprite();
}

void Setting_Screen::onEnable() {
    if (sensitivity_Slider) sensitivity_Slider->setValue(engine::controls::settings().tiltSensitivity);
    showPercent();
    if (renderScale_Slider) renderScale_Slider->setValue(float(renderScale()));
    if (renderScaleVal) renderScaleVal->text = fmt::format("{}%", renderScale());
    if (musicVolume_Slider) musicVolume_Slider->setValue(float(volume::stored(volume::kMusicKey)));
    if (soundVolume_Slider) soundVolume_Slider->setValue(float(volume::stored(volume::kSoundKey)));
    showVolumes();
    ChangeSprite();
}

void Setting_Screen::showVolumes() {
    if (musicVolumeVal) musicVolumeVal->text = fmt::format("{}%", volume::stored(volume::kMusicKey));
    if (soundVolumeVal) soundVolumeVal->text = fmt::format("{}%", volume::stored(volume::kSoundKey));
}

void Setting_Screen::MusicVolumeChanged() {
    if (!musicVolume_Slider) return;
    // Rounded rather than cut, so 49.6 is passed on as 50; showVolumes() then reads the store
    // again, so the label shows what was kept.
    volume::store(volume::kMusicKey, int(std::lround(musicVolume_Slider->value)));
    showVolumes();
}

void Setting_Screen::SoundVolumeChanged() {
    if (!soundVolume_Slider) return;
    volume::store(volume::kSoundKey, int(std::lround(soundVolume_Slider->value)));
    showVolumes();
}

void Setting_Screen::onUpdate() {
    // F11 switches fullscreen while the dialog is open: its switch follows.
    const bool fullscreen = prefs().getInt(kFullscreenKey, 0) == 1;
    if (strings::version() != mLanguageVersion || fullscreen != mShownFullscreen) ChangeSprite();
}

void Setting_Screen::showPercent() {
    if (sliderVal && sensitivity_Slider) sliderVal->text = percentText(sensitivity_Slider->value);
}

void Setting_Screen::GyroSensitivity() {
    if (!sensitivity_Slider) return;
    engine::controls::setTiltSensitivity(sensitivity_Slider->value);
    showPercent();
}

void Setting_Screen::RenderScaleChanged() {
    if (!renderScale_Slider) return;
    int percent = std::clamp(int(std::lround(renderScale_Slider->value)), 50, 100);
    prefs().setInt(kRenderScaleKey, percent);
    if (renderScaleVal) renderScaleVal->text = fmt::format("{}%", percent);
}

void Setting_Screen::ChangeSprite() {
    showState(Music_btn, musicOn(), OnSprite, OffSprite);
    showState(Sound_btn, soundOn(), OnSprite, OffSprite);
    mShownFullscreen = prefs().getInt(kFullscreenKey, 0) == 1;
    showState(Fullscreen_btn, mShownFullscreen, OnSprite, OffSprite);
    showState(Vsync_btn, prefs().getInt(kVsyncKey, 1) == 1, OnSprite, OffSprite);
    showState(DynamicResolution_btn, prefs().getInt(kDynamicResolutionKey, 1) == 1, OnSprite, OffSprite);
    showState(Ghost_btn, ghosts::enabled(), OnSprite, OffSprite);
    if (inputMode_Text) inputMode_Text->text = strings::get(modeKey(engine::controls::settings().inputMode));
    // With this and mShownFullscreen recorded, onUpdate stays quiet until one of them changes
    // again.
    mLanguageVersion = strings::version();
}

void Setting_Screen::ButtonClicked(std::string name) {
    playButtonClick();
    startRoutine(press(std::move(name)));
}

// Takes the name by value: the coroutine outlives the ButtonClicked call, and a reference could
// dangle after the wait.
engine::Routine Setting_Screen::press(std::string name) {
    co_await buttonPressWait();
    Constants* c = Constants::_instance.get();
    if (name == "OK") {
        // No redraw is needed on the way out, since onEnable refreshes the dialog when it opens
        // again.
        gameObject().setActive(false);
        co_return;
    }
    if (name == "Sound") {
        // Passes the opposite of the present state in the inverted form: with sound on (0 stored)
        // it passes 1, the value soundOn() reads as off. Without a Constants instance the key is
        // written directly.
        if (c)
            c->_Set_Sound_Status(soundOn() ? 1 : 0);
        else
            prefs().setInt("SoundValue", soundOn() ? 1 : 0);
    } else if (name == "Music") {
        if (c)
            c->_Set_Music_Status(musicOn() ? 1 : 0);
        else
            prefs().setInt("MusicValue", musicOn() ? 1 : 0);
    } else if (name == "Fullscreen") {
        bool on = prefs().getInt(kFullscreenKey, 0) != 1;
        // Stored as well as applied, because ChangeSprite below and onUpdate take the switch's
        // state from the key, not from the window.
        prefs().setInt(kFullscreenKey, on ? 1 : 0);
        engine::os::setFullscreen(on);
    } else if (name == "Vsync") {
        // The window follows within a second (it reads the key with the other picture settings).
        prefs().setInt(kVsyncKey, prefs().getInt(kVsyncKey, 1) == 1 ? 0 : 1);
    } else if (name == "DynamicResolution") {
        prefs().setInt(kDynamicResolutionKey, prefs().getInt(kDynamicResolutionKey, 1) == 1 ? 0 : 1);
    } else if (name == "Ghost") {
        ghosts::setEnabled(!ghosts::enabled());
    } else if (name == "InputMode") {
        engine::controls::setInputMode(nextMode(engine::controls::settings().inputMode));
    } else {
        // An unknown name changes nothing, so there is nothing to redraw.
        co_return;
    }
    ChangeSprite();
}
