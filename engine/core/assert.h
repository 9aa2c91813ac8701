// Programmer mistakes: ENGINE_ASSERT(cond, "message") calls the installed handler
// (default: log the failure and abort). Bad data never asserts; it returns an error.
#pragma once

#include <functional>
#include <string_view>

namespace engine {

using AssertHandler =
    std::function<void(std::string_view expr, std::string_view message, const char* file, int line)>;
// Installs a handler (tests install one that throws or records). Returns the previous one.
AssertHandler setAssertHandler(AssertHandler handler);
void assertFailed(std::string_view expr, std::string_view message, const char* file, int line);

} // namespace engine

#define ENGINE_ASSERT(cond, message)                                                                         \
    do {                                                                                                     \
        if (!(cond)) ::engine::assertFailed(#cond, message, __FILE__, __LINE__);                             \
    } while (0)
