// The process-wide store the game reads and writes everywhere ("Gold", "UnlockedMissions",
// the save record...).
//
//   engine::prefs().setInt("Gold", engine::prefs().getInt("Gold") + 100);
//
// The store belongs to the current engine context (engine/core/context.h). The program
// installs the file store it opened at start-up with setPrefs(). Until then (and in unit
// tests, which need no setup) prefs() is the context's store that lives in memory only and
// starts empty: a fresh context starts with an empty one.
#pragma once

#include <engine/store/store.h>

namespace engine {

// The installed store, or the context's in-memory store when none is installed.
KeyValueStore& prefs();

// Installs `store` as prefs(); nullptr goes back to the in-memory store (whose content is
// kept). The caller keeps ownership; the store must outlive its installation.
void setPrefs(KeyValueStore* store);
// Changes with every setPrefs and every new context's store: what caches values read from prefs() reads them
// again when it differs from the one it read them under (a new run, a test's fresh store).
uint64_t prefsGeneration();
// Moves prefsGeneration() after writes that went past the game's own setters (a scenario
// script's key-set, a store edited from outside), so values cached from the store are read again.
void prefsChangedOutside();

} // namespace engine
