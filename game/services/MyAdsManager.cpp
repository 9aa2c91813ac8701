/*
 * Passes scene requests for banners and interstitials on to TavixAdsHelperClass. onCreate
 * publishes the component through the static instance, and onStart then sets the smart banner's
 * first state.
 */
#include "services/MyAdsManager.h"

#include "services/AdsPlugin.h"
#include "services/TavixAdsHelperClass.h"

#include <engine/core/log.h>

engine::Ref<MyAdsManager> MyAdsManager::instance;

void MyAdsManager::onCreate() {
    // Nothing checks for an earlier component, so the one created last is the one found here.
    instance = this;
}

void MyAdsManager::onStart() {
    if (isShowBanner)
        showSmartBanner();
    else
        hideSmartBanner();
}

void MyAdsManager::showSmartBanner() {
    if (!AdsPlugin::Instance()) return;
    TavixAdsHelperClass::ShowSmartBanner();
    engine::log::debug("Show Banner");
}

void MyAdsManager::hideSmartBanner() {
    if (!AdsPlugin::Instance()) return;
    TavixAdsHelperClass::HideSmartBanner();
}

void MyAdsManager::showInterstial() {
    if (!AdsPlugin::Instance()) return;
    engine::log::debug("ShowInterstitial");
    // Unlike LevelEndInterstitial, this asks for the ad without first checking that one is
    // available.
    TavixAdsHelperClass::ShowVideoAd();
}

void MyAdsManager::showRectBAnner() {
    if (!AdsPlugin::Instance()) return;
    TavixAdsHelperClass::ShowRectBanner();
}

void MyAdsManager::hideRectBAnner() {
    if (!AdsPlugin::Instance()) return;
    TavixAdsHelperClass::HideRectangleAd();
}

void MyAdsManager::LoadRect() {
    TavixAdsHelperClass::LoadRectBanner();
}
