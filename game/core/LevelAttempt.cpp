/*
 * Keeps the ids of hints already shown in one optional record in the engine context, tagged with
 * the mission and level it was made for. Reads go through selected(), which ignores a record whose
 * numbers differ from the controller's selection. Such a leftover stays stored until
 * markHintSeen() replaces it or end() drops it.
 */
#include "core/LevelAttempt.h"

#include "core/Game_Controller.h"

#include <engine/core/context.h>

#include <optional>
#include <set>

namespace {

struct Attempt {
    int mission = 0, level = 0;
    std::set<std::string> hintsSeen;
};

std::optional<Attempt>& current() {
    return engine::Context::current().get<std::optional<Attempt>>();
}

// The attempt at the selected level, when there is one.
Attempt* selected() {
    const Game_Controller* gc = Game_Controller::Instance();
    std::optional<Attempt>& a = current();
    if (!a || a->mission != gc->selected_Mission || a->level != gc->selected_Level) return nullptr;
    return &*a;
}

} // namespace

namespace attempt {

bool hintSeen(const std::string& id) {
    const Attempt* a = selected();
    return a && a->hintsSeen.count(id) > 0;
}

void markHintSeen(const std::string& id) {
    if (!selected()) {
        const Game_Controller* gc = Game_Controller::Instance();
        current() = Attempt{gc->selected_Mission, gc->selected_Level, {}};
    }
    // selected() cannot be null here: the branch above has just stored a record carrying the
    // selected numbers.
    selected()->hintsSeen.insert(id);
}

void end() {
    current().reset();
}

std::vector<std::string> hintsSeen() {
    const Attempt* a = selected();
    return a ? std::vector<std::string>(a->hintsSeen.begin(), a->hintsSeen.end())
             : std::vector<std::string>();
}

void setHintsSeen(const std::vector<std::string>& ids) {
    end();
    for (const std::string& id : ids)
        markHintSeen(id);
}

} // namespace attempt
