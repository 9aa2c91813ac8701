/*
 * Carries the consent answer from the stored preferences or the Yes and No buttons into
 * MediationSettings, and from there into the ad plugin. Both routes meet in LoadNextScene, which
 * starts the plugin and schedules Loading. The steps are chained by invoke with a method name and
 * a delay in seconds, so those names must match the registered ones.
 */
#include "services/UserConsentManager.h"

#include "common/ButtonPress.h"
#include "common/OutsideLinks.h"
#include "services/AdsPlugin.h"
#include "services/MediationSettings.h"

#include <engine/core/log.h>
#include <engine/os/os.h>
#include <engine/scene/scene_manager.h>
#include <engine/scene/world.h>
#include <engine/store/prefs.h>

bool UserConsentManager::inFirstScene() {
    return world().scenes().activeSceneIndex() == 0;
}

void UserConsentManager::onStart() {
    if (!inFirstScene()) {
        if (Background) Background->setActive(false);
        if (PrivacyButton) PrivacyButton->setActive(true);
        return;
    }
    if (engine::prefs().getInt("TermsShown", 0) != 0) {
        MediationSettings::current().userConsent = engine::prefs().getInt("userConsent", 0) != 0;
        engine::log::debug("userConsent {}", MediationSettings::current().userConsent);
        invoke("LoadNextScene", 2);
    } else if (TermsPanel) {
        TermsPanel->setActive(true);
    }
}

void UserConsentManager::answer(bool consent) {
    playButtonClick();
    {
        engine::StoreBatch answered(engine::prefs()); // never "shown" without the answer
        engine::prefs().setInt("userConsent", consent ? 1 : 0);
        engine::prefs().setInt("TermsShown", 1);
    }
    // Must be set before LoadNextScene runs, since that step hands this copy, not the stored
    // preference, to the plugin.
    MediationSettings::current().userConsent = consent;
    engine::log::debug("userConsent {}", consent);
    if (TermsPanel) TermsPanel->setActive(false);
    if (inFirstScene()) invoke("LoadNextScene", 1);
}

void UserConsentManager::OnClickYes() {
    answer(true);
}
void UserConsentManager::OnClickNo() {
    answer(false);
}

void UserConsentManager::ShowTermsPanel() {
    playButtonClick();
    if (TermsPanel) TermsPanel->setActive(true);
}

void UserConsentManager::OpenPrivacyPolicy() {
    playButtonClick();
    if (PolicyPanel)
        PolicyPanel->setActive(true);
    else
        engine::os::openUrl(OutsideLinks::get("privacyPolicy"));
}

void UserConsentManager::LoadNextScene() {
    if (AdsPlugin* ads = AdsPlugin::Instance())
        ads->initiliazePlugin(MediationSettings::current().userConsent);
    else
        engine::log::warn("the first scene has no AdsPlugin: ads stay off");
    // Scheduled with or without a plugin, so missing ads never hold up the game.
    invoke("Loading", 5);
}

void UserConsentManager::Loading() {
    // Relative to the build list: from the first scene, index 0, this loads index 1.
    world().scenes().loadScene(world().scenes().activeSceneIndex() + 1);
}
