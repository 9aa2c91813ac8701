/*
 * Brings the analytics service up and forwards events to it. Start-up runs at once through
 * StartNow or across a frame through InitializeQuilla; both choose the event folder, run the
 * dependency check and pass its answer to finishStart, which turns collection on and logs the
 * login event.
 */
#include "services/PlimAnalytics.h"

#include <engine/analytics/analytics.h>
#include <engine/core/log.h>
#include <engine/store/prefs.h>

namespace analytics = engine::analytics;

void PlimAnalytics::onStart() {
    if (!mStarting) startRoutine(InitializeQuilla());
}

void PlimAnalytics::configureDirectory() {
    // Without a folder set by the program, events go beside the saves (when they are on disk).
    if (analytics::options().directory.empty() && !engine::prefs().path().empty()) {
        // Starts from a copy of the present options, so configure receives the other ones
        // unchanged.
        analytics::Options o = analytics::options();
        o.directory = engine::prefs().path().parent_path();
        analytics::configure(o);
    }
}

void PlimAnalytics::StartNow() {
    if (mStarting) return;
    // Set before any work, so a later onStart finds it true and leaves the service alone. It is
    // never cleared, so neither path retries a failed check.
    mStarting = true;
    configureDirectory();
    finishStart(int(analytics::checkAndFixDependencies()));
}

engine::Routine PlimAnalytics::InitializeQuilla() {
    mStarting = true;
    configureDirectory();
    analytics::DependencyStatus status = analytics::checkAndFixDependencies();
    co_await engine::nextFrame();
    finishStart(int(status));
}

void PlimAnalytics::finishStart(int status) {
    // Stored before the test, so a failing result can be read too; quillaInitialized then stays
    // false.
    dependencyStatus = status;
    if (status != int(analytics::DependencyStatus::Available)) {
        engine::log::error("Could not resolve all analytics dependencies: {} ({})", dependencyStatus,
                           analytics::dependencyStatusName(analytics::DependencyStatus(status)));
        return;
    }
    DebugLog("Enabling data collection.");
    analytics::setAnalyticsCollectionEnabled(true);
    DebugLog("Set user properties.");
    quillaInitialized = true;
    AnalyticsLogin();
}

void PlimAnalytics::LogEvent(std::string info) {
    analytics::logEvent(info);
    // Written whatever IsLogEnabled says, unlike the DebugLog lines; the overload with a parameter
    // logs nothing.
    engine::log::debug("analytics event {}", info);
}

void PlimAnalytics::LogEvent(std::string info, std::string paramenterName, int parameterValue) {
    analytics::logEvent(info, paramenterName, parameterValue);
}

void PlimAnalytics::AnalyticsLogin() {
    DebugLog("Logging a login event.");
    analytics::logEvent(analytics::kEventLogin);
}

void PlimAnalytics::AnalyticsProgress() {
    DebugLog("Logging a progress event.");
    analytics::logEvent("progress", "percent", 0.4);
}

void PlimAnalytics::AnalyticsScore() {
    DebugLog("Logging a post-score event.");
    analytics::logEvent(analytics::kEventPostScore, analytics::kParameterScore, 42);
}

void PlimAnalytics::AnalyticsGroupJoin() {
    DebugLog("Logging a group join event.");
    analytics::logEvent(analytics::kEventJoinGroup, analytics::kParameterGroupId, "spoon_welders");
}

void PlimAnalytics::AnalyticsLevelUp() {
    DebugLog("Logging a level up event.");
    analytics::logEvent(analytics::kEventLevelUp, {{analytics::kParameterLevel, int64_t(5)},
                                                   {analytics::kParameterCharacter, std::string("mrspoon")},
                                                   {"hit_accuracy", 3.14}});
}

void PlimAnalytics::ResetAnalyticsData() {
    DebugLog("Reset analytics data.");
    analytics::resetAnalyticsData();
}

void PlimAnalytics::DebugLog(std::string s) {
    // The text goes in as an argument, not as the format, so braces in it print as they are.
    if (IsLogEnabled) engine::log::debug("{}", s);
}
