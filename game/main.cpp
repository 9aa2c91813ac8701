// aerolane: the game's program. Wires the engine's application, the store, the game's
// types and (when there is a display) the desktop back-end.
#include "GameRun.h"
#include "ProgramManual.h"
#include "game_setup.h"
#include "game_types.h"

#include "autopilot/Autopilot.h"
#include "common/Strings.h"
#include "core/Game_Controller.h"
#include "core/LevelCatalogue.h"
#include "core/SaveNotice.h"
#include "core/SelectorData.h"
#include "editor/EditorSession.h"
#include "editor/LevelGate.h"
#include "play/EndOfLevel.h"
#include "play/Ghosts.h"
#include "play/Level_Organiser.h"
#include "play/RunRecording.h"
#include "play/Scene_Organiser.h"
#include "play/Timer.h"
#include "services/StartServices.h"
#include "track/LevelBuilder.h"

#include <engine/app/app.h>
#include <engine/audio/components.h>
#include <engine/controls/controls.h>
#include <engine/core/log.h>
#include <engine/os/os.h>
#include <engine/physics/components.h>
#include <engine/platform/desktop/desktop.h>
#ifdef __EMSCRIPTEN__
#include <engine/platform/web/web.h>
#endif
#include <engine/platform/sdl_audio/sdl_audio.h>
#include <engine/qa/scenario.h>
#include <engine/scene/assets.h>
#include <engine/scene/data_file.h>
#include <engine/scene/scene_manager.h>
#include <engine/store/prefs.h>
#include <engine/store/store.h>
#include <engine/ui/ui.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>

#include <iostream>
#include <unistd.h>

