#include "qorcontent/session/file_dialogs.h"

#include <fmt/format.h>

namespace videotools::gui {
namespace {

struct Request {
    std::shared_ptr<FileDialogs::State> state;
    int id = 0;
};

} // namespace

FileDialogs::FileDialogs() : state_(std::make_shared<State>()) {}

void FileDialogs::show(int id, int kind, SDL_Window* parent, const std::string& defaultLocation,
                       const SDL_DialogFileFilter* filters, int filterCount) {
    auto* request = new Request{state_, id};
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
        owned->state->errors.push_back(fmt::format("No file dialog: {}", SDL_GetError()));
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

std::vector<std::string> FileDialogs::takeErrors() {
    const std::lock_guard lock(state_->mutex);
    return std::exchange(state_->errors, {});
}

} // namespace videotools::gui
