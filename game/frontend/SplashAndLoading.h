// The components that carry the player between scenes: the splash that plays its sting
// and moves on to the main menu, the loading screen that loads a scene in the background
// behind a bar and an "N %" text, and the animated "starting" indicator of the first
// scenes (so a waiting screen never looks frozen).
#pragma once

#include <engine/audio/components.h>
#include <engine/scene/component.h>
#include <engine/scene/object.h>
#include <engine/scene/scene_manager.h>
#include <engine/ui/ui.h>

#include <memory>
#include <string>

class Splash_settings : public engine::Component {
  public:
    engine::SoundClip* ref_audio = nullptr;
    engine::Ref<engine::AudioSource> ref_source;
    engine::Ref<engine::ui::Image> ref_inmg; // the splash picture (shown by the scene)

    void onStart() override;
    // Runs on the frame after the start: loads "Main_Menu", the sting still playing.
    void loadMainMenu();
};

// Shown when a level is started from the menu: after startSceneDelay seconds it loads
// next_Scene in the background; the bar and the text follow the load until it replaces
// the scene. The object is shown by the menu; the count starts when it is.
class loadingScene : public engine::Component {
  public:
    float startSceneDelay = 2.0f;
    std::string next_Scene;
    engine::Ref<engine::GameObject> ref_Image; // carries the fillable bar image
    engine::Ref<engine::ui::Text> ref_loadingBarText;
    std::shared_ptr<engine::AsyncLoad> ref_Loading_Sync;
    bool canLoad = false;

    void onStart() override;
    void onUpdate() override;
    void startnextScene();

    // "45 %" for 0.45: the progress as a whole percentage (halves to the even neighbour).
    static std::string percentText(float progress);

  private:
    float mShown = 0;
};

// Keeps a waiting screen alive: sweeps the radial fill of its object's ring image round and
// back, and cycles the dots of an optional label ("Starting", "Starting." ...), in real time.
class LoadingIndicator : public engine::Component {
  public:
    float sweepsPerSecond = 0.8f;
    engine::Ref<engine::ui::Text> label;
    std::string key = "splash.starting"; // the label's text in the strings table

    void onUpdate() override;

  private:
    double mElapsed = 0;
};
