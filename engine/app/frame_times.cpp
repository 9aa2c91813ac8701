/*
 * Sorts frame durations into a fixed histogram as they arrive and reads percentiles from it on
 * request, so no single frame is stored. The longest frame is tracked separately in seconds
 * because the bins lose its exact length.
 */
#include <engine/app/frame_times.h>

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace engine {

std::string FrameTimeSummary::text() const {
    return fmt::format("frame times after the first second: median {:.1f} ms, 99th percentile {:.1f} ms, "
                       "longest {:.1f} ms (at {:.1f} s), {} frames",
                       medianMs, p99Ms, longestMs, longestAt, frames);
}

void FrameTimes::add(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return;
    mClock += seconds;
    // Tests the frame's start: one running from 0.9 s to 1.2 s is left out.
    if (mClock - seconds < kWarmUpSeconds) return; // began within the first second
    ++mCount;
    double ms = seconds * 1000.0;
    int bin = int(ms * 10.0);
    if (bin < kBins)
        ++mBins[std::size_t(bin)];
    else
        ++mOver;
    if (seconds > mLongest) {
        mLongest = seconds;
        mLongestAt = mClock;
    }
}

// The upper edge of the bin holding that fraction of the frames (never above the longest).
double FrameTimes::percentileMs(double fraction) const {
    const auto wanted = std::uint64_t(std::ceil(fraction * double(mCount)));
    std::uint64_t seen = 0;
    for (int i = 0; i < kBins; ++i) {
        seen += mBins[std::size_t(i)];
        // Bin 123 covers 12.3 to 12.4 ms and reports 12.4. Ranks beyond the last bin fall through
        // to the longest frame.
        if (seen >= wanted && seen > 0) return std::min((i + 1) / 10.0, mLongest * 1000.0);
    }
    return mLongest * 1000.0;
}

std::optional<FrameTimeSummary> FrameTimes::summary() const {
    if (mCount == 0) return std::nullopt;
    return FrameTimeSummary{mCount, percentileMs(0.5), percentileMs(0.99), mLongest * 1000.0, mLongestAt};
}

} // namespace engine
