/*
 * Keeps on-screen words, pictures and layout in step with the player's language. The localizing
 * components share no notification: they store the strings version they last applied and compare
 * it on each update, so a language change reaches them on their next update. Language_Screen
 * starts such a change: a click plays a sound, waits, then stores the chosen name through strings.
 * FetchLanguageData works differently, reading a text index when it is enabled and picking from
 * lists set on the label.
 */
#include "common/Language.h"

#include "common/ButtonPress.h"
#include "common/Strings.h"
#include "core/SelectorData.h"

#include <engine/core/log.h>

#include <algorithm>

using engine::ui::Text;
using engine::ui::TextAnchor;

namespace {

TextAnchor mirrored(TextAnchor a) {
    switch (a) {
    case TextAnchor::UpperLeft:
        return TextAnchor::UpperRight;
    case TextAnchor::UpperRight:
        return TextAnchor::UpperLeft;
    case TextAnchor::MiddleLeft:
        return TextAnchor::MiddleRight;
    case TextAnchor::MiddleRight:
        return TextAnchor::MiddleLeft;
    case TextAnchor::LowerLeft:
        return TextAnchor::LowerRight;
    case TextAnchor::LowerRight:
        return TextAnchor::LowerLeft;
    default:
        return a;
    }
}

Text* firstChildText(engine::GameObject& o) {
    if (o.childCount() == 0) return nullptr;
    return o.child(0)->getComponent<Text>();
}

} // namespace

// ---------------------------------------------------------------- LocalizedText

void LocalizedText::onEnable() {
    apply();
}

void LocalizedText::onUpdate() {
    if (mVersion != strings::version()) apply();
}

void LocalizedText::apply() {
    // Noted before the early return, so a label with no Text or no key waits for the next change
    // instead of trying again on every update.
    mVersion = strings::version();
    Text* t = gameObject().getComponent<Text>();
    if (!t || key.empty()) return;
    // The authored alignment is kept from the first pass because later passes overwrite it on the
    // Text. Mirroring starts from this copy: UpperLeft shows as UpperRight in a right-to-left
    // language and returns to UpperLeft afterwards, and a repeated pass doesn't flip it back.
    if (!mHaveAlignment) {
        mAlignment = t->alignment;
        mHaveAlignment = true;
    }
    int language = strings::currentIndex();
    t->text = strings::get(key, language);
    t->alignment = strings::isRightToLeft(language) ? mirrored(mAlignment) : mAlignment;
}

// ---------------------------------------------------------------- LocalizedGroup

void LocalizedGroup::onEnable() {
    apply();
}

void LocalizedGroup::onUpdate() {
    if (mVersion != strings::version()) apply();
}

void LocalizedGroup::apply() {
    mVersion = strings::version();
    for (LocalizedTarget& t : texts)
        if (t.text && !t.key.empty()) t.text->text = strings::get(t.key);
}

// ---------------------------------------------------------------- SceneTextLocalizer

void SceneTextLocalizer::onStart() {
    apply();
}

void SceneTextLocalizer::onUpdate() {
    if (mVersion != strings::version()) apply();
}

void SceneTextLocalizer::apply() {
    mVersion = strings::version();
    if (!mScanned) {
        mScanned = true;
        // The scan runs once, while labels still hold their English, since the key is found from
        // that wording. Later passes rely on the stored keys, as a translated text could no longer
        // be looked up this way.
        world().forEachObject(
            [&](engine::GameObject& o) {
                if (Text* t = o.getComponent<Text>()) {
                    std::string key = strings::keyForEnglish(t->text);
                    if (!key.empty()) mTexts.push_back({t, {}, key, t->text});
                }
                if (auto* r = o.getComponent<engine::ui::RichText>()) {
                    std::string key = strings::keyForEnglish(r->text);
                    if (!key.empty()) mTexts.push_back({{}, r, key, r->text});
                }
            },
            true);
    }
    for (Seen& s : mTexts) {
        std::string* text = s.text ? &s.text->text : s.rich ? &s.rich->text : nullptr;
        // A text that differs from what was last seen or written here now belongs to other code: a
        // label found as "Coins" and since set to "120" is skipped.
        if (!text || *text != s.shown) continue;
        *text = strings::get(s.key);
        s.shown = *text;
    }
}

// ---------------------------------------------------------------- RtlMirror

void RtlMirror::onEnable() {
    apply();
}

void RtlMirror::onUpdate() {
    if (mVersion != strings::version()) apply();
}

