// What the player sees of the ad network: the full-screen overlay of an interstitial or a
// rewarded video, and the strips of visible banners.
#include "detail/service.h"

#include <cmath>

namespace engine::ads::detail {

namespace {

// Positions count from the parent's top-left corner with y downwards: anchor y 0 is the top edge
// and 1 the bottom, so an offset from the bottom is negative. On an axis where both anchors are
// equal, `size` is the real size; where they differ, it is added to the span between them. A child
// anchored {0, 0} to {1, 0} with size {-40, 50} in a 760-wide parent is 720 wide and 50 high.
GameObject* widget(World& w, GameObject* parent, const char* name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot,
                   Vec2 position, Vec2 size) {
    GameObject* o = w.createObject(name, parent);
    auto* rt = o->addComponent<ui::RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->pivot = pivot;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return o;
}

ui::Text* label(GameObject* o, std::string text, float size, Color color, bool bold = false) {
    auto* t = o->addComponent<ui::Text>();
    t->text = std::move(text);
    t->fontSize = size;
    t->color = color;
    t->bold = bold;
    return t;
}

// The root outlives scene changes, because the ad's clock keeps running in Service whatever scene
// is loaded. Its owner therefore has to destroy it: close() for a full-screen ad, syncBanner() or
// shutdown() for a banner.
GameObject* overlayRoot(World& w, std::string name, int sortingOrder) {
    GameObject* root = w.createObject(std::move(name));
    w.dontDestroyOnLoad(root);
    root->addComponent<ui::Canvas>()->sortingOrder = sortingOrder;
    return root;
}

// The house ad an ad object shows: the same one for the object's whole life.
const HouseAd* houseAdFor(const AdState& ad, const NetworkSettings& settings) {
    // Also keeps the modulo below from dividing by zero; callers draw a plain placeholder instead.
    if (settings.houseAds.empty()) return nullptr;
    // With three house ads, the object with id 4 gets index 1. The pointer leads into the
    // settings' own list, so use it at once and don't keep it: changing the list may invalidate
    // it.
    return &settings.houseAds[size_t(ad.id % settings.houseAds.size())];
}

// Gives, for example, "Test ad · personalised · ad unit pub/banner" when the request lists the
// simulator among its test devices, and the same text without the first part otherwise.
std::string creativeCaption(const AdState& ad) {
    bool test = std::find(ad.request.testDevices().begin(), ad.request.testDevices().end(),
                          AdRequest::kSimulatorDevice) != ad.request.testDevices().end();
    return fmt::format("{}{} · ad unit {}", test ? "Test ad · " : "",
                       ad.request.nonPersonalised() ? "non-personalised" : "personalised", ad.unit);
}

} // namespace

// Called by show() once `showing` is filled in. If there is no running world, nothing is drawn and
// the refs in `showing` stay empty; updateOverlay() and close() check each one, so the ad's state
// still holds together.
void Service::buildOverlay() {
    World* w = liveWorld();
    if (!w || !showing) return;
    const AdState& ad = *showing->ad;
    bool rewarded = ad.kind == Kind::Rewarded;
    GameObject* root = overlayRoot(*w, "Advertisement", kFullScreenSortingOrder);
    auto* info = root->addComponent<AdOverlay>();
    info->adUnitId = ad.unit;
    info->rewarded = rewarded;

    GameObject* back = widget(*w, root, "Backdrop", {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    back->addComponent<ui::Image>()->color = Color(0.05f, 0.06f, 0.09f, 1); // opaque; takes every touch
    label(widget(*w, root, "Title", {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 28}, {600, 48}), "Advertisement", 34,
          Color(0.85f, 0.87f, 0.9f), true);

    GameObject* creative =
        widget(*w, root, "Creative", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -10}, {760, 380});
    auto* art = creative->addComponent<ui::Image>();
    art->color = rewarded ? Color::hex(0x2d6cdf) : Color::hex(0x7a3fc4);
    art->cornerRadius = 18;
    const HouseAd* house = houseAdFor(ad, settings);
    if (house) {
        art->sprite = house->sprite;
        // Replaces the placeholder colour chosen above for the ad's kind, which is meant for an ad
        // without a picture.
        art->color = Color::white();
    }
    // Interstitials only: a rewarded ad has no leaving-application event in dispatch(), so its
    // creative takes no listener.
    if (!rewarded) {
        // A tap on the creative would open the advertiser's page.
        auto* tap = creative->addComponent<ui::Button>();
        // The listener holds the ad weakly, so a button still in the world does not keep a
        // released ad's state alive.
        std::weak_ptr<AdState> weak = showing->ad;
        tap->onClick.addListener(this, [this, weak] {
            // `elapsed` starts at 0 in show() and grows by real frame time: a tap at 0.3 s is
            // dropped, one at 0.5 s goes through.
            if (showing && showing->ad == weak.lock() && showing->elapsed < kCreativeTapGraceSeconds) {
                log::debug("ads: a tap in the ad's first {} s is not taken", kCreativeTapGraceSeconds);
                return;
            }
            // After close() the phase is Used, so a late tap on an overlay that is going away
            // reports nothing. The event is only queued here; its handler runs from lateUpdate().
            if (auto a = weak.lock(); a && a->phase == Phase::Showing) {
                log::info("ads: the advertiser's page would open now");
                post(a, EventType::LeavingApplication);
            }
        });
    }
    if (house) {
        // The band covers the top 96 units of the creative. The headline takes 6 to 56 and the
        // tagline 56 to 88, so a change to one height has to be carried through to the other
        // offsets.
        GameObject* band = widget(*w, creative, "Band", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 96});
        auto* bandImage = band->addComponent<ui::Image>();
        bandImage->color = Color(0.05f, 0.07f, 0.14f, 0.55f);
        bandImage->cornerRadius = 18;
        label(widget(*w, band, "Headline", {0, 0}, {1, 0}, {0.5f, 0}, {0, 6}, {-40, 50}), house->title, 40,
              Color::white(), true);
        label(widget(*w, band, "Tagline", {0, 0}, {1, 0}, {0.5f, 0}, {0, 56}, {-40, 32}), house->tagline, 22,
              Color(1, 1, 1, 0.9f));
        label(widget(*w, creative, "Caption", {0, 1}, {1, 1}, {0.5f, 1}, {0, -12}, {-40, 30}),
              creativeCaption(ad), 17, Color::hex(0x30343c));
    } else {
        label(widget(*w, creative, "Headline", {0, 0}, {1, 0}, {0.5f, 0}, {0, 110}, {-40, 80}),
              rewarded ? "Sample video ad: watch to the end for your reward" : "Sample video ad", 36,
              Color::white(), true);
        label(widget(*w, creative, "Caption", {0, 1}, {1, 1}, {0.5f, 1}, {0, -30}, {-40, 40}),
              creativeCaption(ad), 20, Color(1, 1, 1, 0.8f));
    }

    // Stacked from the bottom edge upwards: the countdown takes 30 to 80 units and this bar 96 to
    // 108.
    GameObject* bar = widget(*w, root, "Progress", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -96}, {760, 12});
    auto* barImage = bar->addComponent<ui::Image>();
    barImage->color = Color::hex(0xffc83d);
    barImage->fillMethod = ui::FillMethod::Horizontal;
    barImage->fillAmount = 0;
    auto* countdown =
        label(widget(*w, root, "Countdown", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -30}, {760, 50}), "", 28,
              Color(0.9f, 0.92f, 0.95f));

    // Built for both kinds of ad; updateOverlay() decides when it is active and what its label
    // says.
    GameObject* closeButton = widget(*w, root, "Close", {1, 0}, {1, 0}, {1, 0}, {-24, 24}, {200, 60});
    auto* closeImage = closeButton->addComponent<ui::Image>();
    closeImage->color = Color(1, 1, 1, 0.92f);
    closeImage->cornerRadius = 30;
    // Goes through the public function, which asks closable() again, so a tap cannot end an
    // interstitial before its time.
    closeButton->addComponent<ui::Button>()->onClick.addListener(this, [] { closeFullScreenAd(); });
    auto* closeLabel = label(widget(*w, closeButton, "Label", {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {}), "Close",
                             26, Color::hex(0x1b1f27), true);

    // updateOverlay() writes to these widgets every frame, while close() destroys only the root.
    showing->overlay = root;
    showing->countdown = countdown;
    showing->progress = barImage;
    showing->closeButton = closeButton;
    showing->closeLabel = closeLabel;
    showing->info = info;
    // Fills in the countdown, which was created empty, and hides a close button that is not due
    // yet, without waiting for the next frame.
    updateOverlay();
}

