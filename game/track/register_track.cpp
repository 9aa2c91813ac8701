// Registers the component and record types of game/track/.
#include "track/register_track.h"

#include "core/LevelPlayHost.h"
#include "core/SelectorData.h"

#include "track/Damage.h"
#include "track/EnableDisableScript.h"
#include "track/Environment.h"
#include "track/Hazards.h"
#include "track/JumpControl.h"
#include "track/LevelBuilder.h"
#include "track/Nitro.h"
#include "track/Orvel.h"
#include "track/Passengers.h"
#include "track/Player_Handler.h"
#include "track/Props.h"

#include <engine/audio/components.h>
#include <engine/controls/controls.h>
#include <engine/physics/components.h>
#include <engine/scene/registration.h>
#include <engine/vehicle/components.h>

using engine::registerComponent;

namespace {
// The function lies in an unnamed namespace, so it can be called from this source file alone;
// register_track_types() below is what runs it. The using declaration is local to this function,
// which is why the enumeration calls further down spell out engine::reflect in full.
void registerEnvironmentTypes() {
    using engine::reflect::record;
    // Each field or method is given twice: as a pointer to member, which the compiler checks, and
    // as a string, which it does not. Renaming a member breaks the build here until the pointer is
    // updated, but nothing forces the string to follow. Changing the string changes the name that
    // scene data has to use, so keep it when only the C++ side is renamed. A pointer to an
    // overloaded method would be ambiguous in this form without a cast.
    registerComponent<Change_environment>("Change_environment")
        .field<&Change_environment::ref_rain>("ref_rain")
        .field<&Change_environment::ref_audio>("ref_audio")
        .field<&Change_environment::sun>("sun")
        .field<&Change_environment::rainMissions>("rainMissions")
        .field<&Change_environment::randomRain>("randomRain")
        .field<&Change_environment::rainLevels>("rainLevels")
        .field<&Change_environment::rainSky>("rainSky")
        .method<&Change_environment::activateRain>("activateRain");
    // A plain record rather than a component: it goes through record<> and lists fields without
    // methods. It stands ahead of Bulding_Materials and DayAndNightHandler, whose field names
    // refer to the records, so the small pieces are registered before what is built from them.
    // Keep the spelling of the string in step with existing data, not with the dictionary.
    record<Bulding_Textures>("Bulding_Textures")
        .field<&Bulding_Textures::day_Texture>("day_Texture")
        .field<&Bulding_Textures::night_Texture>("night_Texture")
        .field<&Bulding_Textures::tint>("tint")
        .field<&Bulding_Textures::day_Color>("day_Color")
        .field<&Bulding_Textures::night_Color>("night_Color")
        .field<&Bulding_Textures::day_Emission>("day_Emission")
        .field<&Bulding_Textures::night_Emission>("night_Emission");
    record<Bulding_Materials>("Bulding_Materials")
        .field<&Bulding_Materials::ref_material>("ref_material")
        .field<&Bulding_Materials::ref_bulding_textures>("ref_bulding_textures");
    // Of the three types this handler's group adds for day and night, this is the one registered
    // as a component, and apply is its one method reachable by name. The two records above are
    // values, with no method of their own listed.
    registerComponent<DayAndNightHandler>("DayAndNightHandler")
        .field<&DayAndNightHandler::ref_bulding_materials>("ref_bulding_materials")
        .field<&DayAndNightHandler::nightMissions>("nightMissions")
        .field<&DayAndNightHandler::nightLevels>("nightLevels")
        .field<&DayAndNightHandler::nightSky>("nightSky")
        .field<&DayAndNightHandler::ref_sun>("ref_sun")
        .field<&DayAndNightHandler::nightSunColor>("nightSunColor")
        .field<&DayAndNightHandler::nightSunIntensity>("nightSunIntensity")
        .field<&DayAndNightHandler::nightOnly>("nightOnly")
        .method<&DayAndNightHandler::apply>("apply");
}
} // namespace

