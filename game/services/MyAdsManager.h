// The scene's handle on advertising: public operations that buttons and panel events are
// bound to. Each does nothing while there is no AdsPlugin (LoadRect excepted, which asks
// anyway). When first enabled it shows the smart banner if isShowBanner, else hides it.
#pragma once

#include <engine/core/ref.h>
#include <engine/scene/component.h>

class MyAdsManager : public engine::Component {
  public:
    static engine::Ref<MyAdsManager> instance;
    bool isShowBanner = false; // set in the scene

    void showSmartBanner();
    void hideSmartBanner();
    void showInterstial();
    void showRectBAnner();
    void hideRectBAnner();
    void LoadRect();

    void onCreate() override;
    void onStart() override;
};
