#include "qor/audio/stream_files.h"

#include "qor/audio/decoders.h"
#include "qor/core/files.h"

#include <string>

namespace qor::audio {
namespace {

std::unique_ptr<AudioDecoder> openUnder(const std::filesystem::path& folder, const std::filesystem::path& relative) {
    const auto path = resolveIgnoringCaseUnder(folder, relative);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return nullptr;
    }
    try {
        return makeDecoder(readFile(path));
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace

std::unique_ptr<AudioDecoder> openStreamFile(const std::filesystem::path& gameFolder, std::string_view subFolder,
                                             std::string_view name,
                                             const std::vector<std::filesystem::path>& packFolders) {
    if (!isPlainFileName(name)) {
        return nullptr;
    }
    std::string file(name);
    if (file.find('.') == std::string::npos) {
        file += ".wav";
    }
    const std::filesystem::path relative = std::filesystem::path(std::string(subFolder)) / file;
    for (auto pack = packFolders.rbegin(); pack != packFolders.rend(); ++pack) {
        if (auto decoder = openUnder(*pack, relative)) {
            return decoder;
        }
    }
    return openUnder(gameFolder, relative);
}

} // namespace qor::audio
