/*
 * Simulates an ad network inside the game: loads are countdowns, creatives are drawn with the
 * engine's own UI, and no request leaves the process. Ad objects are thin handles that share an
 * AdState with one process-wide service. A load fixes its outcome at the start, the service's
 * lateUpdate counts it down, and results go into a queue that the same lateUpdate drains into the
 * owner's events. At most one full-screen ad shows at a time, while each banner has its own strip.
 * initialize must come before loads for them to succeed, and shutdown returns the service to a
 * state where it can be initialised again.
 */
#include <engine/ads/ads.h>
#include <engine/core/log.h>
#include <engine/scene/registration.h>
#include <engine/scene/world.h>
#include <engine/ui/ui.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <deque>

// Sections: state - the service - overlays - frame loop - ad objects - public functions.

namespace engine::ads {

// ---------------------------------------------------------------- state

namespace detail {

// Chooses the overlay, the timing rules and the class to which the owner pointer is cast back.
enum class Kind { Banner, Interstitial, Rewarded };
// Loading → Loaded | Failed; Loaded → Showing → Used (full-screen ads); Destroyed is final.
enum class Phase { Idle, Loading, Loaded, Failed, Showing, Used, Destroyed };

// Shared by the handle and the service's list. Queued events and banner taps hold it weakly, so
// they cannot keep a released ad alive.
struct AdState {
    uint64_t id = 0;
    Kind kind = Kind::Banner;
    std::string unit;
    AdSize size;
    AdPosition position = AdPosition::Top;
    Phase phase = Phase::Idle;
    double loadLeft = 0;              // real seconds until the load completes
    std::optional<AdError> loadError; // decided when the load starts
    AdRequest request;
    bool visible = true;           // banners
    bool showAfterLoading = false; // full-screen ads
    void* owner = nullptr;         // the BannerView / InterstitialAd / RewardedAd; null once gone
    // Empty until the first time the banner has to be drawn, then reused when it is hidden, shown
    // or reloaded.
    Ref<GameObject> strip;         // a banner's overlay root
};

} // namespace detail

using detail::AdState;
using detail::Kind;
using detail::Phase;

namespace {

// The first four can reach every kind of ad. LeavingApplication is raised for banners and
// interstitials, the last two for rewarded videos.
enum class EventType {
    Loaded,
    FailedToLoad,
    Opening,
    Closed,
    LeavingApplication,
    FailedToShow,
    EarnedReward
};

// An event waiting for its turn. If the ad is gone by then, the weak pointer fails to lock and the
// event is dropped.
struct Queued {
    std::weak_ptr<AdState> ad;
    EventType type = EventType::Loaded;
    AdError error;
    // Copied from the settings when the event is posted, so a later change of settings does not
    // alter a reward already on its way.
    Reward reward;
};

// Lives exactly as long as the full-screen ad is up. The strong pointer keeps the state alive
// meanwhile, and the widget references are tested before each use.
struct Showing {
    std::shared_ptr<AdState> ad;
    double elapsed = 0;
    double length = 0;
    bool earned = false;
    // The value of elapsed at which the reward was earned; the linger time before the automatic
    // close counts from here.
    double earnedAt = 0;
    Ref<GameObject> overlay;
    Ref<ui::Text> countdown;
    Ref<ui::Image> progress;
    Ref<GameObject> closeButton;
    Ref<ui::Text> closeLabel;
    Ref<AdOverlay> info;
};

constexpr int kFullScreenSortingOrder = 30000; // above every canvas of the game
// Lower than the full-screen order, so an interstitial or video covers the banners.
constexpr int kBannerSortingOrder = 29000;

// ---------------------------------------------------------------- the service

class Service : public WorldSystem {
  public:
    // Not owned. It is compared with the running world before anything is drawn or destroyed.
    World* world = nullptr;
    bool initialized = false;
    bool pauseOnBackground = false;
    NetworkSettings settings;
    std::map<std::string, std::unique_ptr<MediationAdapter>, std::less<>> adapters;
    std::vector<std::shared_ptr<AdState>> ads; // live ad objects, in creation order
    // Filled by post and drained in order by lateUpdate.
    std::deque<Queued> queue;
    std::optional<Showing> showing;
    std::function<void(const InitializationStatus&)> initDone;
    // Kept apart from initDone because the callback may be empty; set by initialize and cleared by
    // the next lateUpdate.
    bool initPending = false;
    uint64_t nextId = 1;
    int screenWidth = 1280;

