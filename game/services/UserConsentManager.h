// The privacy question. In the first scene of the build list it asks once whether
// personalised ads are allowed, stores the answer ("userConsent", "TermsShown"), starts the
// ad facade with it and then loads the next scene. In any other scene it only offers the
// privacy button, which reopens the question; an answer given there is stored and used by
// later ad requests of this run, and loads nothing.
//
// First launch:  first scene -> panel -> answer -> 1 s -> ad facade started -> 5 s -> next scene.
// Later launches: first scene -> 2 s -> ad facade started -> 5 s -> next scene.
#pragma once

#include <engine/scene/component.h>
#include <engine/scene/object.h>

class UserConsentManager : public engine::Component {
  public:
    engine::Ref<engine::GameObject> TermsPanel;    // the question with Yes and No
    engine::Ref<engine::GameObject> PrivacyButton; // reopens the panel (later scenes)
    engine::Ref<engine::GameObject> Background;    // backdrop of the first scene
    engine::Ref<engine::GameObject> PolicyPanel;   // the privacy policy, shown in-game (PrivacyPolicy)

    void onStart() override;

    void OnClickYes();
    void OnClickNo();
    // The privacy button: shows the question again.
    void ShowTermsPanel();
    // The panel's policy link: shows the policy panel (without one, the online page).
    void OpenPrivacyPolicy();
    // Timed steps, run by name.
    void LoadNextScene();
    void Loading();

  private:
    void answer(bool consent);
    bool inFirstScene();
};