// Runs when the overlay is built and then once a frame, after the clock has moved. An ad that
// closed in the same frame has already emptied `showing`, hence the early return.
void Service::updateOverlay() {
    if (!showing) return;
    Showing& s = *showing;
    bool rewarded = s.ad->kind == Kind::Rewarded;
    // Once the reward is earned, the time left is that of the linger period. With a linger of 3 s,
    // a reward earned at 30.1 s and 31.1 s elapsed, 2 s are left.
    double left = rewarded && s.earned ? settings.rewardedLingerSeconds - (s.elapsed - s.earnedAt)
                                       : s.length - s.elapsed;
    left = std::max(0.0, left);
    // Rounds up, so 2.4 s reads as 3 and 0 appears only at the end. The small subtraction keeps a
    // rounding error in the summed frame times, such as 3.0000000002, from reading as 4.
    int whole = int(std::ceil(left - 1e-6));
    bool canClose = closable();
    if (auto* t = s.countdown.get()) {
        if (rewarded)
            t->text = s.earned ? "Reward earned" : fmt::format("Reward in {} s", whole);
        else
            t->text = fmt::format("Closes in {} s", whole);
    }
    // A zero-length ad shows a full bar instead of dividing by zero.
    if (auto* p = s.progress.get()) p->setFillAmount(s.length > 0 ? float(s.elapsed / s.length) : 1);
    if (GameObject* b = s.closeButton.get()) b->setActive(canClose);
    // Closing a rewarded ad at the "Skip" stage forfeits the reward, since only lateUpdate() posts
    // it, once the full length has run.
    if (auto* l = s.closeLabel.get()) l->text = rewarded && !s.earned ? "Skip" : "Close";
    // The component carries a copy of the state for scripts; writing to these fields does not
    // change the ad.
    if (auto* i = s.info.get()) {
        i->secondsLeft = float(left);
        i->rewardEarned = s.earned;
        i->closable = canClose;
    }
}

