// A test panel for the banners: shows the adaptive banner and reports what it did.
#pragma once

#include <engine/scene/component.h>

#include <string>

class DemoAdsCaller : public engine::Component {
  public:
    std::string status; // what the panel did last

    void ShowAdaptiveBanner();
    // Hides the simple, smart, rectangle and adaptive banners.
    void HideAllBanners();
    void SetStatus(std::string str);

    void onCreate() override;
};
