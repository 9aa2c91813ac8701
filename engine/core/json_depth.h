// A cheap guard for JSON from outside: how deeply a text nests arrays and objects, found by
// one scan without parsing (a parsed tree that deep would overflow the stack when copied,
// printed or destroyed). Strings are skipped, so brackets inside them do not count.
#pragma once

#include <cstddef>
#include <string_view>

namespace engine {

// The deepest nesting of [ and { in `text`; stops counting at `limit` + 1.
size_t jsonNestingDepth(std::string_view text, size_t limit);

// Data files and imports nest no deeper than this.
inline constexpr size_t kMaxJsonDepth = 256;

} // namespace engine
