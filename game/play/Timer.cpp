/*
 * Adds up the level's play time frame by frame and plays the result back as a rising clock.
 * checkedTime takes the reading and starts one of two routines, which share count and differ only
 * in the pair of texts they fill. Minutes and seconds pass through members into that routine, so a
 * reading must be taken before either routine runs.
 */
#include "play/Timer.h"

#include "core/Game_Controller.h"
#include "play/Scene_Organiser.h"

#include <cmath>

void Timer::onStart() {
    Game_Controller::Instance()->ref_Timer = this;
    ac = gameObject().getComponent<engine::AudioSource>();
}

void Timer::onUpdate() {
    // timeStop holds the total where it is; clearing it carries on from there, not from zero.
    if (!timeStop) timer += world().time().deltaTime();
}

namespace {
std::string twoDigits(int v) {
    return (v < 10 ? "0" : "") + std::to_string(v);
}
} // namespace

ClockReading clockReading(float seconds) {
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    // Rounding once in whole tenths lets the carry reach the minutes: 125.96 s gives 1260 tenths,
    // so 2 minutes, 6 seconds and 0 tenths, never 60 seconds.
    const long tenths = std::lround(double(seconds) * 10);
    return {int(tenths / 600), int((tenths / 10) % 60), int(tenths % 10)};
}

void Timer::checkedTime() {
    timer2 = timer;
    // Minutes, seconds and the tenth of one reading, so the result shows the same time as
    // the best time beside it.
    const ClockReading r = clockReading(timer2);
    minutes = float(r.minutes);
    seconds = float(r.seconds);
    totalTenths = r.tenths;
    minuteText = twoDigits(r.minutes);
    secondsText = twoDigits(r.seconds);
    totalSecond = std::stoi(secondsText);
    totalMinutes = std::stoi(minuteText);
    Scene_Organiser* so = Game_Controller::Instance()->ref_Scene_Organiser.get();
    // Only a level already marked as failed uses the failure-side texts; without a play controller
    // the win side is used.
    if (so && so->is_game_failed)
        mCount = startRoutine(ShowTime());
    else
        mCount = startRoutine(ShowWinTime());
}

bool Timer::counting() const {
    // The id stays 0 until the first checkedTime, which reads as not counting.
    return mCount && world().scheduler().isRunning(mCount);
}

engine::Routine Timer::ShowTime() {
    return count(false);
}
engine::Routine Timer::ShowWinTime() {
    return count(true);
}

engine::Routine Timer::count(bool winSide) {
    engine::Ref<engine::ui::Text> minutesOut = winSide ? minutes_txt1 : minutes_txt;
    engine::Ref<engine::ui::Text> secondsOut = winSide ? second_txt1 : second_txt;
    Counting_Sound();
    int j = 0;
    // The bound is inclusive, so zero minutes still takes one step and writes "0:".
    while (j <= totalMinutes) {
        co_await engine::seconds(0.05f);
        // Laid out as one clock with the seconds beside it: "0:" then "38" reads "0:38".
        if (minutesOut) minutesOut->text = std::to_string(j) + ":";
        ++j;
    }
    j = 0;
    while (j <= totalSecond) {
        co_await engine::seconds(0.05f);
        // 49 seconds take 50 steps of 0.05 s, about 2.5 s in all.
        if (secondsOut) secondsOut->text = j <= 9 ? "0" + std::to_string(j) : std::to_string(j);
        ++j;
    }
    // The count ends on the result to the tenth: "0:" and "49.8".
    if (secondsOut) secondsOut->text = twoDigits(totalSecond) + "." + std::to_string(totalTenths);
    Stop_Sound();
}

void Timer::Counting_Sound() {
    if (!ac) return;
    ac->clip = countingSound;
    ac->play();
    ac->loop = true;
}

void Timer::Stop_Sound() {
    if (!ac) return;
    ac->loop = false;
    ac->stop();
}
