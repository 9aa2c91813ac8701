// The analytics front: the single component that starts the analytics service and reports
// the game's events. A single instance for the run (created on first use on the host
// object, or placed in a scene). It starts the service when first enabled: the dependency
// check's answer is acted on the frame after, on the main thread.
#pragma once

#include "core/Singleton.h"

#include <engine/scene/routine.h>

#include <string>

class PlimAnalytics : public Singleton<PlimAnalytics> {
  public:
    // The service's dependency check result: 0 available; 7 (other-unavailable) until known.
    int dependencyStatus = 7;
    bool quillaInitialized = false; // true once start-up succeeded
    bool IsLogEnabled = true;       // print progress lines to the log

    // Reports the event `info` without parameters. Not gated on quillaInitialized: the
    // service itself drops what comes before it is started.
    void LogEvent(std::string info);
    void LogEvent(std::string info, std::string paramenterName, int parameterValue);
    void AnalyticsLogin();
    void AnalyticsProgress();
    void AnalyticsScore();
    void AnalyticsGroupJoin();
    void AnalyticsLevelUp();
    void ResetAnalyticsData();
    void DebugLog(std::string s);

    void onStart() override;
    // Starts the service now, without waiting a frame (the program does so before its first
    // scene, so the first screen's events are kept). A later start does nothing.
    void StartNow();

  private:
    engine::Routine InitializeQuilla();
    void configureDirectory();
    // Acts on the dependency check's answer.
    void finishStart(int status);
    bool mStarting = false;
};
