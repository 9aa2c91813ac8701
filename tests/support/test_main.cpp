// The test programs' main: every test runs in an engine context of its own, made before its
// fixture and ended after it, so nothing a test leaves in prefs(), the input state, the
// scenario hooks, analytics or the ad network reaches the next one (in any order, repeated).
// A fault the code reports (engine/core/fault.h) fails the test that caused it; a test that
// provokes one on purpose installs its own handler.
#include <engine/core/context.h>
#include <engine/core/fault.h>

#include <gtest/gtest.h>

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
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FreshContextPerTest);
    return RUN_ALL_TESTS();
}
