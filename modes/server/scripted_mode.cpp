#include "modes/server/scripted_mode.h"

#include <stdexcept>

namespace qor::modes::script {

std::unique_ptr<ServerMode> makeScriptedMode(std::shared_ptr<ModPackage>, const ServerContext&) {
    throw std::runtime_error("scripted modes: not in this build");
}

} // namespace qor::modes::script
