/*
 * Polls the advertising facade every frame and switches a button between its pressable look and a
 * greyed one with a notice as caption. show() acts when the answer changes or after an enable; it
 * saves the caption and the graphics' colours on the way to grey, and putCaptionBack() and
 * undimChildren() restore them. onDisable runs the same restore, so the saved values do not
 * outlast the time the button is enabled.
 */
#include "frontend/VideoButton.h"

#include "common/Language.h"
#include "common/Strings.h"
#include "services/TavixAdsHelperClass.h"

void VideoButton::onEnable() {
    mShown = false;
    show(TavixAdsHelperClass::IsRewardedAvailable());
}

void VideoButton::onUpdate() {
    show(TavixAdsHelperClass::IsRewardedAvailable());
}

void VideoButton::onDisable() {
    // Shown again later, the button starts from its own look.
    putCaptionBack();
    undimChildren();
    mShown = false;
}

void VideoButton::show(bool videoReady) {
    // mShown forces the first pass after an enable, when ready may still hold an old answer.
    if (mShown && videoReady == ready) return;
    mShown = true;
    ready = videoReady;
    if (auto* button = gameObject().getComponent<engine::ui::Button>()) button->interactable = videoReady;
    if (videoReady) {
        putCaptionBack();
        undimChildren();
        return;
    }
    dimChildren();
    engine::ui::Text* text = caption.get();
    if (!text || mSwapped) return;
    mSwapped = true;
    if (auto* localized = text->gameObject().getComponent<LocalizedText>()) {
        mCaptionKey = localized->key;
        localized->key = notReadyKey;
        localized->apply();
    } else {
        mCaptionText = text->text;
        text->text = strings::get(notReadyKey);
    }
}

void VideoButton::putCaptionBack() {
    if (!mSwapped) return;
    mSwapped = false;
    engine::ui::Text* text = caption.get();
    if (!text) return;
    if (auto* localized = text->gameObject().getComponent<LocalizedText>()) {
        localized->key = mCaptionKey;
        localized->apply();
    } else {
        text->text = mCaptionText;
    }
}

void VideoButton::dimChildren() {
    // Already dimmed: a second pass would save the tinted colours as the originals and tint them
    // again.
    if (!mDimmed.empty()) return;
    auto* button = gameObject().getComponent<engine::ui::Button>();
    const engine::Color tint = button ? button->disabledTint : engine::Color(0.62f, 0.62f, 0.62f, 0.55f);
    std::vector<engine::GameObject*> todo;
    for (size_t i = 0; i < gameObject().childCount(); ++i)
        todo.push_back(gameObject().child(i));
    // Walks the whole subtree with a stack; the button's own object is not in it, just what lies
    // below.
    while (!todo.empty()) {
        engine::GameObject* o = todo.back();
        todo.pop_back();
        for (size_t i = 0; i < o->childCount(); ++i)
            todo.push_back(o->child(i));
        for (engine::ui::Graphic* g :
             {static_cast<engine::ui::Graphic*>(o->getComponent<engine::ui::Image>()),
              static_cast<engine::ui::Graphic*>(o->getComponent<engine::ui::Text>())}) {
            if (!g || g == static_cast<engine::ui::Graphic*>(caption.get())) continue;
            mDimmed.push_back({g, g->color});
            g->color = g->color * tint;
        }
    }
}

void VideoButton::undimChildren() {
    for (Dimmed& d : mDimmed)
        if (engine::ui::Graphic* g = d.graphic.get()) g->color = d.color;
    mDimmed.clear();
}
