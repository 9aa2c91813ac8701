/*
 * Gives the application its version string and a manual page built from fixed text. The page is
 * filled in a local object, summary first, then description and sections, and handed over whole at
 * the end. Nothing here reads the options, variables or files it describes, so the wording has to
 * be changed by hand whenever that behaviour changes.
 */
#include "ProgramManual.h"

#ifndef AEROLANE_VERSION
// Used only when the build defines no version; a build that does must pass a quoted string, since
// the macro stands where a string is expected.
#define AEROLANE_VERSION "0"
#endif

void describeProgram(engine::Application& app) {
    app.setVersion(AEROLANE_VERSION);
    engine::ManualPage page;
    page.summary = "sky-stunt driving game";
    // Neighbouring literals join with nothing between them, so each piece ends in its own space:
    // "on " and "scripted flights" give "on scripted flights".
    page.description = {
        {"", "Aerolane is a driving game on stunt tracks high above the clouds: ramps launch the car on "
             "scripted flights, nitro boosts it, and each level must be finished before its countdown "
             "runs out. Levels come in three missions of ten; coins buy cars and paint."},
        {"", "A plain start opens a window and goes through the start-up screens to the main menu. "
             "The menus work with the mouse, the keyboard (arrows, Return, Escape) and a gamepad. "
             "Driving: Up/W accelerate, Down/S brake, Left/Right or A/D steer, Space or Shift nitro, "
             "Escape pause, F11 fullscreen."},
        {"", "Without a display the program stops with status 2 unless --headless is given; "
             "--headless runs the game without a window, sound or GPU, for tests, scenario scripts and "
             "the autopilot."},
    };
    // Each section is a title and its pairs of term and text. The exit statuses match the 0 to 3
    // range that fuzz/scenario_script.cpp accepts; a script run ending with 4 would abort there.
    page.sections = {
        {"Environment",
         {{"AEROLANE_DATA_DIR", "Where saves live, before $XDG_DATA_HOME/aerolane and "
                                "~/.local/share/aerolane. --data-dir overrides it."},
          {"XDG_STATE_HOME", "The log file of a played run is $XDG_STATE_HOME/aerolane/aerolane.log "
                             "(~/.local/state/aerolane/aerolane.log when unset)."},
          {"AEROLANE_ADS_FILL_RATE", "The share (0 to 1) of ad requests the built-in ad network fills; 0 "
                                     "makes every load fail."},
          {"SDL_VIDEODRIVER", "offscreen draws without a display (screenshots on a machine without X)."}}},
        {"Files",
         {{"DATA/store.db", "Progress, settings and the save record (SQLite). DATA is the data directory "
                            "above; a damaged store is set aside as store.db.broken-TIME."},
          {"DATA/analytics.log", "The game's analytics events, one JSON line each (rotated past 1 MB)."},
          {"$XDG_STATE_HOME/aerolane/aerolane.log",
           "The log of the last played run; the three before it are aerolane.log.1 to .3. Attach it to a "
           "bug report."}}},
        {"Exit status",
         {{"0", "The game ended normally (with --autopilot --headless: the level was won)."},
          {"1", "A scenario expectation failed, the level was lost, or a screenshot could not be written."},
          {"2", "A bad command line or script line, or no display for a window."},
          {"3", "A scene or level failed to load (the message names the file, object and field)."}}},
        {"See also", {{"", "README.md in the source tree: controls, options, saves, QA scenarios."}}},
    };
    // The page may be left empty by the move, so additions belong above this line.
    app.setManual(std::move(page));
}
