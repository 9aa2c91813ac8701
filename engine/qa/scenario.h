// The QA scenario runner: drives the real game from a script, between frames, as input
// would. Used for end-to-end tests, checking a flow by hand and reproducing bugs.
//
//   aerolane --headless --script tests/scenarios/win_level1.txt
//
// One command per line; `#` starts a comment; arguments with spaces in double quotes.
//   load SCENE | frames N | seconds S
//   click PATH                          press and release the button on that object
//   call PATH COMPONENT METHOD [ARG]    also: call @ASSET METHOD [ARG]
//   set PATH COMPONENT FIELD VALUE      also: set @ASSET FIELD VALUE
//   expect PATH COMPONENT FIELD OP VALUE    OP: == != < <= > >= ; also: expect @ASSET FIELD OP VALUE
//   expect-active PATH true|false       (an object that does not exist counts as inactive)
//   until PATH COMPONENT FIELD OP VALUE SECONDS   runs frames until it holds (fails after SECONDS)
//   until-active PATH true|false SECONDS
//   expect-scene SCENE
//   key-set int|float|string KEY VALUE | key-delete KEY | expect-key KEY OP VALUE | expect-key KEY absent
//                                       (what the game caches from the store follows key-set/key-delete)
//   hold ACTION | release ACTION        throttle brake left right nitro reset camera back pause
//                                       confirm menu_up menu_down menu_left menu_right
//   press KEY                           a key or gamepad button goes down at the start of the
//                                       next frame and up at the start of the one after, both
//                                       frames run (keys: A..Z 0..9 Up Down Left Right Space
//                                       Return Escape Tab Backspace LeftShift F1..F12 Pause
//                                       KeypadEnter...; pad: PadA PadB PadX PadY PadStart PadBack
//                                       PadUp PadDown PadLeft PadRight PadLeftShoulder
//                                       PadRightShoulder PadLeftTrigger PadRightTrigger...)
//   teleport PATH X Y Z
//   clock-offset SECONDS                shifts the local date and time the game sees
//   window-focus lost|back              as the window going to the background and coming back
//                                       (the game is told; headless, nothing holds it still)
//   expect-log TEXT                     the log since the previous expect-log contains TEXT
//   expect-event NAME [PARAM]           an analytics event NAME was reported after the one the
//                                       previous expect-event matched (PARAM: one of its
//                                       parameters' values, or NAME=VALUE)
//   expect-url TEXT                     the last URL the game opened contains TEXT
//   restart [SCENE]                     ends this run of the game and starts another in the
//                                       same process on the same data directory, as a player
//                                       who quits and comes back (store reopened, settings and
//                                       save record read again, a plain start in the build
//                                       list's first scene, or in SCENE); the script goes on
//                                       there, with its counts and its clock-offset
// Paths start at a scene root ("/Canvas/Pause Panel/Resume"); fields may be nested and
// indexed ("ref_level_Info.ref_basic_Time", "Save.Pos_Save_Index[2]", "list.size").
// Naming a component of a single-instance type on /-SingletonManager creates it.
// Numbers compare within 1e-4, texts exactly. Prints a line per expect and ends with
// "N passed, N failed"; exit 1 if any failed, 2 for a line it cannot run. A fault the game
// reports while the script runs (engine/core/fault.h) counts as a failed line.
#pragma once

#include <engine/app/app.h>

#include <functional>
#include <string>

namespace engine::qa {

// What the runner needs from modules it does not know (UI, input, single instances).
struct ScenarioHooks {
    // Presses and releases the button on `object` as a tap would.
    std::function<bool(GameObject& object, std::string& error)> click;
    // Holds or releases an input action.
    std::function<bool(const std::string& action, bool held, std::string& error)> input;
    // Creates the single instance of a component type on the host object.
    std::function<Component*(World& world, const reflect::TypeDesc& type)> singleton;
    // Moves an object (the physics layer also moves its body and stops it).
    std::function<void(GameObject& object, Vec3 position)> teleport;
};
// The current engine context's hooks (empty in a fresh context).
ScenarioHooks& hooks();

// The usage line of every command, one a line, in the order of the list above (a script
// line the runner does not know prints it).
std::string scriptUsage();

// Where a script stands when its `restart` ends the run: the program tears the run down,
// starts a new one and calls runScriptFrom again with the same ScriptResume, which goes on
// from `nextLine`. A run that ends otherwise leaves `restart` false.
struct ScriptResume {
    bool restart = false;
    std::string scene; // where the next run starts (empty: the build list's first scene)
    int nextLine = 0;  // 0: the script starts from its first line
    int passed = 0, failed = 0;
    double clockOffset = 0; // the machine's clock does not change with a restart of the game
};

// Runs the script in `file` against the application's world; returns the exit code.
int runScriptFrom(Application& app, const std::string& file, ScriptResume& resume);
// The same for programs that cannot restart: a `restart` line ends the script with exit 2.
int runScript(Application& app, const std::string& file);

} // namespace engine::qa
