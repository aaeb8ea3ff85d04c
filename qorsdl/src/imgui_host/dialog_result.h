#pragma once

// The answer of one of SDL's file dialogs. SDL may answer on a thread of its
// own and at any time, even after the panel that asked is gone, so the
// answer lands in a state shared between the asker and the callback: the
// callback's own reference keeps it alive until the callback returns.

#include <SDL3/SDL.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace qorsdl::editor {

struct DialogResult {
    std::mutex mutex;
    std::optional<std::string> path;

    // The chosen path, once: it is emptied as it is taken.
    std::optional<std::string> take();
};

// The user data to hand SDL's file dialog with storeDialogResult: a
// reference to the shared result that the callback releases.
void* dialogUserData(std::shared_ptr<DialogResult> result);

// The file dialogs' callback: with a non-empty list the first path becomes
// the result's path, under its mutex; a cancel or an error leaves it as it
// was. Either way it releases the reference its user data held.
void SDLCALL storeDialogResult(void* userdata, const char* const* filelist, int filter);

} // namespace qorsdl::editor
