#include "qorcontent/session/file_dialogs.h"

#include <fmt/format.h>

namespace videotools::gui {
namespace {

struct Request {
    std::shared_ptr<FileDialogs::State> state;
    int id = 0;
    int kind = 0;
    std::string location;
};

} // namespace

FileDialogs::FileDialogs() : state_(std::make_shared<State>()) {}

void FileDialogs::show(int id, int kind, SDL_Window* parent, const std::string& defaultLocation,
                       const SDL_DialogFileFilter* filters, int filterCount) {
    auto* request = new Request{state_, id, kind, defaultLocation};
    const char* location = defaultLocation.empty() ? nullptr : defaultLocation.c_str();
    switch (kind) {
        case openFile:
            SDL_ShowOpenFileDialog(onChosen, request, parent, filters, filterCount, location, false);
            break;
        case saveFile:
            SDL_ShowSaveFileDialog(onChosen, request, parent, filters, filterCount, location);
            break;
        default:
            SDL_ShowOpenFolderDialog(onChosen, request, parent, location, false);
            break;
    }
}

void SDLCALL FileDialogs::onChosen(void* request, const char* const* files, int /*filter*/) {
    const std::unique_ptr<Request> owned(static_cast<Request*>(request));
    if (!owned || !owned->state)
        return;
    const std::lock_guard lock(owned->state->mutex);
    if (!files) {
        // SDL couldn't show the dialog at all: nothing was chosen, and the
        // user should learn why.
        const std::string sdlError = SDL_GetError();
        const std::string reason = unshownReason(sdlError);
        SDL_Log("file dialog: %s", sdlError.c_str());
        owned->state->errors.push_back(fmt::format("{}{} Type the path instead.", kUnshownLead, reason));
        owned->state->unshown = Unshown{owned->id, owned->kind, owned->location, reason};
        return;
    }
    // A cancel gives no entry, or (zenity's) one empty entry.
    if (!files[0] || files[0][0] == '\0')
        return;
    owned->state->chosen[owned->id] = files[0];
}

std::optional<std::string> FileDialogs::take(int id) {
    const std::lock_guard lock(state_->mutex);
    const auto it = state_->chosen.find(id);
    if (it == state_->chosen.end())
        return std::nullopt;
    std::string path = std::move(it->second);
    state_->chosen.erase(it);
    return path;
}

std::optional<FileDialogs::Unshown> FileDialogs::takeUnshown() {
    const std::lock_guard lock(state_->mutex);
    return std::exchange(state_->unshown, std::nullopt);
}

void FileDialogs::answer(int id, std::string path) {
    if (path.empty())
        return;
    const std::lock_guard lock(state_->mutex);
    state_->chosen[id] = std::move(path);
}

std::string FileDialogs::unshownReason(const std::string& sdlError) {
    // SDL names no driver it could use when neither the desktop's file
    // chooser portal nor the zenity program is there, and fails to start
    // zenity when it went missing after SDL started.
    const bool noProgram = sdlError.empty() || sdlError.find("unsupported") != std::string::npos ||
                           sdlError.find("posix_spawn") != std::string::npos ||
                           sdlError.find("No such file") != std::string::npos;
    if (noProgram)
        return "none could open, because neither the desktop's file chooser portal nor zenity is installed "
               "(on Debian: apt install zenity).";
    return fmt::format("none could open ({}).", sdlError);
}

std::vector<std::string> FileDialogs::takeErrors() {
    const std::lock_guard lock(state_->mutex);
    return std::exchange(state_->errors, {});
}

} // namespace videotools::gui