    // The world the service draws in, when it is still the running one.
    World* liveWorld() const { return world && World::current() == world ? world : nullptr; }

    std::shared_ptr<AdState> create(Kind kind, std::string unit, void* owner) {
        auto s = std::make_shared<AdState>();
        s->id = nextId++;
        s->kind = kind;
        s->unit = std::move(unit);
        s->owner = owner;
        // The default is taken when the object is created, so changing the setting later does not
        // affect existing banners.
        s->visible = settings.bannersVisibleOnLoad;
        ads.push_back(s);
        return s;
    }

    // Handlers are never called from here, so loadAd, show and close return before game code
    // reacts and cannot be re-entered by it.
    void post(const std::shared_ptr<AdState>& ad, EventType type, AdError error = {}) {
        Queued q;
        q.ad = ad;
        q.type = type;
        q.error = std::move(error);
        q.reward = settings.reward;
        queue.push_back(std::move(q));
    }

    // Decides now whether the load will fail and leaves the waiting to lateUpdate. Callers check
    // the phase first; this overwrites it unconditionally.
    void startLoad(const std::shared_ptr<AdState>& ad, const AdRequest& request) {
        ad->request = request;
        ad->phase = Phase::Loading;
        ad->loadLeft = settings.loadSeconds;
        ad->loadError.reset();
        // The verdict stands even if the service starts afterwards: the countdown begins with the
        // first lateUpdate and ends in this error.
        if (!initialized) {
            ad->loadError = AdError{ErrorCode::Internal, "the ad service is not initialised"};
        } else if (!isValidAdUnitId(ad->unit)) {
            ad->loadError = AdError{ErrorCode::InvalidRequest,
                                    fmt::format("'{}' is not an ad-unit id (publisher/unit)", ad->unit)};
            // A malformed id needs no simulated network delay, so it fails on the next lateUpdate;
            // the other failures wait out loadSeconds.
            ad->loadLeft = 0;
        } else if (settings.failLoads ||
                   std::find(settings.failingAdUnits.begin(), settings.failingAdUnits.end(), ad->unit) !=
                       settings.failingAdUnits.end()) {
            ad->loadError = AdError{settings.failureCode, settings.failureCode == ErrorCode::NoFill
                                                              ? "no ad for this request"
                                                              : "the ad could not be loaded"};
        }
        // Reloading a banner hides the strip on screen, since Loading is not a drawable phase.
        // Other kinds pass through untouched.
        syncBanner(*ad);
    }

    // Settles the outcome chosen by startLoad. Only a failure ends early; a success may go
    // straight on to the screen.
    void finishLoad(const std::shared_ptr<AdState>& ad) {
        if (ad->loadError) {
            ad->phase = Phase::Failed;
            log::debug("ads: {} failed to load: {}", ad->unit, ad->loadError->message);
            post(ad, EventType::FailedToLoad, *ad->loadError);
            return;
        }
        ad->phase = Phase::Loaded;
        // Posted before show, so the owner hears Loaded ahead of Opening.
        post(ad, EventType::Loaded);
        if (ad->kind == Kind::Banner)
            syncBanner(*ad);
        else if (ad->showAfterLoading)
            show(ad);
    }

    // Puts a loaded full-screen ad on screen, or reports why not.
    void show(const std::shared_ptr<AdState>& ad) {
        // Both kinds log the refusal, but only a rewarded video gets an event for it. The phase is
        // unchanged, so an ad refused because another is showing stays loaded and can be shown
        // later.
        auto refuse = [&](ErrorCode code, const char* why) {
            log::warn("ads: cannot show {}: {}", ad->unit, why);
            if (ad->kind == Kind::Rewarded) post(ad, EventType::FailedToShow, AdError{code, why});
        };
        if (ad->phase != Phase::Loaded) return refuse(ErrorCode::NotReady, "the ad is not loaded");
        if (showing) return refuse(ErrorCode::AlreadyShowing, "another full-screen ad is on screen");
        ad->phase = Phase::Showing;
        Showing s;
        s.ad = ad;
        s.length = ad->kind == Kind::Rewarded ? settings.rewardedSeconds : settings.interstitialSeconds;
        // Must be in place before buildOverlay, which reads the ad from it and stores the widget
        // references in it.
        showing = std::move(s);
        buildOverlay();
        post(ad, EventType::Opening);
    }

