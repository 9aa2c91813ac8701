/*
 * Requests the adaptive banner after hiding all four kinds, so an earlier one does not stay up
 * beside it; status records what was asked for, not whether an ad arrived.
 */
#include "services/DemoAdsCaller.h"

#include "services/TavixAdsHelperClass.h"

void DemoAdsCaller::onCreate() {
    status = "No Banner";
}

void DemoAdsCaller::ShowAdaptiveBanner() {
    HideAllBanners();
    TavixAdsHelperClass::LoadAdpativeBanner();
    TavixAdsHelperClass::ShowAdaptiveBanner();
    status = "Showing Adaptive Banner";
}

void DemoAdsCaller::HideAllBanners() {
    TavixAdsHelperClass::HideSimpleBanner();
    TavixAdsHelperClass::HideSmartBanner();
    TavixAdsHelperClass::HideRectangleAd();
    TavixAdsHelperClass::HideAdaptiveBanner();
}

void DemoAdsCaller::SetStatus(std::string str) {
    status = std::move(str);
}
