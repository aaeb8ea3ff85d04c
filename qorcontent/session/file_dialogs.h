#pragma once

#include <SDL3/SDL.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace videotools::gui {

// The system's file dialogs by small fixed ids, one per purpose: a dialog
// is shown at once and its answer taken by id in a later frame. Answers may
// arrive on another thread; they go to a state that the pending requests
// share with this object, so one that comes after it is gone is harmless.
// Where no dialog can be shown at all (no dialog program installed), the
// request waits as a typed-path request, answered through answer() with
// what the user typed in the tool's own path field.
class FileDialogs {
public:
    enum Kind : int { openFile = 0, saveFile = 1, openFolder = 2 };

    // A dialog that couldn't be shown: what it was for, and why, in words.
    struct Unshown {
        int id = 0;
        int kind = openFile;
        std::string location;
        std::string reason;
    };

    FileDialogs();

    // Shows the dialog (filters ignored for a folder); an empty location
    // passes none.
    void show(int id, int kind, SDL_Window* parent, const std::string& defaultLocation,
              const SDL_DialogFileFilter* filters, int filterCount);

    // The path chosen for id, once; nothing while none waits.
    std::optional<std::string> take(int id);
    // Texts of dialogs that couldn't be shown, oldest first; emptied.
    std::vector<std::string> takeErrors();
    // The newest dialog that couldn't be shown, once; older ones are
    // dropped (the user asked again since).
    std::optional<Unshown> takeUnshown();
    // A path the user gave for id some other way (typed): taken as a choice.
    void answer(int id, std::string path);

    // How the line of a dialog that couldn't be shown begins.
    static constexpr const char* kUnshownLead = "No file dialog: ";

    // The user's words for SDL's reason that no dialog could be shown.
    static std::string unshownReason(const std::string& sdlError);

    // The callback given to SDL; `request` is owned and freed here.
    static void SDLCALL onChosen(void* request, const char* const* files, int filter);

    struct State {
        std::mutex mutex;
        std::map<int, std::string> chosen;
        std::vector<std::string> errors;
        std::optional<Unshown> unshown;
    };

private:
    std::shared_ptr<State> state_;
};

} // namespace videotools::gui
