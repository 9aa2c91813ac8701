/*
 * Throws NullReference with a message that includes the given type name.
 */
#include <engine/core/ref.h>

namespace engine {

void throwNullReference(const char* typeName) {
    throw NullReference(std::string("reference to a missing or destroyed object (") + typeName + ")");
}

} // namespace engine
