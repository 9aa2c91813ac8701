// The consent answer, killed at every write the store makes: "TermsShown" never reaches the
// disk without the answer it records.
#include "fixture.h"
#include "services/UserConsentManager.h"
#include "support/write_kills.h"

namespace {

class ConsentKills : public test::ServicesTest {};

} // namespace

TEST_F(ConsentKills, TheAnswerAndItsShownFlagAreStoredTogether) {
    for (bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        engine::prefs().setInt("userConsent", yes ? 0 : 1); // the other answer was stored before
        engine::prefs().deleteKey("TermsShown");
        auto* consent = world.createObject("Consent")->addComponent<UserConsentManager>();
        WriteKills::AllOrNothing r = WriteKills::allOrNothing([&] {
            if (yes)
                consent->OnClickYes();
            else
                consent->OnClickNo();
        });
        ASSERT_TRUE(r.report.error.empty()) << r.report.error;
        EXPECT_EQ(r.changed, (std::vector<std::string>{"TermsShown", "userConsent"}));
        for (const std::string& m : r.mixed)
            ADD_FAILURE() << m;
    }
}
