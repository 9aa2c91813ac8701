// The level stopwatch: counts the game time spent in the gameplay scene and, when the
// completion panel asks, shows it as minutes and seconds with a counting animation.
#pragma once

#include <engine/audio/components.h>
#include <engine/scene/routine.h>
#include <engine/ui/ui.h>

#include <string>

class Timer : public engine::Component {
  public:
    float timer = 0;
    float timer2 = 0;
    float minutes = 0;
    float seconds = 0;
    engine::Ref<engine::ui::Text> second_txt, minutes_txt;   // failure-side result
    engine::Ref<engine::ui::Text> second_txt1, minutes_txt1; // win-side result
    engine::SoundClip* countingSound = nullptr;
    std::string minuteText, secondsText;
    int totalMinutes = 0, totalSecond = 0;
    engine::Ref<engine::AudioSource> ac;
    bool timeStop = false;

    bool TimeStop() const { return timeStop; }
    void setTimeStop(bool v) { timeStop = v; }

    void onStart() override;
    void onUpdate() override;

    void checkedTime();
    engine::Routine ShowTime();
    engine::Routine ShowWinTime();
    void Counting_Sound();
    void Stop_Sound();

  private:
    engine::Routine count(bool winSide);
};
