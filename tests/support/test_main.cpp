// The test programs' main: every test runs in an engine context of its own, made before its
// fixture and ended after it, so nothing a test leaves in prefs(), the input state, the
// scenario hooks, analytics or the ad network reaches the next one (in any order, repeated).
// A fault the code reports (engine/core/fault.h) fails the test that caused it; a test that
// provokes one on purpose installs its own handler. The locale variables are those of the C
// locale, whatever the machine's.
#include <engine/core/context.h>
#include <engine/core/fault.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

class FreshContextPerTest : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        mContext = std::make_unique<engine::Context>();
        engine::setFaultHandler([](const std::string& message) { ADD_FAILURE() << "fault: " << message; });
    }
    void OnTestEnd(const testing::TestInfo&) override { mContext.reset(); }
    std::unique_ptr<engine::Context> mContext;
};

} // namespace

int main(int argc, char** argv) {
    // The game's first language follows the system's: tests see the same one on every
    // machine (a test of that choice sets these itself).
    for (const char* var : {"LC_ALL", "LC_MESSAGES"})
        unsetenv(var);
    setenv("LANG", "C", 1);
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FreshContextPerTest);
    return RUN_ALL_TESTS();
}
