// The privacy policy shipped in-game and the buttons of outside pages that may not be set.
#include "common/OutsideLinks.h"
#include "common/Strings.h"
#include "fixture.h"
#include "services/CrossPromotion.h"
#include "services/PrivacyPolicy.h"

#include <engine/os/os.h>

#include <filesystem>

using test::ServicesTest;

namespace {

// Fixture that builds the policy panel closed, with a child "Body" holding the rich text and its
// link handler, so a test can choose the link setting before the panel first opens. Addresses the
// game would open land in `opened` instead of a browser.
struct Policy : ServicesTest {
    Policy() {
        std::string error;
        EXPECT_TRUE(strings::load(std::filesystem::path(AEROLANE_SOURCE_DIR) / "assets", error)) << error;
        // The opener captures `this`, so the destructor has to remove it before the fixture's
        // members are gone.
        engine::os::setUrlOpener([this](const std::string& url) {
            opened = url;
            return true;
        });
        saved = OutsideLinks::current().privacyPolicy;
        panel = world.createObject("Policy");
        panel->setActive(false);
        policy = panel->addComponent<PrivacyPolicy>();
        engine::GameObject* text = world.createObject("Body", panel);
        policy->body = text->addComponent<engine::ui::RichText>();
        // The tag "online" maps to the name of a link setting, not to an address, so the click
        // follows what the test stores in that setting.
        text->addComponent<HrefManager>()->hyperLinkDetails = {{"online", "privacyPolicy"}};
    }
    // Link settings, language and URL opener are shared by the whole process; each is put back so
    // that later tests don't inherit them.
    ~Policy() override {
        OutsideLinks::current().privacyPolicy = saved;
        strings::setLanguage("");
        engine::os::setUrlOpener(nullptr);
    }
    engine::GameObject* panel = nullptr;
    PrivacyPolicy* policy = nullptr;
    std::string saved, opened;
};

TEST_F(Policy, ShowsTheShippedTextAndTheOnlineCopyOnlyWhenTheLinksNameOne) {
    OutsideLinks::current().privacyPolicy.clear(); // as shipped: no online copy
    panel->setActive(true);
    seconds(0.05f);
    EXPECT_EQ(policy->body->text, strings::get("privacy.body"));
    EXPECT_NE(policy->body->text.find("store.db"), std::string::npos) << "what the game keeps, and where";
    EXPECT_FALSE(policy->body->clickLink("online")) << "no link to an online copy";

    // Closing and reopening makes the panel build its text again, now with an address set.
    panel->setActive(false);
    OutsideLinks::current().privacyPolicy = "https://policy.example/aerolane";
    panel->setActive(true);
    seconds(0.05f);
    // Position 0 means the shipped text still comes first, with the online line added to it.
    EXPECT_EQ(policy->body->text.find(strings::get("privacy.body")), 0u);
    EXPECT_NE(policy->body->text.find(strings::get("privacy.online")), std::string::npos);
    EXPECT_TRUE(policy->body->clickLink("online"));
    EXPECT_EQ(opened, "https://policy.example/aerolane");

    // The language changes while it shows: the texts follow.
    strings::setLanguage("French");
    seconds(0.05f);
    // The expected markup is made after the language switch; the French phrase checked next keeps
    // the test from passing if both texts had stayed in the old language.
    EXPECT_EQ(policy->body->text, PrivacyPolicy::markup(4, true));
    EXPECT_NE(policy->body->text.find("Lire la dernière version en ligne</link>"), std::string::npos);
    policy->Close();
    EXPECT_FALSE(panel->activeSelf());
}

// A desktop may have no store page to offer: its buttons hide, whatever opens them.
TEST_F(ServicesTest, AButtonWhoseStorePageIsEmptyHidesItself) {
    const std::string rate = OutsideLinks::current().rateUs;
    // A name that is no setting must act like an empty one: the button hides.
    struct Case {
        const char* link;
        std::string value;
        bool shown;
    } cases[] = {
        {"rateUs", "https://store.example/app", true}, {"rateUs", "", false}, {"noSuchLink", "", false}};
    for (const Case& c : cases) {
        OutsideLinks::current().rateUs = c.value;
        engine::GameObject* holder = world.createObject("Menu");
        // The holder is inactive while the button is added, so `links` is filled in before the
        // button first wakes.
        holder->setActive(false);
        engine::GameObject* button = world.createObject("Rate Us", holder);
        button->addComponent<LinkButton>()->links = {c.link};
        holder->setActive(true);
        EXPECT_EQ(button->activeSelf(), c.shown) << c.link << " = '" << c.value << "'";
        holder->setActive(false); // shown again with the menu: the same answer
        holder->setActive(true);
        EXPECT_EQ(button->activeSelf(), c.shown) << c.link << " = '" << c.value << "'";
        world.destroy(holder);
        seconds(0.05f);
    }
    // The checks above are EXPECTs, which don't leave the function, so the setting is put back
    // even after a failed case.
    OutsideLinks::current().rateUs = rate;
}

} // namespace