// Can be called after any change of phase or visibility, and repeating it is harmless. A reload
// moves the phase to Loading, which hides the strip, and the finished load brings the same strip
// back.
void Service::syncBanner(AdState& ad) {
    // Without the running world (after it ended) there is nothing to draw or remove.
    World* w = liveWorld();
    if (ad.kind != Kind::Banner || !w) return;
    bool wanted = ad.phase == Phase::Loaded && ad.visible;
    GameObject* strip = ad.strip.get();
    if (!wanted) {
        if (strip) strip->setActive(false);
        // A hidden strip is kept for the next load; only a destroyed ad gives it up.
        if (ad.phase == Phase::Destroyed && strip) w->destroy(strip);
        return;
    }
    // An existing strip is just switched on again: the position, size and texts stay as they were
    // when it was first built.
    if (strip) {
        strip->setActive(true);
        return;
    }
    GameObject* root = overlayRoot(*w, fmt::format("Ad Banner {}", ad.id), kBannerSortingOrder);
    Vec2 anchor;
    switch (ad.position) {
    case AdPosition::Top:
        anchor = {0.5f, 0};
        break;
    case AdPosition::Bottom:
        anchor = {0.5f, 1};
        break;
    case AdPosition::TopLeft:
        anchor = {0, 0};
        break;
    case AdPosition::TopRight:
        anchor = {1, 0};
        break;
    case AdPosition::BottomLeft:
        anchor = {0, 1};
        break;
    case AdPosition::BottomRight:
        anchor = {1, 1};
        break;
    case AdPosition::Center:
        anchor = {0.5f, 0.5f};
        break;
    }
    // kFullWidth is a marker, not a width to draw with. A 1280-wide screen gives a 728-wide strip,
    // a 600-wide screen one of 600.
    bool full = ad.size.width == AdSize::kFullWidth;
    // A full-width banner spans the screen up to the widest creative the network serves
    // (728 units, as on tablets), centred: the corners stay free for the game's buttons.
    float width = full ? float(std::min(screenWidth, kWidestBanner)) : float(ad.size.width);
    // One value serves as both anchors and as the pivot, so the strip's own corner or edge sits on
    // the matching one of the screen: {1, 0} puts its top-right corner in the screen's top-right
    // corner.
    GameObject* body = widget(*w, root, "Strip", anchor, anchor, anchor, {}, {width, float(ad.size.height)});
    body->addComponent<ui::Image>()->color = Color(0.93f, 0.93f, 0.9f, 0.95f);
    // Only a reference is passed in, so the shared pointer is looked up in the list. An ad that
    // isn't listed leaves `weak` empty, and its strip ignores taps.
    std::weak_ptr<AdState> weak;
    for (auto& s : ads)
        if (s.get() == &ad) weak = s;
    // The queue keeps this order, so handlers see opening, leaving, closed. The phase stays Loaded
    // and the banner stays on screen.
    body->addComponent<ui::Button>()->onClick.addListener(this, [this, weak] {
        if (auto a = weak.lock(); a && a->phase == Phase::Loaded) {
            log::info("ads: the advertiser's page would open now");
            post(a, EventType::Opening);
            post(a, EventType::LeavingApplication);
            post(a, EventType::Closed);
        }
    });
    if (const HouseAd* house = houseAdFor(ad, settings)) {
        float h = float(ad.size.height);
        // At 250 high, the picture runs from 8 to 194 and the name from 200 to 240. At 50 high,
        // the picture is 88 by 42 at the left edge instead.
        bool tall = h >= 100; // the medium rectangle: picture above, name below
        GameObject* thumb =
            tall ? widget(*w, body, "Picture", {0, 0}, {1, 1}, {0.5f, 0}, {0, 8}, {-16, -64})
                 : widget(*w, body, "Picture", {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {6, 0}, {h * 2 - 12, h - 8});
        auto* picture = thumb->addComponent<ui::Image>();
        picture->sprite = house->sprite;
        // Lets a tap on the picture reach the strip's button underneath; the tag below does the
        // same.
        picture->raycastTarget = false;
        if (tall)
            label(widget(*w, body, "Text", {0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {-20, 40}), house->title, 24,
                  Color::hex(0x30343c), true);
        else
            // Between the picture (2h wide) and the "Ad" tag (60 wide), on one line.
            label(widget(*w, body, "Text", {0, 0}, {1, 1}, {0.5f, 0.5f}, {h - 30, 0}, {-2 * h - 70, 0}),
                  house->title + " · " + house->tagline, std::min(18.0f, h * 0.36f), Color::hex(0x30343c),
                  true)
                ->wrap = false;
        // In a strip 728 wide and 50 high, the picture ends at 94, the text runs from 105 to 663
        // and this tag starts at 676.
        GameObject* tag = widget(*w, body, "Ad", {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-8, 0}, {44, 26});
        auto* tagImage = tag->addComponent<ui::Image>();
        tagImage->color = Color::hex(0xffc83d);
        tagImage->cornerRadius = 6;
        tagImage->raycastTarget = false;
        label(tag, "Ad", 18, Color::hex(0x30343c), true);
    } else {
        std::string size = full ? "full width" : fmt::format("{}x{}", ad.size.width, ad.size.height);
        label(widget(*w, body, "Text", {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {}),
              fmt::format("Ad · {} · {}", size, ad.unit), std::min(18.0f, ad.size.height * 0.4f),
              Color::hex(0x30343c));
    }
    // Remembering the root is what makes the next call reuse this strip instead of building a
    // second one.
    ad.strip = root;
}

} // namespace engine::ads::detail
