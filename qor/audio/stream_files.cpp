#include "qor/audio/stream_files.h"

#include "qor/audio/decoders.h"
#include "qor/core/files.h"

#include <string>

namespace qor::audio {
namespace {

// Whether the real path of `path` lies inside the real path of `folder`.
bool leadsInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    std::error_code ec;
    const auto real = std::filesystem::canonical(path, ec);
    if (ec) {
        return false;
    }
    const auto root = std::filesystem::canonical(folder, ec);
    if (ec) {
        return false;
    }
    auto p = real.begin();
    for (auto f = root.begin(); f != root.end(); ++f, ++p) {
        if (f->empty()) {
            continue;
        }
        if (p == real.end() || *p != *f) {
            return false;
        }
    }
    return true;
}

// `confined`: a content pack's folder, a downloaded folder, from which no
// link may lead out.
std::unique_ptr<AudioDecoder> openUnder(const std::filesystem::path& folder, const std::filesystem::path& relative,
                                        bool confined = false) {
    const auto path = resolveIgnoringCaseUnder(folder, relative);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec) || (confined && !leadsInside(path, folder))) {
        return nullptr;
    }
    try {
        return makeDecoder(readFile(path, kMaxSoundFileBytes));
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
        if (auto decoder = openUnder(*pack, relative, true)) {
            return decoder;
        }
    }
    return openUnder(gameFolder, relative);
}

} // namespace qor::audio
