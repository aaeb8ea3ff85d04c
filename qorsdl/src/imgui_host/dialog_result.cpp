#include "qorsdl/src/imgui_host/dialog_result.h"

#include <utility>

namespace qorsdl::editor {

std::optional<std::string> DialogResult::take() {
    std::lock_guard lock(mutex);
    std::optional<std::string> taken = std::move(path);
    path.reset();
    return taken;
}

void* dialogUserData(std::shared_ptr<DialogResult> result) {
    return new std::shared_ptr<DialogResult>(std::move(result));
}

void SDLCALL storeDialogResult(void* userdata, const char* const* filelist, int /*filter*/) {
    // SDL calls this once per dialog, so the reference is released here.
    const std::unique_ptr<std::shared_ptr<DialogResult>> held(static_cast<std::shared_ptr<DialogResult>*>(userdata));
    if (!held || !*held || !filelist || !filelist[0])
        return;
    DialogResult& result = **held;
    std::lock_guard lock(result.mutex);
    result.path = filelist[0];
}

} // namespace qorsdl::editor
