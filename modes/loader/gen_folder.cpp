#include "modes/loader/gen_folder.h"

#include "modes/mods/gen_sources.h"

namespace qor::modes::script {

std::shared_ptr<const GenModules> loadGenFolder(const ModPackage& package, std::string& error) {
    GenSources sources;
    if (!readGenSources(package, sources, error))
        return nullptr;
    if (sources.empty())
        return nullptr;
    try {
        return makeGenModules(sources, package.manifest.id, error);
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
}

} // namespace qor::modes::script
