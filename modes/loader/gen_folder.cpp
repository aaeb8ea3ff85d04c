#include "modes/loader/gen_folder.h"

#include <map>
#include <system_error>

namespace qor::modes::script {

std::shared_ptr<const GenModules> loadGenFolder(const ModPackage& package, std::string& error) {
    namespace fs = std::filesystem;
    const fs::path folder = package.folder / "gen";
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return nullptr;
    std::map<std::string, std::string, std::less<>> sources;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".luau")
            continue;
        const std::string file = it->path().filename().string();
        const std::string name = it->path().stem().string();
        if (it->file_size(ec) > kMaxModFile) {
            error = "gen/" + name + ".luau is over 1 MB";
            return nullptr;
        }
        std::optional<std::string> text = package.read("gen/" + file);
        if (!text) {
            error = "gen/" + file + " couldn't be read";
            return nullptr;
        }
        sources.emplace(name, std::move(*text));
    }
    if (ec) {
        error = "gen: " + ec.message();
        return nullptr;
    }
    try {
        return makeGenModules(sources, package.manifest.id, error);
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
}

} // namespace qor::modes::script