namespace {

// What `--level N [--car K] [--autopilot]` asked for.
struct PlayRequest {
    int level = 0; // 0: start from the menus
    int car = -1;  // -1: the save record's car
    int mission = 1;
    bool autopilot = false;
    int edit = 0; // --edit N: the level editor on level N
    bool reported = false;
    bool checked = false;
    engine::Ref<MissionComplete> panel; // the completion panel, looked up once
};

bool parseCount(const std::string& v, int lo, int hi, int& out, std::string& error) {
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    if (ec != std::errc() || p != v.data() + v.size() || out < lo || out > hi) {
        error = fmt::format("expected a whole number from {} to {}, got '{}'", lo, hi, v);
        return false;
    }
    return true;
}

// The piece of the level's "track" the autopilot is on (its closest racing-line point); -1
// before the first piece or without a route.
int autopilotPiece(engine::Application& app, Scene_Organiser& so) {
    auto* pilot = app.world().findObjectOfType<Autopilot>(true);
    Level_Meta* meta = so.ref_selected_level_Meta.get();
    auto* route = meta ? meta->gameObject().getComponent<AutopilotRoute>() : nullptr;
    if (!pilot || !route || pilot->closestPoint() >= route->pieces.size()) return -1;
    return route->pieces[pilot->closestPoint()];
}

// With the autopilot, one line once the level is decided: level, result, time, reward, coins.
void reportAutopilot(engine::Application& app, PlayRequest& req) {
    if (!req.autopilot || req.reported) return;
    if (Scene_Organiser::levelRefused()) { // the gameplay scene said why and went back to the menu
        req.reported = true;
        app.requestQuit(2);
        return;
    }
    Scene_Organiser* so = Game_Controller::Instance()->ref_Scene_Organiser.get();
    if (!so) return;
    if (!req.checked && so->gameObject().world().time().frameCount() > 2) {
        req.checked = true;
        if (!so->ref_selected_level_Meta) {
            engine::log::error("level {} is not in this game", Game_Controller::Instance()->selected_Level);
            req.reported = true;
            app.requestQuit(2);
            return;
        }
    }
    Timer* timer = Game_Controller::Instance()->ref_Timer.get();
    float seconds = timer ? timer->timer : 0;
    int coins = so->data ? so->data->Save.Coins : 0;
    int level = Game_Controller::Instance()->selected_Level;
    int car = Game_Controller::Instance()->active_Car_no + 1; // as the player counts them
    if (!req.panel) req.panel = app.world().findObjectOfType<MissionComplete>(true);
    MissionComplete* panel = req.panel.get();
    // Then how much of the countdown was left and where along the track the car was.
    std::string where;
    if (Level_Meta* meta = so->ref_selected_level_Meta.get())
        where = fmt::format(", {:.1f} of {:g} s left", std::max(0.0f, meta->ref_level_Info.ref_basic_Time),
                            meta->countdownTotal);
    if (int piece = autopilotPiece(app, *so); piece >= 0) where += fmt::format(", at track[{}]", piece);
    if (so->is_game_completed && panel && panel->buttons && panel->buttons->activeInHierarchy()) {
        std::printf("level %d, car %d: won in %.1f s, reward %d, coins %d%s\n", level, car, seconds,
                    panel->levelReward, coins, where.c_str());
    } else if (so->is_game_failed) {
        std::printf("level %d, car %d: lost after %.1f s, reward 0, coins %d%s\n", level, car, seconds, coins,
                    where.c_str());
    } else {
        return;
    }
    std::fflush(stdout);
    req.reported = true;
    if (app.options().headless && app.options().script.empty()) app.requestQuit(so->is_game_failed ? 1 : 0);
}

// --verify-level FILE: the gate's bar on stderr (when a terminal shows it), each run's result
// and the verdict on stdout. 0: it passes; 1: it does not; 2: the file is no level.
int verifyLevel(const std::filesystem::path& assetsDir, const std::string& file,
                const editor::GateOptions& options) {
    nlohmann::json description;
    std::string error;
    nlohmann::json node;
    if (!strings::load(assetsDir, error) || !engine::readDataFile(file, file, description, error) ||
        !level::buildNamed(description, file, node, error)) {
        std::fprintf(stderr, "aerolane: %s\n", error.c_str());
        return 2;
    }
    const bool bar = isatty(2);
    editor::GateReport report = editor::runGate(
        description, options, error, [bar](const editor::GateReport& r, const editor::GateRun& run) {
            if (bar) std::fprintf(stderr, "\r\033[K");
            std::printf("%s\n", run.describe().c_str());
            std::fflush(stdout);
            if (bar) {
                int total = int(r.runs.size()), done = r.done(), width = 30;
                std::string filled(size_t(width * done / std::max(1, total)), '#');
                std::fprintf(stderr, "[%-30s] %d/%d", filled.c_str(), done, total);
                if (done == total) std::fprintf(stderr, "\r\033[K");
            }
        });
    if (!error.empty()) {
        std::fprintf(stderr, "aerolane: %s\n", error.c_str());
        return 2;
    }
    std::printf("%s: %s\n", file.c_str(), report.summary().c_str());
    return report.passed() ? 0 : 1;
}

// What one run of the game hands to the next when a scenario script restarts the game.
struct Session {
    std::optional<engine::AppOptions> options; // the first run's, once its command line is read
    std::string recordFile;                    // its --record
    engine::qa::ScriptResume script;
};

// Everything of one run that the application's hooks (start-up, frames, taps, the run's end)
// refer to. In a browser the frames run after runGame() has handed the page back to the
// browser (engine/platform/web): its unwinding out of main() runs the destructors of
// runGame's locals on the way. So the hooks capture these members (or the objects they
// own), never runGame's locals, and in a browser the state is made on the heap and kept as
// long as the page. They go in reverse order: the recorder before the run it hooks into.
struct RunState {
    explicit RunState(std::string programName) : run(std::move(programName)) {}
    GameRun run;
    PlayRequest play;
    std::string replayFile, recordFile;    // --replay, --record
    std::unique_ptr<RunRecorder> recorder; // made once the command line is read
    engine::StoreOpenResult noStore;       // a replay's: it plays in a store of its own
    bool haveLevels = false;               // the level catalogue read, else why not
    std::string catalogueError;
};

// One run of the game, as a player's start of the program: from opening the store to the
// last save at exit. A restart (the first run's options, no --level, the scene the script
// asked for) goes through the same path.
int runGame(int argc, char** argv, Session& session) {
    // The run's objects (application, world, systems, audio) and the order they go in.
#ifdef __EMSCRIPTEN__
    RunState& state = *new RunState("aerolane"); // the page's, for as long as it is open
#else
    auto owned = std::make_unique<RunState>("aerolane");
    RunState& state = *owned;
#endif
    GameRun& run = state.run;
    PlayRequest& play = state.play;
    engine::Application& app = run.app();
    describeProgram(app);
    registerSaveRecordFormat();
    app.addCommand("store",
                   "list | get KEY | set int|float|string KEY VALUE | delete KEY | export FILE | import FILE",
                   [&app](const std::vector<std::string>& args) {
                       return engine::runStoreCommand(args, app.options().dataDir, std::cout, std::cerr);
                   });
    // The levels and missions there are: assets/data/levels.json (read again with the world).
    state.haveLevels = levels::load(app.assetsDir(), state.catalogueError);
    app.addOption("--level", "N", "start level N of the gameplay scene directly",
                  [&](const std::string& v, std::string& e) {
                      if (!state.haveLevels) {
                          e = state.catalogueError;
                          return false;
                      }
                      return parseCount(v, 1, levels::count(), play.level, e);
                  });
    // Cars are numbered 1-6 wherever a person sees them (menu, status line, this option).
    app.addOption("--car", "K", "with --level: drive car K (1-6; default: the saved choice)",
                  [&](const std::string& v, std::string& e) {
                      int k = 0;
                      if (!parseCount(v, 1, 6, k, e)) return false;
                      play.car = k - 1;
                      return true;
                  });
    app.addOption("--mission", "M", "with --level: play it as part of mission M (1-3: day, night, storm)",
                  [&](const std::string& v, std::string& e) {
                      if (!state.haveLevels) {
                          e = state.catalogueError;
                          return false;
                      }
                      return parseCount(v, 1, levels::catalogue().missions, play.mission, e);
                  });
    app.addOption("--level-file", "FILE",
                  "play the level description FILE as the level it names (its \"level\"; one past the "
                  "catalogue's last adds it), e.g. to try an edited level",
                  [&](const std::string& v, std::string& e) {
                      nlohmann::json description;
                      if (!engine::readDataFile(v, v, description, e)) return false;
                      int n = description.is_object() &&
                                      description.value("level", nlohmann::json()).is_number_integer()
                                  ? description["level"].get<int>()
                                  : 0;
                      if (n < 1) {
                          e = v + ": \"level\" is a number from 1";
                          return false;
                      }
                      if (!levels::setStandIn(n, description, e)) return false;
                      play.level = n;
                      return true;
                  });
    app.addFlag("--autopilot",
                "let the autopilot drive; with --headless, print the result and exit (0 won, 1 lost)",
                [&] { play.autopilot = true; });
    std::string &replayFile = state.replayFile, &recordFile = state.recordFile;
    app.addOption("--replay", "FILE",
                  "play back a recorded level attempt (in a window, or --headless) and check that it ends "
                  "as recorded (exit 0 when it does, 1 when not)",
                  [&](const std::string& v, std::string&) {
                      replayFile = v;
                      return true;
                  });
    app.addOption("--record", "FILE", "also write the recording of each level attempt to FILE as it ends",
                  [&](const std::string& v, std::string&) {
                      recordFile = v;
                      return true;
                  });
    app.addOption("--edit", "N",
                  "open level N in the level editor (one past the last level starts a new one); its test "
                  "drives play on a scratch save",
                  [&](const std::string& v, std::string& e) {
                      if (!state.haveLevels) {
                          e = state.catalogueError;
                          return false;
                      }
                      return parseCount(v, 1, levels::count() + 1, play.edit, e);
                  });
    // The save gate of a level, as a command: every car in every mission, in parallel runs.
    std::string verifyFile;
    editor::GateOptions gate;
    app.addOption("--verify-level", "FILE",
                  "let the autopilot play the level description FILE with every car in every mission (in "
                  "parallel runs) and say whether it wins each with at least 20 % of the countdown left "
                  "(exit 0), or which car lost where (exit 1)",
                  [&](const std::string& v, std::string&) {
                      verifyFile = v;
                      return true;
                  });
    app.addOption("--jobs", "N", "with --verify-level: runs at once (default 4)",
                  [&](const std::string& v, std::string& e) { return parseCount(v, 1, 64, gate.jobs, e); });
    app.addOption("--verify-cars", "LIST",
                  "with --verify-level: only these cars (e.g. 1,4), for quick checks; a level is saved "
                  "only after all of them",
                  [&](const std::string& v, std::string& e) {
                      gate.cars.clear();
                      size_t from = 0;
                      while (from <= v.size()) {
                          size_t comma = std::min(v.find(',', from), v.size());
                          int k = 0;
                          if (!parseCount(v.substr(from, comma - from), 1, 6, k, e)) return false;
                          gate.cars.push_back(k);
                          from = comma + 1;
                      }
                      return true;
                  });
    const bool restarted = session.options.has_value();
    if (restarted) {
        app.options() = *session.options;
        app.options().scene = session.script.scene;
        recordFile = session.recordFile;
    } else if (auto code = app.parse(argc, argv)) {
        return *code;
    }
    // Every level attempt is recorded; `--replay` plays one back instead of playing.
    state.recorder = std::make_unique<RunRecorder>(
        app, RunRecorder::Options{play.autopilot, recordFile, app.options().dataDir});
    RunRecorder& recorder = *state.recorder;
    const bool replaying = !replayFile.empty() && !app.hasCommand();
    if (replaying) {
        std::string error;
        if (!recorder.loadReplay(replayFile, error)) {
            std::fprintf(stderr, "aerolane: %s\n", error.c_str());
            return 2;
        }
        recorder.configure(app.options(), play.autopilot);
        play.level = 0;
        GhostRace::setRacesShown(false); // the run as it was played, not a race
    }
    if (play.autopilot && play.level == 0 && !replaying) play.level = 1;
    // The editor's test drives change a save of their own, thrown away at exit.
    std::filesystem::path scratch;
    if (play.edit > 0 && !restarted) {
        scratch = engine::os::makeTempFolder("aerolane-editor");
        app.options().dataDir = scratch;
        app.options().scene = editor::kEditorScene;
    }
    if (play.level > 0 && app.options().scene.empty()) app.options().scene = "NewGame";
    // A headless autopilot run that never ends its level gives up after ten minutes; a script
    // decides its own length, so only a bare autopilot run gets the limit.
    constexpr float kAutopilotLimitSeconds = 600;
    bool autopilotLimit = play.autopilot && !replaying && app.options().headless &&
                          app.options().frames < 0 && app.options().seconds < 0 &&
                          app.options().script.empty();
    if (autopilotLimit) app.options().seconds = kAutopilotLimitSeconds;
    if (app.hasCommand()) return app.runCommand();
    if (!verifyFile.empty()) {
        if (!state.haveLevels) {
            std::fprintf(stderr, "aerolane: %s\n", state.catalogueError.c_str());
            return 2;
        }
        gate.missions = levels::catalogue().missions;
        return verifyLevel(app.assetsDir(), verifyFile, gate);
    }

    // A window unless headless. Without a display there is nothing to play in: the program
    // says so and stops, rather than wait at a question nobody can see (a browser page is
    // always a display).
#ifndef __EMSCRIPTEN__
    if (!app.options().headless && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !std::getenv("SDL_VIDEODRIVER")) {
        if (!app.options().screenshot.empty())
            std::fprintf(stderr, "aerolane: --screenshot needs a display to draw on and none was found "
                                 "(DISPLAY and WAYLAND_DISPLAY are not set); run it under xvfb-run, or with "
                                 "SDL_VIDEODRIVER=offscreen to draw without one\n");
        else
            std::fprintf(stderr, "aerolane: no display found (DISPLAY and WAYLAND_DISPLAY are not set), so "
                                 "there is no window to play in; use --headless to run without one (e.g. "
                                 "--headless --level 1 --autopilot), or ./play for a demo\n");
        return 2;
    }
#endif
    if (!restarted) {
        session.options = app.options();
        session.recordFile = recordFile;
        // The log file, for a bug report: opened once a process (a scenario's restart keeps it).
        if (std::filesystem::path file = app.logFile(); !file.empty()) {
            std::string error;
            if (!engine::log::openFile(file, error))
                engine::log::warn("{}; this run logs to stderr only", error);
        }
    }

    // Saves live in the data directory; without it the game still runs, remembering nothing.
    // A replay plays in a store of its own, filled from the recording.
    engine::StoreOpenResult& opened = replaying ? state.noStore : run.openStore(app.options().dataDir);
    if (opened) {
        // Told once, in one line; the store keeps the changes and retries.
        if (!opened.readOnlyReason.empty())
            std::fprintf(stderr, "aerolane: saves are read-only this run (%s); the save itself is fine\n",
                         opened.readOnlyReason.c_str());
        opened.store->onUnsaved([&app](const std::string& why) {
            std::fprintf(stderr,
                         "aerolane: progress cannot be saved right now: %s; it is kept and saved when "
                         "that works again\n",
                         why.c_str());
            showSaveNotice(app.world(), "Progress can't be saved right now: " + shortSaveReason(why) +
                                            ". It is kept and saved later.");
        });
    } else if (!replaying) {
        engine::log::error("{}; progress will not be saved this run", opened.error);
    }

    run.openAudio(app.options().headless);
    if (replaying)
        app.onStartup([&recorder](engine::Application& a, std::string&) {
            recorder.restoreStoreAndTime(a.world());
            return true;
        });
    app.onStartup([&run, &recorder, &play, &opened, replaying](engine::Application& a, std::string&) {
        setupGameWorld(a.world(), a.loader(), a.assetsDir(), a.generatedDir());
        startServices(a.world(), {a.options().headless, a.options().scene});
        if (opened && !opened.readOnlyReason.empty())
            showSaveNotice(a.world(), "Saves are read-only this run: " +
                                          shortSaveReason(opened.readOnlyReason) + ". Your save is fine.");
        engine::controls::installDrivingControls(run.startPhysics());
        engine::controls::installScenarioHooks();
        engine::controls::applyStoredBindings();
        a.world().addSystem(&run.sound());
        engine::os::setQuitHandler([&a] { a.requestQuit(0); });
        // Routes taps to the UI (scripts tap buttons through it; the window's pointer input too).
        engine::ui::UiSystem& ui = run.startUi();
        engine::qa::hooks().click = [&ui](engine::GameObject& o, std::string& error) {
            return ui.tap(o, error);
        };
        recorder.attachUi(ui);
        if (replaying) recorder.restoreSelections(a.world());
        editor::session().buildNodes = [&a](const nlohmann::json& nodes, engine::GameObject* parent,
                                            std::string& error) {
            return a.loader().buildNow(a.world(), nodes, parent, "level editor", error);
        };
        editor::session().assetsDir = a.assetsDir();
        if (play.edit > 0 && !editor::session().open) {
            std::string error;
            if (!editor::openLevel(a.assetsDir(), play.edit, error)) {
                std::fprintf(stderr, "aerolane: %s\n", error.c_str());
                return false;
            }
            if (auto* data = a.world().assets().find<SelectorData>("SelectorData")) data->LoadDataVault();
        }
        if (play.level > 0) {
            // Straight into a level: the selections the menus would have made.
            Game_Controller::Instance()->selected_Level = play.level;
            Game_Controller::Instance()->selected_Mission = play.mission;
            if (auto* data = a.world().assets().find<SelectorData>("SelectorData")) {
                data->LoadDataVault();
                if (play.car >= 0) data->Save.itemSelectedIndex = play.car;
            }
        }
        a.world().scenes().setSceneLoadedHandler([&a, &play](const std::string&) {
            if (!play.autopilot && !(editor::session().drive.active && editor::session().drive.autopilot))
                return;
            if (auto* pilot = a.world().findObjectOfType<Autopilot>(true)) pilot->setEnabled(true);
        });
        return true;
    });
    app.onFrame([&play, &opened, replaying](engine::Application& a) {
        if (!replaying) reportAutopilot(a, play);
        editor::watchTestDrive(a.world());
        if (opened && opened.store->unsavedCount() > 0) opened.store->retryUnsavedIfDue();
    });

#ifdef __EMSCRIPTEN__
    // The browser keeps the saves in IndexedDB: when it refuses to, the player hears it as
    // of a full disk.
    engine::web::onSaveFailed([&app](const std::string& why) {
        std::fprintf(stderr, "aerolane: progress cannot be saved right now: %s\n", why.c_str());
        showSaveNotice(app.world(), "Progress can't be saved right now: the browser's storage is full or "
                                    "switched off. It is kept and saved later.");
    });
    if (!app.options().headless) app.setPlatform(engine::createWebPlatform([&run] { return run.ui(); }));
#else
    if (!app.options().headless) app.setPlatform(engine::createDesktopPlatform([&run] { return run.ui(); }));
#endif
    app.setScriptRunner([&session](engine::Application& a, const std::string& file) {
        return engine::qa::runScriptFrom(a, file, session.script);
    });
    engine::qa::hooks().singleton = [](engine::World&, const engine::reflect::TypeDesc& type) {
        return createSingleton(type);
    };
    int code = app.run();
    if (!scratch.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(scratch, ec);
    }
    if (autopilotLimit && app.loopSeconds() >= kAutopilotLimitSeconds - 0.5f)
        std::fprintf(stderr,
                     "aerolane: stopped after %.0f s of game time, the limit of a headless autopilot run "
                     "(--seconds S sets another)\n",
                     double(kAutopilotLimitSeconds));
    if (opened && opened.store->unsavedCount() > 0 && !opened.store->retryUnsaved())
        engine::log::error("store: {} change(s) could not be saved: {}", opened.store->unsavedCount(),
                           opened.store->unsavedReason());
    return code;
}

} // namespace

int main(int argc, char** argv) {
#ifdef __EMSCRIPTEN__
    Session& session = *new Session; // main() returns while the page's frames go on
#else
    Session session;
#endif
    int code = runGame(argc, argv, session);
    // A scenario's `restart`: the run above is gone (store closed, world torn down); the
    // next one starts afresh in the same process.
    while (session.script.restart)
        code = runGame(argc, argv, session);
    return code;
}
