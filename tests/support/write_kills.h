// Kills a process at a chosen write of the store: proof that a change is all or nothing
// whatever instant a crash picks.
//
//   WriteKills::Report r = WriteKills::atEveryBoundary(seedDir,
//       [](engine::KeyValueStore& store) { ... the change, through engine::prefs() ... },
//       [](engine::KeyValueStore& after, bool completed) { ... all old or all new ... });
//
// A write boundary is any write, sync or truncation SQLite makes on any file of the store
// (database, log, shared-memory index file). Round k runs the change in a forked child on a
// fresh copy of `seedDir` and kills it with SIGKILL just before its k-th such operation;
// the rounds go on until the change completes without reaching k. The counting happens in a
// VFS installed over SQLite's default one for the whole test process.
#pragma once

#include <engine/store/store.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace WriteKills {

struct Report {
    int boundaries = 0; // write operations the whole change makes
    int killed = 0;     // rounds that ended in a kill
    std::string error;  // set when a round could not be run (fork, copy, open)
};

// The change runs with the child's store installed as engine::prefs(); `check` gets the store
// reopened after each round (`completed`: the child finished the change without a kill).
Report atEveryBoundary(const std::filesystem::path& seedDir,
                       const std::function<void(engine::KeyValueStore& store)>& change,
                       const std::function<void(engine::KeyValueStore& after, bool completed)>& check);

// The whole proof for a change of the game: engine::prefs()'s content is copied into a file
// store, `change` (which writes through engine::prefs()) runs killed at every boundary, and
// every killed round must have left the store as it was before or as the completed round
// left it, key by key together. `same` compares two values of one key (default: equal);
// `changed` lists the keys the change wrote, `mixed` each round that kept a part of it.
struct AllOrNothing {
    Report report;
    std::vector<std::string> changed;
    std::vector<std::string> mixed;
};
AllOrNothing
allOrNothing(const std::function<void()>& change,
             const std::function<bool(const engine::StoreEntry&, const engine::StoreEntry&)>& same = {});

// Installs the counting VFS (once) and kills this process before its n-th counted operation
// from now; 0 never kills. Used by atEveryBoundary in the child.
void killBefore(int n);
// Operations counted since the last killBefore().
int counted();

} // namespace WriteKills
