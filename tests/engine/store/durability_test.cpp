// A writer killed at random instants, mid-commit included, never leaves a torn or lost value.
#include "store_fixture.h"

#include <engine/core/log.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <random>

using namespace engine;

namespace {

// The text written with counter n: long enough to span several database pages, and
// self-checking, so a torn write would show.
std::string payload(std::int32_t n) {
    std::string unit = "<n>" + std::to_string(n) + "</n>";
    std::string s;
    while (s.size() < 6000)
        s += unit;
    return s;
}

// In the child: writes counter n+1, n+2, ... and its payload, each durably, and reports n on
// `report` after each setInt has returned. Never returns.
[[noreturn]] void writeForever(const std::filesystem::path& dir, int report) {
    log::setStderrEnabled(false);
    StoreOpenResult r = KeyValueStore::open(dir);
    if (!r) _exit(3);
    std::int32_t n = r.store->getInt("counter");
    for (;;) {
        ++n;
        if (!r.store->setString("payload", payload(n))) _exit(4);
        if (!r.store->setInt("counter", n)) _exit(4);
        if (write(report, &n, sizeof n) != sizeof n) _exit(5);
    }
}

} // namespace

TEST(KeyValueStoreDurability, KilledWriterLeavesOldOrNewValues) {
    TempDir dir;
    {
        auto s = openOrFail(dir.path());
        ASSERT_TRUE(s->setString("payload", payload(0)));
        ASSERT_TRUE(s->setInt("counter", 0));
    }
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> delayUs(0, 40000);
    std::int32_t confirmed = 0; // the highest counter the child reported as written
    constexpr int kKills = 40;
    int progressed = 0; // rounds in which the child got at least one write through
    std::int32_t previous = 0;
    for (int round = 0; round < kKills; ++round) {
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            writeForever(dir.path(), fds[1]);
        }
        close(fds[1]);
        // Drain reports until the kill moment, so the child never blocks on a full pipe.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(delayUs(rng));
        auto drain = [&](int timeoutMs) {
            pollfd p{fds[0], POLLIN, 0};
            while (poll(&p, 1, timeoutMs) > 0) {
                std::int32_t buf[256];
                ssize_t got = read(fds[0], buf, sizeof buf);
                if (got <= 0) return;
                for (ssize_t i = 0; i < got / ssize_t(sizeof(std::int32_t)); ++i)
                    confirmed = buf[i];
                timeoutMs = 0;
            }
        };
        // Even rounds first wait for a write to get through (so the kill lands mid-stream
        // however slow the disk); odd rounds may also kill the child while it opens.
        if (round % 2 == 0) {
            auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (confirmed == previous && std::chrono::steady_clock::now() < giveUp)
                drain(5);
            deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(delayUs(rng) / 4);
        }
        while (std::chrono::steady_clock::now() < deadline)
            drain(1);
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer stopped by itself, status " << status;
        drain(0);
        close(fds[0]);

        StoreOpenResult r = KeyValueStore::open(dir.path());
        ASSERT_TRUE(r) << r.error;
        ASSERT_TRUE(r.setAside.empty()) << "round " << round;
        std::int32_t counter = r.store->getInt("counter", -1);
        std::string text = r.store->getString("payload");
        // Every reported write survived; at most the one in flight went further.
        ASSERT_GE(counter, confirmed) << "round " << round;
        ASSERT_LE(counter, confirmed + 1) << "round " << round;
        // The payload is whole: the one written with the counter, or the next one in flight.
        ASSERT_TRUE(text == payload(counter) || text == payload(counter + 1)) << "round " << round;
        if (counter > previous) ++progressed;
        previous = confirmed = counter;
    }
    EXPECT_GE(progressed, kKills / 2); // the kills landed while writes were going on
}