namespace {

// Forwarding a panel being shown and hidden.
void registerToggles() {
    // Both entries are fields and no method is listed, so what happens on showing or hiding is set
    // up through the values of whenIEnable and whenIDisable, not by calling this component by
    // name.
    registerComponent<EnableDisableScript>("EnableDisableScript")
        .field<&EnableDisableScript::whenIEnable>("whenIEnable")
        .field<&EnableDisableScript::whenIDisable>("whenIDisable");
}

// Ramps and their scripted flights.
void registerJumps() {
    // The strings copy the members' mixed capitals exactly: Speed and Autostart, but speedCurve
    // and onComplete. They are compared as text, so "speed" and "Speed" are two different names.
    // FollowParabola and StopFollow are listed as methods, which lets a flight be started and
    // ended by name.
    registerComponent<ParabolaController>("ParabolaController")
        .field<&ParabolaController::Speed>("Speed")
        .field<&ParabolaController::speedCurve>("speedCurve")
        .field<&ParabolaController::Player>("Player")
        .field<&ParabolaController::ParabolaRoot>("ParabolaRoot")
        .field<&ParabolaController::Autostart>("Autostart")
        .field<&ParabolaController::Animation>("Animation")
        .field<&ParabolaController::animationTime>("animationTime")
        .field<&ParabolaController::onComplete>("onComplete")
        .method<&ParabolaController::FollowParabola>("FollowParabola")
        .method<&ParabolaController::StopFollow>("StopFollow");
    // Seven fields and no methods. Very short names such as "t" and "FC" are registered like the
    // others, so renaming them for readability means changing the data that uses them too.
    registerComponent<JumpControl>("JumpControl")
        .field<&JumpControl::JumpStartpos>("JumpStartpos")
        .field<&JumpControl::JumpView>("JumpView")
        .field<&JumpControl::Parabola>("Parabola")
        .field<&JumpControl::LandingPos>("LandingPos")
        .field<&JumpControl::t>("t")
        .field<&JumpControl::canfollow>("canfollow")
        .field<&JumpControl::FC>("FC");
    // No method is listed here either; the component is described to scene data by its three
    // fields alone.
    registerComponent<ParabolaJump_Enabler>("ParabolaJump_Enabler")
        .field<&ParabolaJump_Enabler::data>("data")
        .field<&ParabolaJump_Enabler::firstParabolaTriggers>("firstParabolaTriggers")
        .field<&ParabolaJump_Enabler::kiv_FixedCamObject>("kiv_FixedCamObject");
}

// Nitro pickups and the flame button.
void registerNitro() {
    // The string justOneTime is used again by NOSHandler below. A field belongs to the component
    // whose chain it is in, so the two are separate values, and a name has to be unique within its
    // own component but not across the file.
    registerComponent<NOSPickup>("NOSPickup")
        .field<&NOSPickup::justOneTime>("justOneTime")
        .field<&NOSPickup::pickUpSound>("pickUpSound");
    // The chain hangs on the result of registerComponent, and the single semicolon at its end
    // closes the whole description. A new field goes before that semicolon; one placed after it
    // would no longer belong to NOSHandler. The two pointer handlers are listed as methods
    // together with MakeActionOnNOSPickUp and SetUp_NOS.
    registerComponent<NOSHandler>("NOSHandler")
        .field<&NOSHandler::uiController>("uiController")
        .field<&NOSHandler::speedEffect>("speedEffect")
        .field<&NOSHandler::NosFill>("NosFill")
        .field<&NOSHandler::NosImg>("NosImg")
        .field<&NOSHandler::NosBtn>("NosBtn")
        .field<&NOSHandler::NosCounterTxt>("NosCounterTxt")
        .field<&NOSHandler::isUseNOS>("isUseNOS")
        .field<&NOSHandler::justOneTime>("justOneTime")
        .method<&NOSHandler::MakeActionOnNOSPickUp>("MakeActionOnNOSPickUp")
        .method<&NOSHandler::SetUp_NOS>("SetUp_NOS")
        .method<&NOSHandler::OnPointerDown>("OnPointerDown")
        .method<&NOSHandler::OnPointerUp>("OnPointerUp");
    // OnPointerDown and OnPointerUp carry the same strings as in NOSHandler but point at this
    // class's own members, so taking them out of one component leaves the other untouched.
    registerComponent<CarNosHealth>("CarNosHealth")
        .field<&CarNosHealth::v3>("v3")
        .field<&CarNosHealth::player>("player")
        .field<&CarNosHealth::nosImg>("nosImg")
        .field<&CarNosHealth::nosWaveImg>("nosWaveImg")
        .field<&CarNosHealth::isPressed>("isPressed")
        .field<&CarNosHealth::reduceNosAmount>("reduceNosAmount")
        .field<&CarNosHealth::fillNosAmount>("fillNosAmount")
        .field<&CarNosHealth::uiController>("uiController")
        .method<&CarNosHealth::OnPointerDown>("OnPointerDown")
        .method<&CarNosHealth::OnPointerUp>("OnPointerUp");
}

// The animated props along the track.
void registerProps() {
    // Registered by name alone. The type can be named, but no field is described, so a member
    // added to Ramp_Rotation stays out of reach of scene data until a field entry is added here.
    registerComponent<Ramp_Rotation>("Ramp_Rotation");
    registerComponent<Circle_Obstacle>("Circle_Obstacle")
        .field<&Circle_Obstacle::speed>("speed")
        .field<&Circle_Obstacle::circle_1>("circle_1")
        .field<&Circle_Obstacle::circle_2>("circle_2");
    // The numbers are written by hand and the compiler does not compare them with the enumerators
    // of OBJECT_TYPE. If the enumeration is reordered or extended, this list has to change with
    // it: "Tyre" stands for 1 here whatever the enumerator's value becomes. It is registered
    // before SpaceShip_revolve, which has a field named after it.
    engine::reflect::enumeration<OBJECT_TYPE>("OBJECT_TYPE",
                                              {{"SpaceShip", 0}, {"Tyre", 1}, {"Parachute", 2}});
    // The field string "oBJECT_TYPE" differs from the enumeration's "OBJECT_TYPE" in its first
    // letter. They are two separate names, one for the member and one for the type, so do not make
    // them alike.
    registerComponent<SpaceShip_revolve>("SpaceShip_revolve")
        .field<&SpaceShip_revolve::oBJECT_TYPE>("oBJECT_TYPE")
        .field<&SpaceShip_revolve::speed>("speed");
    registerComponent<Test_Axe>("Test_Axe").field<&Test_Axe::curPos>("curPos");
    registerComponent<Runner>("Runner").field<&Runner::speed>("speed").field<&Runner::acceleration>(
        "acceleration");
    // ArrowMove and Offset_Handler expose the same pair of names, scrollSpeed and rend, but are
    // registered as separate components. A change to one description has to be repeated in the
    // other if they are meant to stay alike.
    registerComponent<ArrowMove>("ArrowMove")
        .field<&ArrowMove::scrollSpeed>("scrollSpeed")
        .field<&ArrowMove::rend>("rend");
    registerComponent<Offset_Handler>("Offset_Handler")
        .field<&Offset_Handler::scrollSpeed>("scrollSpeed")
        .field<&Offset_Handler::rend>("rend");
    registerComponent<Texture_Tilling>("Texture_Tilling").field<&Texture_Tilling::rend>("rend");
}

// The car's reactions (stunt loops, obstacles, parking) and the player-state holder.
void registerCarReactions() {
    registerComponent<StuntLoop>("StuntLoop")
        .field<&StuntLoop::loopPiece>("loopPiece")
        .field<&StuntLoop::pieceAngles>("pieceAngles")
        .field<&StuntLoop::cameraPosition>("cameraPosition")
        .field<&StuntLoop::cameraAngles>("cameraAngles");
    // The class name is lower case and so is its registered string; data must match that exactly.
    // Besides its settings the list holds values such as timeLeft, stop and inStuntLoop, so these
    // too can be set from data, and a value stored there would compete with the default in the
    // class. park, resetTimer and endStunt are its methods reachable by name.
    registerComponent<orvel>("orvel")
        .field<&orvel::rotate_path>("rotate_path")
        .field<&orvel::rotate_path1>("rotate_path1")
        .field<&orvel::rotate_path2>("rotate_path2")
        .field<&orvel::rotate_path3>("rotate_path3")
        .field<&orvel::stuntcamera>("stuntcamera")
        .field<&orvel::circlecam>("circlecam")
        .field<&orvel::timeLeft>("timeLeft")
        .field<&orvel::timerBar>("timerBar")
        .field<&orvel::stop>("stop")
        .field<&orvel::a>("a")
        .field<&orvel::me>("me")
        .field<&orvel::car>("car")
        .field<&orvel::Game_completed>("Game_completed")
        .field<&orvel::timer>("timer")
        .field<&orvel::inStuntLoop>("inStuntLoop")
        .method<&orvel::park>("park")
        .method<&orvel::resetTimer>("resetTimer")
        .method<&orvel::endStunt>("endStunt");
    registerComponent<Player_Handler>("Player_Handler")
        .field<&Player_Handler::is_passenger_in>("is_passenger_in")
        .field<&Player_Handler::is_passenger_out>("is_passenger_out")
        .field<&Player_Handler::is_car_busy>("is_car_busy")
        .field<&Player_Handler::firstCamera>("firstCamera")
        .field<&Player_Handler::circleCamera>("circleCamera")
        .method<&Player_Handler::Maintocircle>("Maintocircle")
        .method<&Player_Handler::circletoMain>("circletoMain");
    // A component of its own, not a variant of orvel: it shares no field entry with it, and fields
    // added to one do not appear on the other.
    registerComponent<parkorvel>("parkorvel")
        .field<&parkorvel::loadorvel>("loadorvel")
        .field<&parkorvel::otherscript>("otherscript")
        .field<&parkorvel::bar>("bar");
}

// Passengers and their stops.
void registerPassengers() {
    // The strings keep the members' spelling, seleted_Car included. Correcting such a name is a
    // change of data format as well as of code. The four methods at the end can be called by name;
    // dropOff among them is a method here.
    registerComponent<Passenger_Controller>("Passenger_Controller")
        .field<&Passenger_Controller::ref_self_Dest_POS>("ref_self_Dest_POS")
        .field<&Passenger_Controller::ref_passenger_picked>("ref_passenger_picked")
        .field<&Passenger_Controller::ref_player>("ref_player")
        .field<&Passenger_Controller::ref_passenger_skin>("ref_passenger_skin")
        .field<&Passenger_Controller::Passenger_out_position>("Passenger_out_position")
        .field<&Passenger_Controller::near_to_car>("near_to_car")
        .field<&Passenger_Controller::seleted_Car>("seleted_Car")
        .field<&Passenger_Controller::ref_self_Starting_POS>("ref_self_Starting_POS")
        .field<&Passenger_Controller::ref_self_Bonus>("ref_self_Bonus")
        .field<&Passenger_Controller::ref_self_Reward_Cash>("ref_self_Reward_Cash")
        .field<&Passenger_Controller::lets_Go_sound>("lets_Go_sound")
        .field<&Passenger_Controller::thankyou_sound>("thankyou_sound")
        .field<&Passenger_Controller::money_Collect_sound>("money_Collect_sound")
        .field<&Passenger_Controller::reached_passenger>("reached_passenger")
        .method<&Passenger_Controller::goAway>("goAway")
        .method<&Passenger_Controller::activefalsepassenger>("activefalsepassenger")
        .method<&Passenger_Controller::dropOff>("dropOff")
        .method<&Passenger_Controller::endWalk>("endWalk");
    // Here dropOff is a field, while on Passenger_Controller the same string names a method. The
    // two do not clash because they are registered on different components, but a search for the
    // name finds both.
    registerComponent<PassengerStop>("PassengerStop")
        .field<&PassengerStop::passenger>("passenger")
        .field<&PassengerStop::dropOff>("dropOff")
        .field<&PassengerStop::stoppedKmh>("stoppedKmh")
        .field<&PassengerStop::walkSpeed>("walkSpeed");
}

// Breakables, barrels and damage.
void registerHazards() {
    // Same rule as for the other enumerations: the numbers must be kept equal to the enumerators
    // by hand, so "Drum" stays 1 only as long as ObstacleType agrees. It precedes BreakableObject,
    // which has the obstacleType field.
    engine::reflect::enumeration<ObstacleType>("ObstacleType", {{"Crate", 0}, {"Drum", 1}});
    registerComponent<BreakableObject>("BreakableObject")
        .field<&BreakableObject::obstacleType>("obstacleType")
        .field<&BreakableObject::hitSFX>("hitSFX")
        .field<&BreakableObject::destroyedGO>("destroyedGO")
        .field<&BreakableObject::destroyOnHit>("destroyOnHit")
        .field<&BreakableObject::orientToImpactDir>("orientToImpactDir")
        .field<&BreakableObject::brokenLifetime>("brokenLifetime")
        .method<&BreakableObject::Hit>("Hit");
    registerComponent<DrumExplosion>("DrumExplosion")
        .field<&DrumExplosion::upForce>("upForce")
        .field<&DrumExplosion::explosionParticle>("explosionParticle")
        .field<&DrumExplosion::hitSFX>("hitSFX")
        .field<&DrumExplosion::rb>("rb");
    // The string has a single r, unlike BarrelFuse just below. The two spellings belong to two
    // different components and must both be kept.
    registerComponent<barelExplosion>("barelExplosion")
        .field<&barelExplosion::damage_radius>("damage_radius")
        .field<&barelExplosion::ref_explos>("ref_explos")
        .field<&barelExplosion::lifetime>("lifetime");
    registerComponent<BarrelFuse>("BarrelFuse")
        .field<&BarrelFuse::blast>("blast")
        .method<&BarrelFuse::Detonate>("Detonate");
    // By_Physics is 0 and By_Fade is 1, listed before FlickerEffect and its destructionType field.
    // Append new values with new numbers; renumbering would alter what stored numbers mean.
    engine::reflect::enumeration<DestructionType>("DestructionType", {{"By_Physics", 0}, {"By_Fade", 1}});
    registerComponent<FlickerEffect>("FlickerEffect")
        .field<&FlickerEffect::destructionType>("destructionType")
        .field<&FlickerEffect::pauzeBeforeStart>("pauzeBeforeStart")
        .field<&FlickerEffect::flickerSpeedStart>("flickerSpeedStart")
        .field<&FlickerEffect::flickerSpeedEnd>("flickerSpeedEnd")
        .field<&FlickerEffect::Duration>("Duration")
        .field<&FlickerEffect::DestroyOnFinish>("DestroyOnFinish")
        .field<&FlickerEffect::GFX>("GFX")
        .field<&FlickerEffect::chuckMass>("chuckMass")
        .field<&FlickerEffect::radius>("radius")
        .field<&FlickerEffect::power>("power")
        .field<&FlickerEffect::explosionUpward>("explosionUpward");
    registerComponent<DamageManager>("DamageManager")
        .field<&DamageManager::HitSound>("HitSound")
        .field<&DamageManager::Effect>("Effect")
        .field<&DamageManager::HP>("HP")
        .field<&DamageManager::ref_damgeSplash>("ref_damgeSplash")
        .field<&DamageManager::smokeParticals>("smokeParticals")
        .method<&DamageManager::ApplyDamage>("ApplyDamage")
        .method<&DamageManager::Dead>("Dead");
    // The member damage is registered under "Damage" with a capital, the one entry in this
    // function whose string differs from its member. That makes the field's name equal to the
    // component's own name, and data has to use the capitalised form.
    registerComponent<Damage>("Damage")
        .field<&Damage::Effect>("Effect")
        .field<&Damage::Owner>("Owner")
        .field<&Damage::damage>("Damage")
        .field<&Damage::TargetTag>("TargetTag")
        .field<&Damage::Explosive>("Explosive")
        .field<&Damage::ExplosionRadius>("ExplosionRadius")
        .field<&Damage::ExplosionForce>("ExplosionForce")
        .field<&Damage::HitedActive>("HitedActive")
        .field<&Damage::TimeActive>("TimeActive")
        .field<&Damage::timetemp>("timetemp")
        .method<&Damage::Active>("Active");
}

} // namespace

// The one function here visible to other source files. A new group needs a call in this list, or
// its types stay unregistered. It does not call register_traffic_types(), which the header
// declares beside it, so start-up has to call both. Enumerations and records are registered within
// the same group as the components that follow them, so these eight calls do not split such a
// pair.
void register_track_types() {
    registerEnvironmentTypes();
    registerToggles();
    registerJumps();
    registerNitro();
    registerProps();
    registerCarReactions();
    registerPassengers();
    registerHazards();
}
