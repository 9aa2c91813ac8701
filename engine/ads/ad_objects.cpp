// The ad objects a game holds (banners, interstitials, rewarded videos), requests, sizes
// and ad-unit ids.
#include "detail/service.h"

namespace engine::ads {

using namespace detail;

// The height is a fifteenth of the width, rounded and held within 50 to 90: 1280 gives 85, 600
// gives 40 and is raised to 50, 1500 gives 100 and is cut to 90.
AdSize AdSize::landscapeAnchoredAdaptive(int width) {
    int w = width == kFullWidth ? ads::screenWidth() : std::max(1, width);
    return {w, std::clamp(int(std::lround(w / 15.0)), 50, 90)};
}

int screenWidth() {
    return service().screenWidth;
}
// Never stores less than 1, so a full-width adaptive size has a positive width.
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
// Setting the same key again replaces the earlier value, while keywords and test devices
// accumulate.
AdRequest::Builder& AdRequest::Builder::addExtra(std::string key, std::string value) {
    mExtras[std::move(key)] = std::move(value);
    return *this;
}

// Copies the lists instead of moving them, so one builder can be extended and built again without
// changing earlier requests.
AdRequest AdRequest::Builder::build() const {
    AdRequest r;
    r.mTestDevices = mTestDevices;
    r.mKeywords = mKeywords;
    r.mExtras = mExtras;
    return r;
}

std::optional<std::string> AdRequest::extra(std::string_view key) const {
    auto it = mExtras.find(std::string(key));
    if (it == mExtras.end()) return std::nullopt;
    return it->second;
}

// True only for the exact value "1"; an absent key yields nullopt, which does not equal it.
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
// Accepts digits, one separator, digits. Empty halves must be refused by the position check,
// because all_of is true for an empty range. A second separator lands in the right half and fails
// the digit test: "12/34" passes, "12/" and "1/2/3" do not.
bool digitsSeparated(std::string_view id, char separator) {
    size_t at = id.find(separator);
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

// The service keeps this object's address as the owner on which events are raised, so the address
// must stay valid until destroy.
BannerView::BannerView(std::string adUnitId, AdSize size, AdPosition position)
    : mState(service().create(Kind::Banner, std::move(adUnitId), this)) {
    mState->size = size;
    mState->position = position;
}
BannerView::~BannerView() {
    destroy();
}

// Unlike a full-screen ad, a banner may load again after it has loaded; only a load still in
// progress is refused.
void BannerView::loadAd(const AdRequest& request) {
    if (mState->phase == Phase::Destroyed) return;
    if (mState->phase == Phase::Loading) {
        log::warn("ads: banner {} is already loading", mState->unit);
        return;
    }
    service().startLoad(mState, request);
}
// Records the wish even before an ad has loaded; the strip appears once the phase is Loaded as
// well.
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
// Releasing twice is harmless because the second call finds the phase Destroyed, so the destructor
// can follow an explicit destroy.
void BannerView::destroy() {
    service().release(*mState);
}
bool BannerView::isLoaded() const {
    return mState->phase == Phase::Loaded;
}
bool BannerView::isLoading() const {
    return mState->phase == Phase::Loading;
}
// Reports the show or hide wish, so it can be true while nothing has loaded yet.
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
// Gives both full-screen kinds the same rules: a fresh or failed ad may load, a busy or loaded one
// only logs a warning, and a used one reports a failure event.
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
    // Failed is treated like Idle, so the same object can retry after a failed load.
    case Phase::Idle:
    case Phase::Failed:
        service().startLoad(ad, request);
        return;
    }
}
} // namespace

InterstitialAd::InterstitialAd(std::string adUnitId)
    : mState(service().create(Kind::Interstitial, std::move(adUnitId), this)) {}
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
// Only a destroyed ad is filtered here; the service refuses the other unsuitable phases and logs
// why.
void InterstitialAd::show() {
    if (mState->phase != Phase::Destroyed) service().show(mState);
}
// The flag is read at the moment a load finishes, so setting it on an ad that is already loaded
// does not show it.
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
// An ad that is not ready produces a failed-to-show event here, where an interstitial only logs.
void RewardedAd::show() {
    if (mState->phase != Phase::Destroyed) service().show(mState);
}
void RewardedAd::setShowAfterLoading(bool show) {
    mState->showAfterLoading = show;
}
bool RewardedAd::showAfterLoading() const {
    return mState->showAfterLoading;
}
// If this video is on screen it is taken down without a closed event.
void RewardedAd::destroy() {
    service().release(*mState);
}
const std::string& RewardedAd::adUnitId() const {
    return mState->unit;
}

} // namespace engine::ads
