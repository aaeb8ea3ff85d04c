#include "server/edit_session/map_sidecar_file.h"

#include "qor/core/files.h"

#include <exception>
#include <string>
#include <vector>

namespace qor::server {

mapedit::Sidecar sidecarBeside(const std::filesystem::path& mapFile) {
    std::filesystem::path path = mapFile;
    path.replace_extension(".qxe");
    std::vector<std::uint8_t> bytes;
    try {
        bytes = qor::readFile(path, qor::kMaxGameFileBytes);
    } catch (const std::exception&) {
        return {};
    }
    return mapedit::readSidecar(std::string(bytes.begin(), bytes.end()));
}

} // namespace qor::server
