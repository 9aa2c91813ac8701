// Registers the component and record types of game/play/.
#include "play/register_play.h"

#include "core/SelectorData.h"

#include "common/Language.h"
#include "play/CutsceneFlyover.h"
#include "play/DrivingLooks.h"
#include "play/DrivingSounds.h"
#include "play/EndOfLevel.h"
#include "play/Ghosts.h"
#include "play/IntroCountDown.h"
#include "play/LevelRecords.h"
#include "play/Level_Organiser.h"
#include "play/Material_Change.h"
#include "play/ResetButton.h"
#include "play/RunRecording.h"
#include "play/SceneHelpers.h"
#include "play/Scene_Organiser.h"
#include "play/Timer.h"
#include "play/UIController.h"
#include "play/VehicleReset.h"

#include <engine/audio/components.h>
#include <engine/physics/components.h>
#include <engine/scene/registration.h>
#include <engine/vehicle/components.h>

using engine::registerComponent;
using engine::reflect::record;

namespace {

// The level set-up: the records of each level and the organisers that switch one on.
void registerLevelSetUp() {
    // Each field is given twice, as a member pointer and as a string. The compiler checks the
    // pointer only, so renaming a member forces an edit here but leaves the string, and thus the
    // registered name, as it was.
    record<Passenger_Info>("Passenger_Info")
        .field<&Passenger_Info::ref_passenger_Starting_POS>("ref_passenger_Starting_POS")
        .field<&Passenger_Info::ref_passenger_Dest_POS>("ref_passenger_Dest_POS")
        .field<&Passenger_Info::ref_passenger_Bonus>("ref_passenger_Bonus")
        .field<&Passenger_Info::ref_Passenger_Cash>("ref_Passenger_Cash");
    // Registered ahead of Level_Meta, whose ref_level_Info holds these values. The order of
    // ref_player_Starting_POS matters: a revive uses the stored checkpoint number as the index, so
    // entry 0 is the fallback and entry 2 belongs to the checkpoint whose positionNum is 2.
    record<Level_Info>("Level_Info")
        .field<&Level_Info::level_No>("level_No")
        .field<&Level_Info::ref_player_Starting_POS>("ref_player_Starting_POS")
        .field<&Level_Info::posSaverObject>("posSaverObject")
        .field<&Level_Info::ref_basic_Time>("ref_basic_Time")
        .field<&Level_Info::ref_Total_Passengers>("ref_Total_Passengers");
    // Has fields only. A type that gains a method to be reached by its registered name needs a
    // method entry here too.
    registerComponent<Material_Change>("Material_Change")
        .field<&Material_Change::carMat>("carMat")
        .field<&Material_Change::index>("index")
        .field<&Material_Change::data>("data");
    registerComponent<Mission_Organiser>("Mission_Organiser")
        .field<&Mission_Organiser::ref_Organiser>("ref_Organiser");
    // A revive reads the start positions through this component: Scene_Organiser's
    // ref_selected_level_Meta leads here, and ref_level_Info leads on to the list.
    registerComponent<Level_Meta>("Level_Meta")
        .field<&Level_Meta::Drive_Time>("Drive_Time")
        .field<&Level_Meta::skybox>("skybox")
        .field<&Level_Meta::RoadCamera>("RoadCamera")
        .field<&Level_Meta::allMaterials>("allMaterials")
        .field<&Level_Meta::levelReward>("levelReward")
        .field<&Level_Meta::ref_level_Info>("ref_level_Info")
        .field<&Level_Meta::canStartTimer>("canStartTimer")
        .field<&Level_Meta::starThresholds>("starThresholds")
        .method<&Level_Meta::enableTimer>("enableTimer")
        .method<&Level_Meta::counter_me>("counter_me");
    // A method is passed by its address, which must name a single function. Adding an overload of
    // WaitAssign or SkipCuttScene would make the entry ambiguous and stop the build.
    registerComponent<Level_Organiser>("Level_Organiser")
        .field<&Level_Organiser::data>("data")
        .field<&Level_Organiser::cutScene_Canvas>("cutScene_Canvas")
        .field<&Level_Organiser::firstCam>("firstCam")
        .field<&Level_Organiser::ref_level_Metas>("ref_level_Metas")
        .field<&Level_Organiser::current_level>("current_level")
        .method<&Level_Organiser::SkipCuttScene>("SkipCuttScene")
        .method<&Level_Organiser::WaitAssign>("WaitAssign");
    // Exposes one entry point and no data, so there is nothing to set on it through this
    // registration.
    registerComponent<AccessAnimationEventFunction>("AccessAnimationEventFunction")
        .method<&AccessAnimationEventFunction::StartPlaying>("StartPlaying");
}

// The play controller.
void registerPlayController() {
    // Mixes references to panels and texts with the running state of the level, such as
    // is_game_failed, which awaitRevive reads to tell a closed panel from a paid revive. The list
    // is not the whole class: levelEnded and failLevel are called straight from C++ by the catch
    // volume and need no entry to work.
    registerComponent<Scene_Organiser>("Scene_Organiser")
        .field<&Scene_Organiser::data>("data")
        .field<&Scene_Organiser::ref_mission_organiser>("ref_mission_organiser")
        .field<&Scene_Organiser::ref_selected_level_Meta>("ref_selected_level_Meta")
        .field<&Scene_Organiser::ref_selected_player>("ref_selected_player")
        .field<&Scene_Organiser::selectedVehicle>("selectedVehicle")
        .field<&Scene_Organiser::activePlayer>("activePlayer")
        .field<&Scene_Organiser::total_Passengers>("total_Passengers")
        .field<&Scene_Organiser::selected_Car>("selected_Car")
        .field<&Scene_Organiser::ref_Cash_text>("ref_Cash_text")
        .field<&Scene_Organiser::pausePanelCoins>("pausePanelCoins")
        .field<&Scene_Organiser::countDownClip>("countDownClip")
        .field<&Scene_Organiser::ac>("ac")
        .field<&Scene_Organiser::raceBtn>("raceBtn")
        .field<&Scene_Organiser::extrachanceScreen>("extrachanceScreen")
        .field<&Scene_Organiser::Game_Paused>("Game_Paused")
        .field<&Scene_Organiser::Game_Completed>("Game_Completed")
        .field<&Scene_Organiser::Game_Failed>("Game_Failed")
        .field<&Scene_Organiser::failReasonText>("failReasonText")
        .field<&Scene_Organiser::kivCam>("kivCam")
        .field<&Scene_Organiser::kivCanvas>("kivCanvas")
        .field<&Scene_Organiser::kivButtonControls>("kivButtonControls")
        .field<&Scene_Organiser::firstCam>("firstCam")
        .field<&Scene_Organiser::tutorialImg>("tutorialImg")
        .field<&Scene_Organiser::NOS_Info>("NOS_Info")
        .field<&Scene_Organiser::nosCounter>("nosCounter")
        .field<&Scene_Organiser::propHitInfo>("propHitInfo")
        .field<&Scene_Organiser::barell_effect>("barell_effect")
        .field<&Scene_Organiser::is_game_Paused>("is_game_Paused")
        .field<&Scene_Organiser::is_game_completed>("is_game_completed")
        .field<&Scene_Organiser::is_game_failed>("is_game_failed")
        .field<&Scene_Organiser::IsJumping>("IsJumping")
        .field<&Scene_Organiser::finishReached>("finishReached")
        .field<&Scene_Organiser::revivePanel>("revivePanel")
        .field<&Scene_Organiser::plimLogOnLvlWinClose>("plimLogOnLvlWinClose")
        .method<&Scene_Organiser::Game_Dialouge>("Game_Dialouge")
        .method<&Scene_Organiser::MainMenuLvlCompleteBtn>("MainMenuLvlCompleteBtn")
        .method<&Scene_Organiser::nextforgamecomplete>("nextforgamecomplete")
        .method<&Scene_Organiser::gameovercalled>("gameovercalled")
        .method<&Scene_Organiser::JumpAction>("JumpAction")
        .method<&Scene_Organiser::add_Cash>("add_Cash")
        .method<&Scene_Organiser::AddReward1>("AddReward1")
        .method<&Scene_Organiser::add_time>("add_time")
        .method<&Scene_Organiser::PlayCountDownSound>("PlayCountDownSound")
        .method<&Scene_Organiser::ActivePosSaver>("ActivePosSaver")
        .method<&Scene_Organiser::DeActiveDialouge>("DeActiveDialouge");
}

// What the car shows and sounds like while it drives.
void registerDrivingLooksAndSounds() {
    // The three entries here are values alone, with no methods, so this shadow can be adjusted but
    // not called through its registration.
    registerComponent<CarShadow>("CarShadow")
        .field<&CarShadow::reach>("reach")
        .field<&CarShadow::fadeHeight>("fadeHeight")
        .field<&CarShadow::opacity>("opacity");
    registerComponent<BoostEffects>("BoostEffects")
        .field<&BoostEffects::flame>("flame")
        .field<&BoostEffects::camera>("camera")
        .field<&BoostEffects::extraFieldOfView>("extraFieldOfView");
    // topKmh is a separate member from topSpeedKmh in DrivingSounds below. Nothing here ties the
    // two, so changing one leaves the other as it was.
    registerComponent<Speedometer>("Speedometer")
        .field<&Speedometer::value>("value")
        .field<&Speedometer::gauge>("gauge")
        .field<&Speedometer::topKmh>("topKmh");
    // The clips and the numbers that go with them are listed side by side; a new sound that needs
    // its own limit takes two entries, one for each.
    registerComponent<DrivingSounds>("DrivingSounds")
        .field<&DrivingSounds::engineHigh>("engineHigh")
        .field<&DrivingSounds::nitro>("nitro")
        .field<&DrivingSounds::effects>("effects")
        .field<&DrivingSounds::screechClip>("screechClip")
        .field<&DrivingSounds::crashClip>("crashClip")
        .field<&DrivingSounds::topSpeedKmh>("topSpeedKmh")
        .field<&DrivingSounds::engineVolume>("engineVolume")
        .field<&DrivingSounds::skidSlip>("skidSlip")
        .field<&DrivingSounds::crashImpact>("crashImpact");
}

// The level timer and the HUD.
void registerHud() {
    // Several names differ by one digit, such as timer and timer2 or second_txt and second_txt1. A
    // pointer paired with its neighbour's string would still compile, so check both halves of an
    // entry when editing.
    registerComponent<Timer>("Timer")
        .field<&Timer::timer>("timer")
        .field<&Timer::timer2>("timer2")
        .field<&Timer::minutes>("minutes")
        .field<&Timer::seconds>("seconds")
        .field<&Timer::second_txt>("second_txt")
        .field<&Timer::minutes_txt>("minutes_txt")
        .field<&Timer::second_txt1>("second_txt1")
        .field<&Timer::minutes_txt1>("minutes_txt1")
        .field<&Timer::countingSound>("countingSound")
        .field<&Timer::minuteText>("minuteText")
        .field<&Timer::secondsText>("secondsText")
        .field<&Timer::totalMinutes>("totalMinutes")
        .field<&Timer::totalSecond>("totalSecond")
        .field<&Timer::timeStop>("timeStop")
        .method<&Timer::checkedTime>("checkedTime")
        .method<&Timer::Counting_Sound>("Counting_Sound")
        .method<&Timer::Stop_Sound>("Stop_Sound");

    // The pairs are written out by hand and must match GameStatus in UIController.h. An enumerator
    // added there, say with value 3, stays unknown here until it gets its own pair. The enum comes
    // before UIController because ref_gameStatus has this type.
    engine::reflect::enumeration<GameStatus>("GameStatus", {{"None", 0}, {"Running", 1}, {"Complete", 2}});
    // The list leaves out some public members: set_Ammos_Status, lastShotTime and kCameraViewKey
    // can be reached from C++ but have no registered name. The private ones, such as buttonRoutine
    // and mCameraHeld, could not be listed, as their addresses cannot be taken from outside the
    // class. Most methods listed take no argument; ButtonClicked takes a string, damage_HealthBAR
    // a float and set_UIStatus a bool, so a caller by name has to supply a matching value.
    registerComponent<UIController>("UIController")
        .field<&UIController::ChangeModeButton>("ChangeModeButton")
        .field<&UIController::oxygen_Value>("oxygen_Value")
        .field<&UIController::Remaining_Time>("Remaining_Time")
        .field<&UIController::ref_crossHair>("ref_crossHair")
        .field<&UIController::ref_skip>("ref_skip")
        .field<&UIController::ref_LoadingScreen>("ref_LoadingScreen")
        .field<&UIController::ref_gameStatusPanel>("ref_gameStatusPanel")
        .field<&UIController::ref_objs_To_Hide>("ref_objs_To_Hide")
        .field<&UIController::can_Jump>("can_Jump")
        .field<&UIController::ref_painObj>("ref_painObj")
        .field<&UIController::ref_ammos_Info>("ref_ammos_Info")
        .field<&UIController::ref_HealthBar>("ref_HealthBar")
        .field<&UIController::ref_availble_HealthTEXT>("ref_availble_HealthTEXT")
        .field<&UIController::canFire>("canFire")
        .field<&UIController::ref_basicUI>("ref_basicUI")
        .field<&UIController::ref_damgaeFader>("ref_damgaeFader")
        .field<&UIController::can_Click>("can_Click")
        .field<&UIController::ref_gameStatus>("ref_gameStatus")
        .method<&UIController::GameCompleted>("GameCompleted")
        .method<&UIController::GameFailed>("GameFailed")
        .method<&UIController::GameComplete>("GameComplete")
        .method<&UIController::GameFail>("GameFail")
        .method<&UIController::ResetTime>("ResetTime")
        .method<&UIController::ButtonClicked>("ButtonClicked")
        .method<&UIController::damage_HealthBAR>("damage_HealthBAR")
        .method<&UIController::reset_HealthBAR>("reset_HealthBAR")
        .method<&UIController::update_Health>("update_Health")
        .method<&UIController::consume_Health>("consume_Health")
        .method<&UIController::AddingTimeEffect>("AddingTimeEffect")
        .method<&UIController::firePressed>("firePressed")
        .method<&UIController::fireReleased>("fireReleased")
        .method<&UIController::weaponChange>("weaponChange")
        .method<&UIController::VisibleChangeModeButton>("VisibleChangeModeButton")
        .method<&UIController::zoom>("zoom")
        .method<&UIController::jump>("jump")
        .method<&UIController::jump_back>("jump_back")
        .method<&UIController::reset_jumpTime>("reset_jumpTime")
        .method<&UIController::FireG>("FireG")
        .method<&UIController::restrat>("restrat")
        .method<&UIController::set_UIStatus>("set_UIStatus")
        .method<&UIController::disableObjectsForGameFail_VIDEO>("disableObjectsForGameFail_VIDEO");
    // Repeats two fields and six methods of UIController under the same names, yet neither class
    // derives from the other. The two lists are independent, so a rename in one has to be made in
    // the other by hand if they are to stay alike.
    registerComponent<GamePlayCanvasPanel>("GamePlayCanvasPanel")
        .field<&GamePlayCanvasPanel::ref_LoadingScreen>("ref_LoadingScreen")
        .field<&GamePlayCanvasPanel::ref_gameStatusPanel>("ref_gameStatusPanel")
        .method<&GamePlayCanvasPanel::GameCompleted>("GameCompleted")
        .method<&GamePlayCanvasPanel::GameFailed>("GameFailed")
        .method<&GamePlayCanvasPanel::GameComplete>("GameComplete")
        .method<&GamePlayCanvasPanel::GameFail>("GameFail")
        .method<&GamePlayCanvasPanel::ResetTime>("ResetTime")
        .method<&GamePlayCanvasPanel::ButtonClicked>("ButtonClicked")
        .method<&GamePlayCanvasPanel::GameCompleteVoiceOver>("GameCompleteVoiceOver");
}

// The finish and the end-of-level panels.
void registerEndOfLevel() {
    registerComponent<LevelCompleteTrigger>("LevelCompleteTrigger")
        .field<&LevelCompleteTrigger::playWinningParticle>("playWinningParticle");
    // Field names may repeat between types: reward also appears in GameCompletePanel and mainCoins
    // in MissionFail. The type names are what must differ, and they do throughout these functions.
    registerComponent<MissionComplete>("MissionComplete")
        .field<&MissionComplete::winSound>("winSound")
        .field<&MissionComplete::reward>("reward")
        .field<&MissionComplete::mainCoins>("mainCoins")
        .field<&MissionComplete::levelReward>("levelReward")
        .field<&MissionComplete::buttons>("buttons");
    registerComponent<GameCompletePanel>("GameCompletePanel").field<&GameCompletePanel::reward>("reward");
    // ButtonInput is the sole method listed, so the panel's buttons share it if they are wired by
    // registered name.
    registerComponent<MissionFail>("MissionFail")
        .field<&MissionFail::failSound>("failSound")
        .field<&MissionFail::mainCoins>("mainCoins")
        .method<&MissionFail::ButtonInput>("ButtonInput");
    // The catch volume reads data and reviveCost before it shows this panel: without data the
    // offer is skipped, and a cost of 300 is met by exactly 300 coins. Afterwards awaitRevive
    // watches whether the panel's object is active, so the car stays held until the panel is
    // switched off or gone.
    registerComponent<RevivePanel>("RevivePanel")
        .field<&RevivePanel::coins>("coins")
        .field<&RevivePanel::data>("data")
        .field<&RevivePanel::reviveCost>("reviveCost")
        .field<&RevivePanel::notEnoughCoins>("notEnoughCoins")
        .method<&RevivePanel::ReviveByCoins>("ReviveByCoins")
        .method<&RevivePanel::ReviveByVideo>("ReviveByVideo")
        .method<&RevivePanel::CloseRevivalPanel>("CloseRevivalPanel");
    // Registered by name alone, with no fields or methods, which is enough for the type itself to
    // be known.
    registerComponent<LevelFailedPanel>("LevelFailedPanel");
    // Holds what is displayed, not the limits behind it: starThresholds is a field of Level_Meta.
    registerComponent<Level_Records>("Level_Records")
        .field<&Level_Records::starImages>("starImages")
        .field<&Level_Records::litStar>("litStar")
        .field<&Level_Records::dimStar>("dimStar")
        .field<&Level_Records::newBest>("newBest")
        .field<&Level_Records::bestText>("bestText");
    // PositionSaver reports a passed checkpoint through the static checkpointPassed, which is
    // called directly and so is not listed. The entries mix display settings, such as opacity and
    // the two colours, with values of the race itself, such as racing and lastGap.
    registerComponent<GhostRace>("GhostRace")
        .field<&GhostRace::labelBox>("labelBox")
        .field<&GhostRace::label>("label")
        .field<&GhostRace::gapBox>("gapBox")
        .field<&GhostRace::gapText>("gapText")
        .field<&GhostRace::gapSeconds>("gapSeconds")
        .field<&GhostRace::opacity>("opacity")
        .field<&GhostRace::aheadColor>("aheadColor")
        .field<&GhostRace::behindColor>("behindColor")
        .field<&GhostRace::racing>("racing")
        .field<&GhostRace::racingPilot>("racingPilot")
        .field<&GhostRace::ghostSeconds>("ghostSeconds")
        .field<&GhostRace::gapsShown>("gapsShown")
        .field<&GhostRace::lastGap>("lastGap");
    registerComponent<SaveReplayButton>("SaveReplayButton")
        .field<&SaveReplayButton::button>("button")
        .field<&SaveReplayButton::label>("label")
        .field<&SaveReplayButton::savedTo>("savedTo")
        .method<&SaveReplayButton::SaveReplay>("SaveReplay");
    // Has to be in place before the two panels below, which name it as their base.
    registerComponent<BaseUI>("BaseUI").method<&BaseUI::ButtonClicked>("ButtonClicked");
    // Lists nothing of its own; ButtonClicked comes from BaseUI through the base entry. A method
    // added to BaseUI's registration therefore needs no copy here or in PausePanel.
    registerComponent<GameOverPanel>("GameOverPanel").base<BaseUI>();
    registerComponent<PausePanel>("PausePanel").base<BaseUI>();
}

// The intro countdown, the tutorial hints, the safety nets and the intro cameras.
void registerIntroAndResets() {
    // A record rather than a component: it is plain data, registered just ahead of IntroCountDown,
    // which lists a re_IntroMaterial field.
    record<IntroMaterial>("IntroMaterial")
        .field<&IntroMaterial::bigCounting>("bigCounting")
        .field<&IntroMaterial::smallCounting>("smallCounting")
        .field<&IntroMaterial::cameras>("cameras")
        .field<&IntroMaterial::IntroMeta>("IntroMeta");
    // Strings follow the members' spelling exactly, as with re_IntroMaterial here or
    // TrutorialTrigger below. Tidying a string changes the registered name, and whatever refers to
    // the old spelling would no longer match.
    registerComponent<IntroCountDown>("IntroCountDown")
        .field<&IntroCountDown::re_IntroMaterial>("re_IntroMaterial")
        .field<&IntroCountDown::hudObjects>("hudObjects")
        .field<&IntroCountDown::controlObjects>("controlObjects")
        .method<&IntroCountDown::PlayBarrierAnimation>("PlayBarrierAnimation");
    registerComponent<TrutorialTrigger>("TrutorialTrigger")
        .field<&TrutorialTrigger::tutorialTime>("tutorialTime")
        .field<&TrutorialTrigger::hint>("hint");

    // positionNum doubles as an index into the level's ref_player_Starting_POS, so the two have to
    // be kept in step. timer is the running clock and timeSinceLastHit its limit: from 0 with a
    // limit of 1, the checkpoint ignores the car for the first second, while a timer set to 1
    // would let it count at once.
    registerComponent<PositionSaver>("PositionSaver")
        .field<&PositionSaver::data>("data")
        .field<&PositionSaver::positionNum>("positionNum")
        .field<&PositionSaver::posSaver_Message>("posSaver_Message")
        .field<&PositionSaver::timer>("timer")
        .field<&PositionSaver::timeSinceLastHit>("timeSinceLastHit")
        .method<&PositionSaver::Save_Current_SpawnPoint>("Save_Current_SpawnPoint");
    // onTriggerEnter overwrites player with the object that fell before using it, so a value set
    // beforehand has no effect on the catch.
    registerComponent<wheelcollidercheck>("wheelcollidercheck").field<&wheelcollidercheck::player>("player");
    // Five timers are told apart by their number alone, so a new one needs care that its pointer
    // and string carry the same digit.
    registerComponent<Reset_Button>("Reset_Button")
        .field<&Reset_Button::tapSound>("tapSound")
        .field<&Reset_Button::player>("player")
        .field<&Reset_Button::timer>("timer")
        .field<&Reset_Button::timer2>("timer2")
        .field<&Reset_Button::timer3>("timer3")
        .field<&Reset_Button::timer4>("timer4")
        .field<&Reset_Button::timer5>("timer5")
        .field<&Reset_Button::btnTime>("btnTime")
        .field<&Reset_Button::hideBtn>("hideBtn")
        .method<&Reset_Button::reset_Car>("reset_Car");

    registerComponent<CutsceneFlyover>("CutsceneFlyover")
        .field<&CutsceneFlyover::points>("points")
        .field<&CutsceneFlyover::duration>("duration");
    // This seconds is a plain member, unrelated to the engine::seconds that routines wait on. The
    // using lines above bring in just registerComponent and record, so the names do not meet.
    registerComponent<AutoHide>("AutoHide").field<&AutoHide::seconds>("seconds");
    registerComponent<IntroCameraShot>("IntroCameraShot").field<&IntroCameraShot::offset>("offset");
}

} // namespace

// The one function here visible to other files; the helpers sit in an unnamed namespace. A new
// helper does nothing until it is called from this list. No flag records that it has run, so a
// second call would register each type again.
void register_play_types() {
    // Level_Info, GameStatus and BaseUI are each registered in the same helper as the types that
    // build on them, ahead of those types. That order inside a helper is the one to keep when
    // moving entries.
    registerLevelSetUp();
    registerPlayController();
    registerDrivingLooksAndSounds();
    registerHud();
    registerEndOfLevel();
    registerIntroAndResets();
}
