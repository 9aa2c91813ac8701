// The end of a level: the finish trigger, the completion panel that counts up and pays
// the reward, the failed panel, the revive offer, and panels that only stop time.
#pragma once

#include <engine/audio/components.h>
#include <engine/scene/authored_event.h>
#include <engine/scene/routine.h>
#include <engine/ui/ui.h>

#include <string>

class LevelCompleteTrigger : public engine::Component {
  public:
    engine::AuthoredEvent playWinningParticle;
    void onTriggerEnter(engine::Collider& other) override;

  private:
    engine::Routine finish();
};

class MissionComplete : public engine::Component {
  public:
    engine::Ref<engine::ui::Text> reward;
    engine::Ref<engine::ui::Text> mainCoins;
    int levelReward = 0;
    engine::Ref<engine::GameObject> buttons;
    engine::SoundClip* winSound = nullptr; // the jingle as the panel opens

    void onCreate() override;
    void onEnable() override;
    void onStart() override;

  private:
    engine::Routine payReward();
    bool mPaid = false;
};

class GameCompletePanel : public engine::Component {
  public:
    int reward = 0;
    void onEnable() override;
    void onStart() override;
    void AchievementChecker() {}
    void scoreAcheivements() {}
    void levelAcheivements() {}
};

class MissionFail : public engine::Component {
  public:
    engine::Ref<engine::ui::Text> mainCoins;
    engine::SoundClip* failSound = nullptr; // the jingle as the panel opens
    void onCreate() override;
    void ButtonInput(std::string input);

  private:
    engine::Routine buttonRoutine(std::string input);
};

class RevivePanel : public engine::Component {
  public:
    engine::Ref<engine::ui::Text> coins;
    class SelectorData* data = nullptr;
    int reviveCost = 300;
    engine::Ref<engine::GameObject> notEnoughCoins; // shown when Coins are below the cost

    void onStart() override;
    void onEnable() override;
    void onDisable() override;
    void ReviveByCoins();
    // Asks for a rewarded video: watched to the end while the panel is shown, it revives as
    // the coins do, without paying.
    void ReviveByVideo();
    void CloseRevivalPanel();

  private:
    void revived();
    void videoWatched();
    bool mAwaitingVideo = false;
};

class LevelFailedPanel : public engine::Component {
  public:
    void onEnable() override;
};

// Base of simple panels whose buttons only play the click sound.
class BaseUI : public engine::Component {
  public:
    void ButtonClicked(std::string name);

  private:
    engine::Routine buttonRoutine(std::string name);
};

class GameOverPanel : public BaseUI {};
class PausePanel : public BaseUI {};
