/*
 * Downloads promotional pictures into UI images and opens outside pages. Both picture components
 * hide their image at start, wait for the shared downloadPicture routine and show the image only
 * if its flag was set. WebTextFileChecker also waits for a delay, and whichever of the two
 * finishes last triggers the banner. LinkButton and HrefManager resolve setting names through
 * OutsideLinks, the first to decide whether to stay visible, the second to open a clicked link.
 */
#include "services/CrossPromotion.h"

#include "common/OutsideLinks.h"

#include <engine/core/log.h>
#include <engine/core/random.h>
#include <engine/os/os.h>
#include <engine/scene/assets.h>

// The strings and the handle are taken by value because the routine runs on over many frames. The
// flag behind shown must stay valid until the routine ends; it is written only on success, so a
// false value afterwards means failure.
engine::Routine downloadPicture(std::string url, std::filesystem::path shipped,
                                engine::Ref<engine::ui::Image> img, bool* shown) {
    engine::net::DownloadOptions options;
    options.timeoutSeconds = 10;
    // 2 shifted left by 20 bits is 2,097,152 bytes, or 2 MiB.
    options.maxBytes = 2u << 20;
    options.fileRoot = std::move(shipped);
    engine::net::Download download(url, options);
    // Polls once per frame and yields in between, so the game keeps running during the download.
    while (!download.poll())
        co_await engine::nextFrame();
    const engine::net::DownloadResult& r = download.result();
    if (!r.ok) {
        engine::log::warn("promotion picture: {}", r.error);
        co_return;
    }
    std::string error;
    auto picture = engine::net::decodePicture(r.body, error);
    if (!picture) {
        engine::log::warn("promotion picture {}: {}", url, error);
        co_return;
    }
    // Checked only now because the image may have been destroyed while the download was running.
    if (!img) co_return;
    std::string name = engine::ui::newRuntimePictureName();
    // The picture is registered under its new name before the image refers to that name.
    engine::ui::setRuntimePicture(name, std::make_shared<engine::render::Image>(std::move(*picture)));
    img->sprite = name;
    *shown = true;
}

// ---------------------------------------------------------------- WebTextFileChecker

void WebTextFileChecker::onCreate() {
    bannerDelay = float(engine::random().range(4, 7));
    // The method is invoked by name, so this string has to change along with bannerStep.
    invoke("bannerStep", bannerDelay);
}

void WebTextFileChecker::onStart() {
    // Hidden until both the picture and the delay are there.
    if (img) img->gameObject().setActive(false);
    startRoutine(loadPicture());
}

engine::Routine WebTextFileChecker::loadPicture() {
    std::string picture = url.empty() ? OutsideLinks::get("promotionBannerPicture") : url;
    co_await downloadPicture(picture, world().assets().root(), img, &mPictureShown);
    // With a delay of 5 s, a picture that arrives after 2 s is shown by bannerStep at 5 s; one
    // that arrives after 7 s is shown from here.
    if (mDue) show();
}

void WebTextFileChecker::bannerStep() {
    mDue = true;
    show();
}

void WebTextFileChecker::show() {
    if (!mPictureShown || !img) return; // no picture: the banner stays hidden
    img->gameObject().setActive(true);
    if (target) target->sendMessage("ref_OpenPoPUP", {}, false);
}

void WebTextFileChecker::OpenRealLink() {
    engine::os::openUrl(OutsideLinks::get("promotedGame"));
}

void WebTextFileChecker::GoToLink(std::string str) {
    callLink = std::move(str);
    engine::log::debug("Ok hai");
}

// ---------------------------------------------------------------- ExampleClass

void ExampleClass::onStart() {
    if (img) img->gameObject().setActive(false);
    startRoutine(downloadAndShow());
}

engine::Routine ExampleClass::downloadAndShow() {
    std::string picture = url.empty() ? OutsideLinks::get("promotionPicture") : url;
    co_await downloadPicture(picture, world().assets().root(), img, &mShown);
    downloadDone = true;
    // downloadDone is already true at this point, so it tells only that the attempt is over, not
    // that there is a picture.
    if (!mShown) co_return; // a failed download keeps the picture hidden
    if (img) img->gameObject().setActive(true);
    engine::log::debug("ok imageDone");
    if (target) target->sendMessage("ref_OpenPoPUP");
}

// ---------------------------------------------------------------- LinkButton

void LinkButton::onEnable() {
    // One setting with a value is enough to stay visible. With an empty list the loop does not run
    // and the object hides itself.
    for (const std::string& link : links)
        if (!OutsideLinks::get(link).empty()) return;
    gameObject().setActive(false);
}

// ---------------------------------------------------------------- HrefManager

void HrefManager::onStart() {
    subscribe();
}

// Shown again (a panel reopened): the links work again.
void HrefManager::onEnable() {
    // Does nothing until onStart has subscribed for the first time; after that it restores what
    // onDisable removed.
    if (mStarted) subscribe();
}

void HrefManager::subscribe() {
    mStarted = true;
    // Prevents a second handler, which would open the page twice for one click. The flag is set
    // only when a RichText was found, so a later enable tries again.
    if (mSubscribed) return;
    if (auto* rich = getComponent<engine::ui::RichText>()) {
        rich->onLinkClick.add(this, [this](const std::string& tag) { OnHrefClick(tag); });
        mSubscribed = true;
    }
}

void HrefManager::onDisable() {
    if (!mSubscribed) return;
    if (auto* rich = getComponent<engine::ui::RichText>()) rich->onLinkClick.remove(this);
    mSubscribed = false;
}

void HrefManager::OnHrefClick(std::string hrefName) {
    engine::log::debug("Click on the {}", hrefName);
    // The first entry with a matching name wins, and an unknown name opens nothing.
    for (const HyperLinkDetails& d : hyperLinkDetails)
        if (d.hyperlinkName == hrefName) {
            // A value containing "://" is opened as it stands; one such as "crossPromotion1" is
            // looked up as the name of a link setting.
            bool address = d.hyperlinkURL.find("://") != std::string::npos;
            engine::os::openUrl(address ? d.hyperlinkURL : OutsideLinks::get(d.hyperlinkURL));
            return;
        }
}
