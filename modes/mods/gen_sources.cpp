#include "modes/mods/gen_sources.h"

#include <filesystem>
#include <system_error>

namespace qor::modes::script {

bool readGenSources(const ModPackage& package, GenSources& sources, std::string& error) {
    namespace fs = std::filesystem;
    sources.clear();
    if (package.folder.empty())
        return true;
    const fs::path folder = package.folder / "gen";
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return true;
    std::uint64_t total = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".luau")
            continue;
        const std::string file = it->path().filename().string();
        const std::string name = it->path().stem().string();
        const std::uintmax_t size = it->file_size(ec);
        if (size > kMaxModFile) {
            error = "gen/" + file + " is over 1 MB";
            return false;
        }
        if (sources.size() >= kMaxGenModules) {
            error = "gen: more than " + std::to_string(kMaxGenModules) + " generator modules";
            return false;
        }
        total += size;
        if (total > kMaxGenSourceBytes) {
            error =
                "gen: the generator modules are over " + std::to_string(kMaxGenSourceBytes / 1048576) + " MB in all";
            return false;
        }
        std::optional<std::string> text = package.read("gen/" + file);
        if (!text) {
            error = "gen/" + file + " couldn't be read";
            return false;
        }
        sources.emplace(name, std::move(*text));
    }
    if (ec) {
        error = "gen: " + ec.message();
        return false;
    }
    return true;
}

} // namespace qor::modes::script
