#include "qor/content/pack_folders.h"

#include "qor/core/files.h"

#include <mutex>

namespace qor::content {
namespace {

std::mutex& packsMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<std::filesystem::path>& loadedFolders() {
    static std::vector<std::filesystem::path> folders;
    return folders;
}

} // namespace

std::vector<std::filesystem::path> packFolders() {
    std::lock_guard lock(packsMutex());
    return loadedFolders();
}

std::vector<std::filesystem::path> audioFolders() {
    std::lock_guard lock(packsMutex());
    std::vector<std::filesystem::path> out;
    for (const auto& folder : loadedFolders()) {
        const auto audio = resolveIgnoringCaseUnder(folder, "audio");
        std::error_code ec;
        if (std::filesystem::is_directory(audio, ec)) {
            out.push_back(audio);
        }
    }
    return out;
}

void setPackFolders(std::vector<std::filesystem::path> folders) {
    std::lock_guard lock(packsMutex());
    loadedFolders() = std::move(folders);
}

} // namespace qor::content
