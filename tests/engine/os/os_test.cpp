/*
 * Swaps the URL opener for a recorder, so the test sees which addresses openUrl() passes on
 * without starting a browser.
 */
#include <engine/os/os.h>

#include <gtest/gtest.h>

using namespace engine;

TEST(OpenUrl, OnlyPlainWebLinksReachTheBrowser) {
    std::vector<std::string> opened;
    os::setUrlOpener([&](const std::string& u) {
        opened.push_back(u);
        return true;
    });
    struct Case {
        const char* url;
        bool ok;
    };
    for (Case c : {Case{"https://example.org/game?id=1", true}, Case{"http://example.org", true},
                   Case{"file:///etc/passwd", false}, Case{"https://", false}, Case{"--help", false},
                   Case{"https://a.org/x y", false}, Case{"https://a.org/$(reboot)`", false},
                   Case{"javascript:alert(1)", false}, Case{"https://-x.org", false}}) {
        EXPECT_EQ(os::openUrl(c.url), c.ok) << c.url;
    }
    EXPECT_EQ(opened.size(), 2u);
    // The recorder refers to the local vector, so it has to be removed before the test returns.
    os::setUrlOpener(nullptr);
}