    // Takes the full-screen ad off screen; with `notify`, its closed event follows.
    void close(bool notify) {
        if (!showing) return;
        // Copies the shared pointer, because the ad is still needed after showing is reset.
        auto ad = showing->ad;
        // The overlay is touched only while its world is the running one; otherwise just the
        // bookkeeping is cleared.
        if (World* w = liveWorld())
            if (GameObject* o = showing->overlay.get()) w->destroy(o);
        showing.reset();
        // One showing uses the ad up, whether it ran to the end or was closed early.
        if (ad->phase == Phase::Showing) ad->phase = Phase::Used;
        if (notify) post(ad, EventType::Closed);
    }

    bool closable() const {
        if (!showing) return false;
        if (showing->ad->kind == Kind::Rewarded) return true; // Skip, then Close
        // The small tolerance absorbs rounding in the summed frame times: with a limit of 5, an
        // elapsed 4.9999999 already counts.
        return showing->elapsed + 1e-6 >= settings.interstitialCloseAfterSeconds;
    }

    // Called by destroy and by the handles' destructors; repeated calls return at once.
    void release(AdState& ad) {
        if (ad.phase == Phase::Destroyed) return;
        // Has to run before the phase becomes Destroyed. It passes false because an ad being
        // released gets no closed event.
        if (showing && showing->ad.get() == &ad) close(false);
        ad.phase = Phase::Destroyed;
        ad.owner = nullptr;
        // Comes after the phase change, since Destroyed is what makes syncBanner remove the strip
        // instead of only hiding it.
        syncBanner(ad);
        // Drops the list's reference. The caller's handle still holds the state, so the reference
        // parameter stays valid here.
        std::erase_if(ads, [&](const std::shared_ptr<AdState>& s) { return s.get() == &ad; });
    }

    void lateUpdate(World& w) override;
    void syncBanner(AdState& ad);
    void buildOverlay();
    void updateOverlay();
    void dispatch(const Queued& q);
};

// Never destroyed: ad objects held in static storage may be destroyed after it otherwise.
Service& service() {
    static Service* s = new Service;
    return *s;
}

// ---------------------------------------------------------------- overlays

GameObject* widget(World& w, GameObject* parent, const char* name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot,
                   Vec2 position, Vec2 size) {
    // Creates a child with its rectangle set. Anchors run from 0 to 1 with y = 0 at the top, so
    // {0, 0} to {1, 1} spans the parent and {0.5, 1} is the middle of the bottom edge.
    GameObject* o = w.createObject(name, parent);
    auto* rt = o->addComponent<ui::RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->pivot = pivot;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return o;
}

// Returns the component so that callers can keep it and change the text later, as the countdown
// and the close label need.
ui::Text* label(GameObject* o, std::string text, float size, Color color, bool bold = false) {
    auto* t = o->addComponent<ui::Text>();
    t->text = std::move(text);
    t->fontSize = size;
    t->color = color;
    t->bold = bold;
    return t;
}

GameObject* overlayRoot(World& w, std::string name, int sortingOrder) {
    GameObject* root = w.createObject(std::move(name));
    // Keeps the overlay alive when the game loads another scene, so a scene change does not remove
    // an ad on screen.
    w.dontDestroyOnLoad(root);
    root->addComponent<ui::Canvas>()->sortingOrder = sortingOrder;
    return root;
}

// Makes the request's effect visible on the creative, for example "Test ad · non-personalised · ad
// unit 1234/9003" for a simulator device with npa set to "1".
std::string creativeCaption(const AdState& ad) {
    bool test = std::find(ad.request.testDevices().begin(), ad.request.testDevices().end(),
                          AdRequest::kSimulatorDevice) != ad.request.testDevices().end();
    return fmt::format("{}{} · ad unit {}", test ? "Test ad · " : "",
                       ad.request.nonPersonalised() ? "non-personalised" : "personalised", ad.unit);
}

// Without a running world nothing is drawn, yet the ad still counts as showing and its timers go
// on.
void Service::buildOverlay() {
    World* w = liveWorld();
    if (!w || !showing) return;
    const AdState& ad = *showing->ad;
    bool rewarded = ad.kind == Kind::Rewarded;
    GameObject* root = overlayRoot(*w, "Advertisement", kFullScreenSortingOrder);
    // Carries the ad's state as a component; updateOverlay refreshes its changing values.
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
    if (!rewarded) {
        // A tap on the creative would open the advertiser's page.
        auto* tap = creative->addComponent<ui::Button>();
        // Held weakly so the button's listener does not prolong the ad's life. The phase test
        // ignores a tap that arrives once the ad is no longer showing.
        std::weak_ptr<AdState> weak = showing->ad;
        tap->onClick.addListener(this, [this, weak] {
            if (auto a = weak.lock(); a && a->phase == Phase::Showing) {
                log::info("ads: the advertiser's page would open now");
                post(a, EventType::LeavingApplication);
            }
        });
    }
    label(widget(*w, creative, "Headline", {0, 0}, {1, 0}, {0.5f, 0}, {0, 110}, {-40, 80}),
          rewarded ? "Sample video ad: watch to the end for your reward" : "Sample video ad", 36,
          Color::white(), true);
    label(widget(*w, creative, "Caption", {0, 1}, {1, 1}, {0.5f, 1}, {0, -30}, {-40, 40}),
          creativeCaption(ad), 20, Color(1, 1, 1, 0.8f));

    GameObject* bar = widget(*w, root, "Progress", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -96}, {760, 12});
    auto* barImage = bar->addComponent<ui::Image>();
    barImage->color = Color::hex(0xffc83d);
    barImage->fillMethod = ui::FillMethod::Horizontal;
    barImage->fillAmount = 0;
    // Starts empty; the updateOverlay call at the end supplies the first text.
    auto* countdown =
        label(widget(*w, root, "Countdown", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -30}, {760, 50}), "", 28,
              Color(0.9f, 0.92f, 0.95f));

