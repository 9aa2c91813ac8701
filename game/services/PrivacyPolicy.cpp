/*
 * Builds the policy text for the current language and puts it in the panel's body, again whenever
 * strings::version() changes between updates.
 */
#include "services/PrivacyPolicy.h"

#include "common/ButtonPress.h"
#include "common/OutsideLinks.h"
#include "common/Strings.h"

std::string PrivacyPolicy::markup(int language, bool online) {
    std::string text = strings::get("privacy.body", language);
    if (online) text += "\n\n<link=\"online\">" + strings::get("privacy.online", language) + "</link>";
    return text;
}

void PrivacyPolicy::onEnable() {
    fill();
}

void PrivacyPolicy::onUpdate() {
    if (strings::version() != mLanguageVersion) fill();
}

void PrivacyPolicy::fill() {
    // Recorded even when body is unset, so onUpdate does not call fill again on every frame.
    mLanguageVersion = strings::version();
    if (body) body->text = markup(strings::currentIndex(), !OutsideLinks::get("privacyPolicy").empty());
}

void PrivacyPolicy::Close() {
    playButtonClick();
    gameObject().setActive(false);
}
