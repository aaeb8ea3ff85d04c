#pragma once

// The scripted mode of a built-in package (its sources carried in the
// program), as a director owns it: its own engine hooks off, the director's
// set-up run before any script, and its scripts loaded once.

#include "modes/script/luau_vm.h"
#include "modes/server/scripted_mode.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qor::things {
class ThingDb;
}

namespace qor::server::detail {

using SetUpScript = std::function<void(qor::modes::script::ScriptedMode&)>;
// A source by path inside the package; none falls back to the built-in one.
using FindSource = std::function<std::optional<std::string>(std::string_view)>;

// Exceptions of making the mode, of setUp and of loading the scripts pass out.
std::unique_ptr<qor::modes::script::ScriptedMode> makeBuiltinScript(std::string_view package, std::string_view title,
                                                                    const qor::things::ThingDb* things,
                                                                    qor::modes::script::LuauVm::Limits limits,
                                                                    const SetUpScript& setUp, FindSource findSource);

} // namespace qor::server::detail
