// A button that plays a rewarded video says when there is none to play: while the
// advertising facade has no rewarded video loaded (the network had none yet, a load is
// being tried again, or the ads are not started) the button is greyed (not interactable,
// the pictures and texts on it dimmed as the button is) and its caption reads "video.none"
// ("No video now"); once a video has loaded it is pressable again with its own
// caption. Put it on the button's object.
//
// The caption's LocalizedText key is swapped while no video is ready, so the notice follows
// the language like every other text; a caption without one has its text written and put
// back. Nothing else should set the button's interactable flag.
#pragma once

#include <engine/scene/component.h>
#include <engine/ui/ui.h>

#include <string>
#include <vector>

class VideoButton : public engine::Component {
  public:
    engine::Ref<engine::ui::Text> caption; // the label that says so; none: only greyed
    std::string notReadyKey = "video.none";
    bool ready = false; // a video is loaded and the button can be pressed (scripts read it)

    void onEnable() override;
    void onUpdate() override;
    void onDisable() override;

  private:
    void show(bool videoReady);
    void putCaptionBack();
    void dimChildren();
    void undimChildren();
    bool mShown = false;      // show() has run since the last enable
    bool mSwapped = false;    // the caption shows the notice
    std::string mCaptionKey;  // the caption's own key, while swapped
    std::string mCaptionText; // the caption's own text, while swapped (no LocalizedText)
    struct Dimmed {
        engine::Ref<engine::ui::Graphic> graphic;
        engine::Color color; // its own colour
    };
    std::vector<Dimmed> mDimmed; // graphics under the button, while greyed (the caption stays clear)
};
