// Frame-time statistics of a windowed run: the median, the 99th percentile and the longest
// frame, leaving out the first second (loading and the driver's first compiles).
//
//   engine::FrameTimes times;
//   times.add(frameSeconds);           // once per frame, wall-clock seconds
//   if (auto s = times.summary()) log::info("{}", s->text());
//
// Durations are counted in 0.1 ms bins up to 200 ms (beyond that only the longest is
// kept), so a run of any length costs the same few kilobytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace engine {

struct FrameTimeSummary {
    std::uint64_t frames = 0; // counted, i.e. after the first second
    double medianMs = 0;
    double p99Ms = 0;
    double longestMs = 0;
    double longestAt = 0; // seconds since the first frame, when the longest frame ended
    // "frame times after the first second: median 12.3 ms, 99th percentile 20.1 ms, longest
    // 35.0 ms (at 7.2 s), 1234 frames"
    std::string text() const;
};

class FrameTimes {
  public:
    static constexpr double kWarmUpSeconds = 1.0;
    // Adds a frame of `seconds` (ignored when not finite or negative).
    void add(double seconds);
    // Nothing until a frame after the first second was counted.
    std::optional<FrameTimeSummary> summary() const;

  private:
    static constexpr int kBins = 2000; // 0.1 ms each
    double percentileMs(double fraction) const;

    std::array<std::uint32_t, kBins> mBins{};
    std::uint64_t mOver = 0; // frames longer than the last bin
    std::uint64_t mCount = 0;
    double mClock = 0;
    double mLongest = 0, mLongestAt = 0;
};

} // namespace engine
