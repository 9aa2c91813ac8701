// The level stopwatch: counts the game time spent in the gameplay scene and, when the
// completion panel asks, shows it as minutes and seconds with a counting animation.
#pragma once

#include <engine/audio/components.h>
#include <engine/scene/routine.h>
#include <engine/ui/ui.h>

#include <string>

// A stopwatch time as every panel shows it, rounded to the tenth: 67.44 s reads 1:07.4 and
// 59.96 s reads 1:00.0. Negative or not finite reads 0.
struct ClockReading {
    int minutes = 0;
    int seconds = 0; // 0..59
    int tenths = 0;  // 0..9
};
ClockReading clockReading(float seconds);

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
    // A counting animation is still running (the completion panel waits for it before its
    // buttons show, as they stop the game's time).
    bool counting() const;

  private:
    engine::Routine count(bool winSide);
    int totalTenths = 0; // the tenth of a second the result ends with
    engine::RoutineId mCount = 0;
};
