// Faults: something the program must never do, caught and refused where it would happen
// (storing a save record that was never read, say). Unlike ENGINE_ASSERT the program goes
// on; unlike bad data it is a mistake in the code, so whoever watches the run should fail:
//
//   if (!mRead) return engine::reportFault("SelectorData: ... refused");
//
// The fault is logged as an error and handed to the current context's handler: the test
// programs install one that fails the running test, the scenario runner one that fails
// the script. Without a handler only the log line remains.
#pragma once

#include <functional>
#include <string>

namespace engine {

using FaultHandler = std::function<void(const std::string& message)>;

// Logs `message` as an error and calls the handler of the innermost context that has one.
void reportFault(const std::string& message);
// Installs the current context's handler (empty: none). Returns the previous one.
FaultHandler setFaultHandler(FaultHandler handler);

} // namespace engine
