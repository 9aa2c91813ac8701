// Registers traffic, roaming characters, drive-mode buttons, blinking lights and the
// self-moving shots for scene data.
#include "track/register_track.h"

#include "common/Language.h"
#include "track/DriveMode.h"
#include "track/Lights.h"
#include "track/Missiles.h"
#include "track/Traffic.h"

#include <engine/audio/components.h>
#include <engine/scene/registration.h>

using engine::registerComponent;

// Separate from register_track_types(), and neither calls the other. The strings follow the same
// rule as there: they are names for scene data, so they stay put when a C++ member is renamed.
void register_traffic_types() {
    // can_Stop and startMove appear under the same strings on Man_AI below, yet each entry points
    // at its own class, so the two descriptions are edited separately.
    registerComponent<Traffic_AI>("Traffic_AI")
        .field<&Traffic_AI::can_Stop>("can_Stop")
        .field<&Traffic_AI::tyres>("tyres")
        .method<&Traffic_AI::startMove>("startMove");
    registerComponent<Man_AI>("Man_AI")
        .field<&Man_AI::can_Stop>("can_Stop")
        .method<&Man_AI::startMove>("startMove");
    registerComponent<Animal_Enemy_Handler>("Animal_Enemy_Handler")
        .field<&Animal_Enemy_Handler::isEnemy_Near_to_Player>("isEnemy_Near_to_Player")
        .field<&Animal_Enemy_Handler::Enemy_Destination>("Enemy_Destination")
        .field<&Animal_Enemy_Handler::noticeDistance>("noticeDistance");
    registerComponent<lightsHandler>("lightsHandler")
        .field<&lightsHandler::carlights>("carlights")
        .method<&lightsHandler::OnOff>("OnOff");
    // modeSprites and modeKeys are registered as two separate fields, so data fills them
    // independently. ChangeDriveMode and RestartButton are the methods that can be called by name.
    registerComponent<GPButtonsHandler>("GPButtonsHandler")
        .field<&GPButtonsHandler::DriveMode>("DriveMode")
        .field<&GPButtonsHandler::ref_touchSteer>("ref_touchSteer")
        .field<&GPButtonsHandler::ref_wheel>("ref_wheel")
        .field<&GPButtonsHandler::ref_tiltNote>("ref_tiltNote")
        .field<&GPButtonsHandler::ref_modeIcon>("ref_modeIcon")
        .field<&GPButtonsHandler::modeSprites>("modeSprites")
        .field<&GPButtonsHandler::ref_modeLabel>("ref_modeLabel")
        .field<&GPButtonsHandler::modeKeys>("modeKeys")
        .field<&GPButtonsHandler::tapSound>("tapSound")
        .method<&GPButtonsHandler::ChangeDriveMode>("ChangeDriveMode")
        .method<&GPButtonsHandler::RestartButton>("RestartButton");
    // Working values such as locked and timeCount are listed next to settings such as Speed and
    // LifeTime, so data can set both kinds. No method is listed.
    registerComponent<MoverMissile>("MoverMissile")
        .field<&MoverMissile::Owner>("Owner")
        .field<&MoverMissile::Target>("Target")
        .field<&MoverMissile::TargetTag>("TargetTag")
        .field<&MoverMissile::Damping>("Damping")
        .field<&MoverMissile::Speed>("Speed")
        .field<&MoverMissile::SpeedMax>("SpeedMax")
        .field<&MoverMissile::SpeedMult>("SpeedMult")
        .field<&MoverMissile::Noise>("Noise")
        .field<&MoverMissile::TargetLockDirection>("TargetLockDirection")
        .field<&MoverMissile::DistanceLock>("DistanceLock")
        .field<&MoverMissile::DurationLock>("DurationLock")
        .field<&MoverMissile::Seeker>("Seeker")
        .field<&MoverMissile::LifeTime>("LifeTime")
        .field<&MoverMissile::locked>("locked")
        .field<&MoverMissile::timetorock>("timetorock")
        .field<&MoverMissile::timeCount>("timeCount");
    // Names here begin in lower case: speed, where MoverMissile has Speed. Data written for one
    // kind of shot therefore does not fit the other, even where the words agree.
    registerComponent<Projectile>("Projectile")
        .field<&Projectile::target>("target")
        .field<&Projectile::speed>("speed")
        .field<&Projectile::arcHeight>("arcHeight")
        .field<&Projectile::startPos>("startPos")
        .field<&Projectile::targetPos>("targetPos")
        .method<&Projectile::Arrived>("Arrived");
    // Its targetTag likewise differs from MoverMissile's TargetTag by the first letter. It is
    // described by five fields, with no method.
    registerComponent<ShotLauncher>("ShotLauncher")
        .field<&ShotLauncher::shot>("shot")
        .field<&ShotLauncher::targetTag>("targetTag")
        .field<&ShotLauncher::range>("range")
        .field<&ShotLauncher::interval>("interval")
        .field<&ShotLauncher::firstDelay>("firstDelay");
}