    GameObject* closeButton = widget(*w, root, "Close", {1, 0}, {1, 0}, {1, 0}, {-24, 24}, {200, 60});
    auto* closeImage = closeButton->addComponent<ui::Image>();
    closeImage->color = Color(1, 1, 1, 0.92f);
    closeImage->cornerRadius = 30;
    // Uses the public function, so a click passes the same closable test as a call from game code.
    closeButton->addComponent<ui::Button>()->onClick.addListener(this, [] { closeFullScreenAd(); });
    auto* closeLabel = label(widget(*w, closeButton, "Label", {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {}), "Close",
                             26, Color::hex(0x1b1f27), true);

    // From here on the widgets are reached only through these references. They must be set before
    // updateOverlay, which skips those that are empty.
    showing->overlay = root;
    showing->countdown = countdown;
    showing->progress = barImage;
    showing->closeButton = closeButton;
    showing->closeLabel = closeLabel;
    showing->info = info;
    updateOverlay();
}

void Service::updateOverlay() {
    if (!showing) return;
    Showing& s = *showing;
    bool rewarded = s.ad->kind == Kind::Rewarded;
    // Once the reward is earned the countdown switches to the linger time: earned at 30 with a
    // linger of 3, an elapsed of 31 leaves 2 seconds. The result is then kept from going negative.
    double left = rewarded && s.earned ? settings.rewardedLingerSeconds - (s.elapsed - s.earnedAt)
                                       : s.length - s.elapsed;
    left = std::max(0.0, left);
    // Rounds up so that 4.2 reads as 5 and zero appears only at the end. The subtraction stops a
    // rounding error such as 4.0000001 from reading as 5.
    int whole = int(std::ceil(left - 1e-6));
    bool canClose = closable();
    if (auto* t = s.countdown.get()) {
        if (rewarded)
            t->text = s.earned ? "Reward earned" : fmt::format("Reward in {} s", whole);
        else
            t->text = fmt::format("Closes in {} s", whole);
    }
    // A length of zero would divide by zero, so the bar is simply full.
    if (auto* p = s.progress.get()) p->setFillAmount(s.length > 0 ? float(s.elapsed / s.length) : 1);
    // For an interstitial the button stays hidden until closing is allowed; a video has it from
    // the start.
    if (GameObject* b = s.closeButton.get()) b->setActive(canClose);
    // Leaving before the reward is earned is a skip, and the label says so.
    if (auto* l = s.closeLabel.get()) l->text = rewarded && !s.earned ? "Skip" : "Close";
    if (auto* i = s.info.get()) {
        i->secondsLeft = float(left);
        i->rewardEarned = s.earned;
        i->closable = canClose;
    }
}

// Makes the strip match the banner's phase and visible flag. It can be called after any change,
// and calls for other kinds do nothing.
void Service::syncBanner(AdState& ad) {
    // Without the running world (after it ended) there is nothing to draw or remove.
    World* w = liveWorld();
    if (ad.kind != Kind::Banner || !w) return;
    bool wanted = ad.phase == Phase::Loaded && ad.visible;
    GameObject* strip = ad.strip.get();
    if (!wanted) {
        // A hidden strip is kept so that showing it again needs no rebuild; only a destroyed
        // banner loses it.
        if (strip) strip->setActive(false);
        if (ad.phase == Phase::Destroyed && strip) w->destroy(strip);
        return;
    }
    // The strip already exists, so size, position and text remain as they were first built.
    if (strip) {
        strip->setActive(true);
        return;
    }
    GameObject* root = overlayRoot(*w, fmt::format("Ad Banner {}", ad.id), kBannerSortingOrder);
    // Also serves as the pivot below, which keeps the strip inside the screen at the edge or
    // corner it is fixed to.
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
    bool full = ad.size.width == AdSize::kFullWidth;
    // Full width stretches between x = 0 and x = 1 and keeps only the vertical anchor: at the
    // bottom, lo is {0, 1} and hi is {1, 1}, with a size of 0 across.
    Vec2 lo = full ? Vec2{0, anchor.y} : anchor, hi = full ? Vec2{1, anchor.y} : anchor;
    GameObject* body = widget(*w, root, "Strip", lo, hi, anchor, {},
                              {full ? 0.0f : float(ad.size.width), float(ad.size.height)});
    body->addComponent<ui::Image>()->color = Color(0.93f, 0.93f, 0.9f, 0.95f);
    // The function receives a plain reference, so the owning pointer is looked up in the list to
    // give the listener something it can hold weakly.
    std::weak_ptr<AdState> weak;
    for (auto& s : ads)
        if (s.get() == &ad) weak = s;
    body->addComponent<ui::Button>()->onClick.addListener(this, [this, weak] {
        // Taps count only while an ad is loaded; the phase stays Loaded, so the banner remains up
        // after the tap.
        if (auto a = weak.lock(); a && a->phase == Phase::Loaded) {
            log::info("ads: the advertiser's page would open now");
            // Queued as a full visit in order: opened, left the application, closed.
            post(a, EventType::Opening);
            post(a, EventType::LeavingApplication);
            post(a, EventType::Closed);
        }
    });
    std::string size = full ? "full width" : fmt::format("{}x{}", ad.size.width, ad.size.height);
    // The text shrinks with low strips: a height of 50 would give 20 and is capped at 18, while 32
    // gives 12.8.
    label(widget(*w, body, "Text", {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {}),
          fmt::format("Ad · {} · {}", size, ad.unit), std::min(18.0f, ad.size.height * 0.4f),
          Color::hex(0x30343c));
    // The root is stored, not the body, so hiding or destroying the strip takes its canvas along.
    ad.strip = root;
}

// ---------------------------------------------------------------- frame loop

void Service::lateUpdate(World& w) {
    if (&w != world) return;
    // Unscaled time keeps loads and videos running at real speed when the game slows or stops its
    // own clock.
    double dt = w.time().unscaledDeltaTime();

    // Copies: finishing a load may show an ad, which may add to the list.
    for (auto ad : std::vector<std::shared_ptr<AdState>>(ads)) {
        if (ad->phase != Phase::Loading) continue;
        ad->loadLeft -= dt;
        if (ad->loadLeft <= 1e-9) finishLoad(ad);
    }

    if (showing) {
        // Refers into showing, which close resets, so it must not be used after either close call
        // below; updateOverlay tests showing again.
        Showing& s = *showing;
        s.elapsed += dt;
        if (s.ad->kind == Kind::Rewarded) {
            // The earned flag makes the reward a single event however many frames the video
            // lingers.
            if (!s.earned && s.elapsed + 1e-6 >= s.length) {
                s.earned = true;
                s.earnedAt = s.elapsed;
                post(s.ad, EventType::EarnedReward);
            }
            // With a linger of zero this closes in the frame that earned the reward. EarnedReward
            // is already queued, so it still arrives before Closed.
            if (s.earned && s.elapsed - s.earnedAt + 1e-6 >= settings.rewardedLingerSeconds) close(true);
        } else if (s.elapsed + 1e-6 >= s.length) {
            close(true);
        }
        updateOverlay();
    }

    if (initPending) {
        // Cleared before the callback runs, so the completion is reported once. The callback is
        // called directly, ahead of this frame's queued events.
        initPending = false;
        InitializationStatus status;
        for (auto& [name, a] : adapters)
            if (a->initialized()) status.readyAdapters.push_back(name);
        if (auto done = std::move(initDone)) done(status);
    }

    // Events queued by handlers wait for the next frame.
    size_t n = queue.size();
    // The extra empty test matters because a handler may call shutdown, which clears the queue
    // while n still holds the old count.
    for (size_t i = 0; i < n && !queue.empty(); ++i) {
        // Taken out of the queue before dispatch, since a handler may post new events or clear the
        // queue.
        Queued q = std::move(queue.front());
        queue.pop_front();
        dispatch(q);
    }
}

// The events every kind of ad reports; false when `q` is one of the kind's own.
template <class Ad>
bool raiseShared(Ad& a, const Queued& q) {
    // A template because it reaches the events by name on three different ad classes.
    switch (q.type) {
    case EventType::Loaded:
        a.onAdLoaded.raise();
        return true;
    case EventType::FailedToLoad:
        a.onAdFailedToLoad.raise(q.error);
        return true;
    case EventType::Opening:
        a.onAdOpening.raise();
        return true;
    case EventType::Closed:
        a.onAdClosed.raise();
        return true;
    default:
        return false;
    }
}

// Turns a queued event into a call on the owner. Events for an ad that was released in the
// meantime are dropped silently.
void Service::dispatch(const Queued& q) {
    std::shared_ptr<AdState> ad = q.ad.lock();
    if (!ad || ad->phase == Phase::Destroyed || !ad->owner) return;
    // The handler may destroy the ad object: nothing here touches it after raising.
    switch (ad->kind) {
    case Kind::Banner: {
        // The owner is an untyped pointer, so the cast is right only because each constructor
        // passes its own kind together with this.
        auto* b = static_cast<BannerView*>(ad->owner);
        if (!raiseShared(*b, q) && q.type == EventType::LeavingApplication) b->onAdLeavingApplication.raise();
        break;
    }
    case Kind::Interstitial: {
        auto* a = static_cast<InterstitialAd*>(ad->owner);
        if (!raiseShared(*a, q) && q.type == EventType::LeavingApplication) a->onAdLeavingApplication.raise();
        break;
    }
    case Kind::Rewarded: {
        auto* a = static_cast<RewardedAd*>(ad->owner);
        if (raiseShared(*a, q)) break;
        // The two events that only a rewarded video has; the second hands over the reward copied
        // at posting time.
        if (q.type == EventType::FailedToShow) a->onAdFailedToShow.raise(q.error);
        else if (q.type == EventType::EarnedReward) a->onUserEarnedReward.raise(q.reward);
        break;
    }
    }
}

} // namespace

// ---------------------------------------------------------------- sizes, requests, ids

AdSize AdSize::landscapeAnchoredAdaptive(int width) {
    // An explicit width below 1 is raised to 1, whereas kFullWidth follows the current screen
    // width at the time of the call.
    int w = width == kFullWidth ? ads::screenWidth() : std::max(1, width);
    return {w, std::clamp(int(std::lround(w / 15.0)), 50, 90)};
}

int screenWidth() {
    return service().screenWidth;
}
void setScreenWidth(int width) {
    service().screenWidth = std::max(1, width);
}

AdRequest::Builder& AdRequest::Builder::addTestDevice(std::string deviceId) {
    mTestDevices.push_back(std::move(deviceId));
    return *this;
}
AdRequest::Builder& AdRequest::Builder::addKeyword(std::string keyword) {
    mKeywords.push_back(std::move(keyword));
    return *this;
}
AdRequest::Builder& AdRequest::Builder::addExtra(std::string key, std::string value) {
    mExtras[std::move(key)] = std::move(value);
    return *this;
}

AdRequest AdRequest::Builder::build() const {
    AdRequest r;
    r.mTestDevices = mTestDevices;
    r.mKeywords = mKeywords;
    r.mExtras = mExtras;
    return r;
}

std::optional<std::string> AdRequest::extra(std::string_view key) const {
    auto it = mExtras.find(std::string(key));
    // Lets callers tell a missing key from one stored with an empty value.
    if (it == mExtras.end()) return std::nullopt;
    return it->second;
}

bool AdRequest::nonPersonalised() const {
    return extra("npa") == "1";
}

const char* errorCodeName(ErrorCode code) {
    switch (code) {
    case ErrorCode::Internal:
        return "internal";
    case ErrorCode::InvalidRequest:
        return "invalid request";
    case ErrorCode::NetworkError:
        return "network error";
    case ErrorCode::NoFill:
        return "no fill";
    case ErrorCode::NotReady:
        return "not ready";
    case ErrorCode::AlreadyShowing:
        return "already showing";
    }
    return "unknown";
}

namespace {
bool digitsSeparated(std::string_view id, char separator) {
    size_t at = id.find(separator);
    // A separator at either end leaves an empty half and is refused here.
    if (at == std::string_view::npos || at == 0 || at + 1 >= id.size()) return false;
    auto digits = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    return digits(id.substr(0, at)) && digits(id.substr(at + 1));
}
} // namespace

bool isValidAdUnitId(std::string_view id) {
    return digitsSeparated(id, '/');
}
bool isValidApplicationId(std::string_view id) {
    return digitsSeparated(id, '~');
}

// ---------------------------------------------------------------- ad objects

BannerView::BannerView(std::string adUnitId, AdSize size, AdPosition position)
    : mState(service().create(Kind::Banner, std::move(adUnitId), this)) {
    // Set after registration, which is early enough because nothing is drawn before a load
    // finishes.
    mState->size = size;
    mState->position = position;
}
BannerView::~BannerView() {
    destroy();
}

void BannerView::loadAd(const AdRequest& request) {
    if (mState->phase == Phase::Destroyed) return;
    if (mState->phase == Phase::Loading) {
        log::warn("ads: banner {} is already loading", mState->unit);
        return;
    }
    // Also reached from Loaded and Failed, so a banner can be refreshed or retried with the same
    // object.
    service().startLoad(mState, request);
}
void BannerView::show() {
    if (mState->phase == Phase::Destroyed) return;
    mState->visible = true;
    service().syncBanner(*mState);
}
void BannerView::hide() {
    if (mState->phase == Phase::Destroyed) return;
    mState->visible = false;
    service().syncBanner(*mState);
}
void BannerView::destroy() {
    service().release(*mState);
}
bool BannerView::isLoaded() const {
    return mState->phase == Phase::Loaded;
}
bool BannerView::isLoading() const {
    return mState->phase == Phase::Loading;
}
bool BannerView::isVisible() const {
    return mState->phase != Phase::Destroyed && mState->visible;
}
const std::string& BannerView::adUnitId() const {
    return mState->unit;
}
AdSize BannerView::size() const {
    return mState->size;
}
AdPosition BannerView::position() const {
    return mState->position;
}

namespace {
// A full-screen object goes through one successful load and one showing; only failed loads may be
// repeated.
void loadFullScreen(const std::shared_ptr<AdState>& ad, const AdRequest& request) {
    switch (ad->phase) {
    case Phase::Destroyed:
        return;
    case Phase::Loading:
    case Phase::Loaded:
    case Phase::Showing:
        log::warn("ads: {} is already loading or loaded", ad->unit);
        return;
    case Phase::Used:
        // One object shows one ad; a real network refuses a second load just the same.
        service().post(ad, EventType::FailedToLoad,
                       AdError{ErrorCode::Internal, "a full-screen ad shows once: create a new one"});
        return;
    case Phase::Idle:
    case Phase::Failed:
        service().startLoad(ad, request);
        return;
    }
}
} // namespace

InterstitialAd::InterstitialAd(std::string adUnitId)
    : mState(service().create(Kind::Interstitial, std::move(adUnitId), this)) {}
// Releasing here clears the owner pointer, so an event still queued cannot reach the destroyed
// object.
InterstitialAd::~InterstitialAd() {
    destroy();
}
void InterstitialAd::loadAd(const AdRequest& request) {
    loadFullScreen(mState, request);
}
bool InterstitialAd::isLoaded() const {
    return mState->phase == Phase::Loaded;
}
bool InterstitialAd::isLoading() const {
    return mState->phase == Phase::Loading;
}
void InterstitialAd::show() {
    // After destroy the call is ignored without a warning or an event.
    if (mState->phase != Phase::Destroyed) service().show(mState);
}
void InterstitialAd::setShowAfterLoading(bool show) {
    mState->showAfterLoading = show;
}
bool InterstitialAd::showAfterLoading() const {
    return mState->showAfterLoading;
}
void InterstitialAd::destroy() {
    service().release(*mState);
}
const std::string& InterstitialAd::adUnitId() const {
    return mState->unit;
}

RewardedAd::RewardedAd(std::string adUnitId)
    : mState(service().create(Kind::Rewarded, std::move(adUnitId), this)) {}
RewardedAd::~RewardedAd() {
    destroy();
}
void RewardedAd::loadAd(const AdRequest& request) {
    loadFullScreen(mState, request);
}
bool RewardedAd::isLoaded() const {
    return mState->phase == Phase::Loaded;
}
bool RewardedAd::isLoading() const {
    return mState->phase == Phase::Loading;
}
void RewardedAd::show() {
    if (mState->phase != Phase::Destroyed) service().show(mState);
}
void RewardedAd::setShowAfterLoading(bool show) {
    mState->showAfterLoading = show;
}
bool RewardedAd::showAfterLoading() const {
    return mState->showAfterLoading;
}
void RewardedAd::destroy() {
    // A video released before its end earns nothing, and events still queued for it, a reward
    // included, are not delivered.
    service().release(*mState);
}
const std::string& RewardedAd::adUnitId() const {
    return mState->unit;
}

// ---------------------------------------------------------------- public functions

NetworkSettings& settings() {
    return service().settings;
}

// Starts the service in one world. The callback runs in the next lateUpdate, not before this
// returns; a second call without shutdown in between is ignored along with its callback.
void initialize(World& world, std::function<void(const InitializationStatus&)> onComplete) {
    Service& s = service();
    if (s.initialized) {
        log::warn("ads: the ad service is already initialised");
        return;
    }
    s.world = &world;
    // From here the world calls lateUpdate, which drives loads, videos and events alike.
    world.addSystem(&s);
    s.initialized = true;
    s.initDone = std::move(onComplete);
    s.initPending = true;
    log::info("ads: simulated ad network started");
}

bool isInitialized() {
    return service().initialized;
}

void setAppPauseOnBackground(bool pause) {
    service().pauseOnBackground = pause;
}
bool appPauseOnBackground() {
    return service().pauseOnBackground;
}

std::optional<std::string> MediationAdapter::metaData(const std::string& key) const {
    auto it = mMetaData.find(key);
    if (it == mMetaData.end()) return std::nullopt;
    return it->second;
}

// Creates the adapter on first request. Each one is held by its own pointer, so a returned
// reference stays valid while others are added and ends with shutdown.
MediationAdapter& mediationAdapter(std::string_view name) {
    auto& adapters = service().adapters;
    auto it = adapters.find(name);
    if (it == adapters.end())
        it = adapters.emplace(std::string(name), std::make_unique<MediationAdapter>(std::string(name))).first;
    return *it->second;
}

// Returns a copy of the moment, so it does not follow the ad; with none on screen, the default
// state comes back.
FullScreenAdState fullScreenAd() {
    FullScreenAdState st;
    const Service& s = service();
    if (!s.showing) return st;
    st.showing = true;
    st.rewarded = s.showing->ad->kind == Kind::Rewarded;
    st.adUnitId = s.showing->ad->unit;
    st.elapsedSeconds = float(s.showing->elapsed);
    st.lengthSeconds = float(s.showing->length);
    st.rewardEarned = s.showing->earned;
    st.closable = s.closable();
    return st;
}

bool closeFullScreenAd() {
    Service& s = service();
    // False also when nothing is showing, so callers need no check of their own.
    if (!s.closable()) return false;
    s.close(true);
    return true;
}

size_t liveAdCount() {
    return service().ads.size();
}
size_t pendingEventCount() {
    return service().queue.size();
}

// Takes everything down and restores the defaults. Ad ids and the screen width are left as they
// are.
void shutdown() {
    Service& s = service();
    // Runs first, while the world is still known, so the overlay can be removed; no closed event
    // is posted.
    s.close(false);
    for (auto& ad : std::vector<std::shared_ptr<AdState>>(s.ads)) {
        if (World* w = s.liveWorld(); w && ad->strip) w->destroy(ad->strip.get());
        // Handles the game still holds keep their state, and this phase makes their later load,
        // show and destroy calls do nothing.
        ad->phase = Phase::Destroyed;
    }
    s.ads.clear();
    s.queue.clear();
    // Must precede clearing the world pointer, because liveWorld depends on it.
    if (World* w = s.liveWorld()) w->removeSystem(&s);
    s.world = nullptr;
    s.initialized = false;
    s.initPending = false;
    s.initDone = nullptr;
    s.pauseOnBackground = false;
    s.adapters.clear();
    s.settings = NetworkSettings{};
}

// Obeys the same rule as the button: an interstitial that may not be closed yet stays up.
void AdOverlay::close() {
    closeFullScreenAd();
}

// Exposes the overlay's state and its close method by name through the component registry.
void registerAdsTypes() {
    registerComponent<AdOverlay>("AdOverlay")
        .field<&AdOverlay::adUnitId>("adUnitId")
        .field<&AdOverlay::rewarded>("rewarded")
        .field<&AdOverlay::secondsLeft>("secondsLeft")
        .field<&AdOverlay::rewardEarned>("rewardEarned")
        .field<&AdOverlay::closable>("closable")
        .method<&AdOverlay::close>("close");
}

} // namespace engine::ads