void RtlMirror::apply() {
    mVersion = strings::version();
    bool rtl = strings::isRightToLeft(strings::currentIndex());
    // The flip below undoes itself when run twice, so it may run only when the reading direction
    // changes; a switch between two left-to-right languages must leave the children alone.
    if (rtl == mMirrored) return;
    mMirrored = rtl;
    for (size_t i = 0; i < gameObject().childCount(); ++i) {
        auto* r = gameObject().child(i)->getComponent<engine::ui::RectTransform>();
        if (!r) continue;
        // The old left anchor is saved because the next line overwrites it. Anchors 0.1 to 0.4
        // become 0.6 to 0.9, so the minimum stays below the maximum; a pivot of 0 becomes 1 and an
        // offset of 20 becomes -20.
        float minX = r->anchorMin.x;
        r->anchorMin.x = 1 - r->anchorMax.x;
        r->anchorMax.x = 1 - minX;
        r->pivot.x = 1 - r->pivot.x;
        r->anchoredPosition.x = -r->anchoredPosition.x;
    }
}

// ---------------------------------------------------------------- FetchLanguageData

const std::string* FetchLanguageData::at(const std::vector<std::string>& list, int index) {
    if (index >= 0 && size_t(index) < list.size()) return &list[size_t(index)];
    return nullptr;
}

void FetchLanguageData::onEnable() {
    ChangeButtonName();
}

void FetchLanguageData::ChangeButtonName() {
    // Stored before the early return because onUpdate uses this index for the locked, reward and
    // total labels, which may have no button names at all.
    temp = strings::textIndex(strings::currentLanguage());
    const std::string* name = at(buttonCultureNames, temp);
    if (!name) return;
    switch (bUTTON_Name) {
    case BUTTON_NAME::Color:
    case BUTTON_NAME::Purchase:
    case BUTTON_NAME::Select:
        if (Text* t = firstChildText(gameObject())) t->text = *name;
        break;
    case BUTTON_NAME::Preview:
        if (Text* t = gameObject().getComponent<Text>()) t->text = *name;
        break;
    default:
        break;
    }
}

void FetchLanguageData::onUpdate() {
    Text* t = gameObject().getComponent<Text>();
    if (!t) return;
    if (bUTTON_Name == BUTTON_NAME::LockedText) {
        if (!data || !data->Save.Locked) return;
        int focused = data->Save.FocusedItem;
        const auto& locked = *data->Save.Locked;
        // The label changes only while the focused item is locked; for an unlocked item or an
        // index outside the list it keeps its last text.
        if (focused >= 0 && size_t(focused) < locked.size() && locked[size_t(focused)])
            if (const std::string* s = at(lock_CultureNames, temp)) t->text = *s;
    } else if (bUTTON_Name == BUTTON_NAME::LevelReward || bUTTON_Name == BUTTON_NAME::Total) {
        if (const std::string* s = at(textDescription, temp)) t->text = *s;
    }
}

// ---------------------------------------------------------------- tittle_Change_Sprite

void tittle_Change_Sprite::onEnable() {
    apply();
}

void tittle_Change_Sprite::onUpdate() {
    if (mVersion != strings::version()) apply();
}

void tittle_Change_Sprite::apply() {
    mVersion = strings::version();
    bool known = false;
    int index = strings::titleIndex(strings::currentLanguage(), &known);
    if (Tittle_Image && size_t(index) < tittle_Sprites.size())
        Tittle_Image->sprite = tittle_Sprites[size_t(index)];
    if (known)
        engine::log::debug("the tittle updated value is {}", index);
    else
        engine::log::debug("the tittle updated default value is 0");
}

// ---------------------------------------------------------------- Language_Screen

void Language_Screen::onEnable() {
    refresh();
}

void Language_Screen::refresh() {
    int current = strings::currentIndex();
    for (size_t i = 0; i < ticks.size(); ++i)
        if (ticks[i]) ticks[i]->setActive(int(i) == current);
}

void Language_Screen::ButtonClicked(std::string name) {
    playButtonClick();
    startRoutine(press(std::move(name)));
}

// The name is taken by value so that the routine holds its own copy through the wait, after
// ButtonClicked has returned.
engine::Routine Language_Screen::press(std::string name) {
    co_await buttonPressWait();
    const auto& names = strings::languageNames();
    if (std::find(names.begin(), names.end(), name) == names.end()) co_return;
    strings::setLanguage(name);
    // The ticks are redrawn here because this screen doesn't watch the strings version.
    refresh();
}
