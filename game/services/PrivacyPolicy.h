// The privacy policy, shipped with the game (the table's "privacy.body", in the player's
// language) and shown in-game as rich text on its own panel, opened from the privacy
// question and from the main menu. When the links settings name an online copy
// ("privacyPolicy"), a last line links to it (tag "online"; an HrefManager on the text
// opens it).
#pragma once

#include <engine/scene/component.h>
#include <engine/ui/ui.h>

#include <string>

class PrivacyPolicy : public engine::Component {
  public:
    engine::Ref<engine::ui::RichText> body;

    void onEnable() override;
    void onUpdate() override;
    // The panel's Close button (and Back): hides the panel, its own object.
    void Close();

    // The policy's markup in a language (text index), with the line linking to the online
    // copy or without it.
    static std::string markup(int languageIndex, bool online);

  private:
    void fill();
    unsigned mLanguageVersion = 0;
};
