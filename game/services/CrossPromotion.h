// Promotion of our other games: a banner picture that appears a few seconds after its
// scene starts and opens the promoted game's store page, a promotional picture downloaded
// when its scene starts, the handler of the links inside a rich text, and the buttons that
// hide when their store page is not set.
//
// Pictures come from the addresses of the links settings (file:// pictures shipped with the
// game by default). A download that fails, answers badly or is not a picture leaves the
// picture hidden; nothing is retried.
#pragma once

#include <engine/net/download.h>
#include <engine/scene/component.h>
#include <engine/scene/object.h>
#include <engine/scene/routine.h>
#include <engine/ui/rich_text.h>
#include <engine/ui/ui.h>

#include <memory>
#include <string>
#include <vector>

// Downloads `url` into `img` frame by frame; true when `img` shows the picture.
// `file:` addresses are read from `shipped` (the assets folder) only.
engine::Routine downloadPicture(std::string url, std::filesystem::path shipped,
                                engine::Ref<engine::ui::Image> img, bool* shown);

class WebTextFileChecker : public engine::Component {
  public:
    engine::Ref<engine::ui::Image> img;
    engine::Ref<engine::GameObject> target; // told "ref_OpenPoPUP" when the banner appears
    std::string url;                        // the banner picture; empty: the link setting
    std::string callLink;
    float bannerDelay = 0; // the delay drawn at creation (4, 5 or 6 s)

    void onCreate() override;
    void onStart() override;
    // Shows the banner (once its picture has arrived) and tells the target.
    void bannerStep();
    void OpenRealLink();
    void GoToLink(std::string str);

  private:
    engine::Routine loadPicture();
    void show();
    bool mPictureShown = false;
    bool mDue = false;
};

class ExampleClass : public engine::Component {
  public:
    engine::Ref<engine::ui::Image> img;
    engine::Ref<engine::GameObject> target;
    std::string url;           // empty: the link setting "promotionPicture"
    bool downloadDone = false; // the download finished, shown or not

    void onStart() override;

  private:
    engine::Routine downloadAndShow();
    bool mShown = false;
};

// A button that opens one of the outside pages of the links settings (a store page), or a
// caption over such buttons. A desktop may have no such page to send the player to: when
// every setting of `links` is empty the object hides itself each time it would show.
class LinkButton : public engine::Component {
  public:
    std::vector<std::string> links; // the settings' names: "rateUs", "crossPromotion1"...

    void onEnable() override;
};

struct HyperLinkDetails {
    std::string hyperlinkName;
    std::string hyperlinkURL; // an address, or the name of a link setting ("crossPromotion1")
};

class HrefManager : public engine::Component {
  public:
    std::vector<HyperLinkDetails> hyperLinkDetails;

    void onStart() override;
    void onEnable() override;
    void onDisable() override;
    void OnHrefClick(std::string hrefName);

  private:
    void subscribe();
    bool mStarted = false;
    bool mSubscribed = false;
};
