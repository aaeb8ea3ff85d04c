#pragma once

// The in-game menu that Escape opens: a column of buttons over the game
// ("QuitMenu.wnd") that loads or saves a solo game, opens the options, makes
// the player an observer, opens the server options, calls a map vote,
// resumes, or quits after a yes/no question ("dlg.wnd"). A solo game is
// paused while it is open. It knows nothing of the game: every action and
// condition is one of its callbacks. Clicks never act inside their own
// delivery: each queues an action that the next update runs.

#include "qorsdl/src/gui/window_set.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qorsdl {

class QuitMenu {
public:
    // Empty members: a condition is false, an action does nothing.
    struct Callbacks {
        std::function<void()> observe;
        std::function<void()> quit;
        std::function<void()> options;
        std::function<bool()> isSolo;
        std::function<bool()> blocked;
        std::function<void(int)> pause;
        std::function<bool()> saveBlocked;
        std::function<void()> loadAutoSave;
        std::function<void()> quickSave;
        std::function<void()> saveMenu;
        std::function<bool()> serverMenuAllowed;
        std::function<void()> serverMenu;
        std::function<bool()> modeOptions;
        std::function<bool()> mapVoteAllowed;
        std::function<void()> callMapVote;
    };

    static constexpr std::uint32_t kLoadId = 9001, kQuickSaveId = 9002, kSaveMenuId = 9003, kQuitId = 9004,
                                   kOptionsId = 9005, kResumeId = 9006, kObserveId = 9007, kServerId = 9008,
                                   kVoteId = 9009;

    // A missing or malformed "QuitMenu.wnd" throws the window file's error.
    QuitMenu(const gui::Resources& resources, std::filesystem::path windowFolder, Callbacks callbacks);
    QuitMenu(const QuitMenu&) = delete;
    QuitMenu& operator=(const QuitMenu&) = delete;

    void toggle();
    void hide();
    // Hides the menu and gives the quick save its button back.
    void reset();
    bool showing() const { return showing_; }
    void update(std::uint64_t nowMs);
    void draw(SDL_Renderer* renderer, int outputWidth, int outputHeight);
    // While showing it takes every event; none otherwise.
    bool handleEvent(const SDL_Event& event, int outputWidth, int outputHeight);
    // Opens the yes/no question; a missing or malformed "dlg.wnd" is logged
    // and leaves the menu as it was.
    void ask(const std::string& title, const std::string& message, std::function<void()> onYes);
    bool onButton(gui::Window& window);
    void closeDialog();

    gui::Window* menu() const { return menu_; }
    gui::Window* dialog() const { return dialog_; }
    gui::WindowSet& windows() { return set_; }
    std::function<void(const std::string&)> log;

private:
    void layout();
    // Answers the open question: closes it, then runs its yes on a yes.
    void answer(bool yes);
    void play(std::uint32_t sound) const;
    void queue(std::function<void()> action) { pending_.push_back(std::move(action)); }
    gui::Window* button(std::uint32_t id) const { return menu_ ? menu_->find(id) : nullptr; }

    gui::WindowSet set_;
    std::filesystem::path folder_;
    Callbacks cb_;
    gui::Window* menu_ = nullptr;
    gui::Window* dialog_ = nullptr;
    std::function<void()> dialogYes_;
    SDL_Rect voteRect_{0, 0, 0, 0};
    SDL_Rect serverRect_{0, 0, 0, 0};
    std::string multiSaveLabel_, soloSaveLabel_, serverText_, voteText_;
    bool showing_ = false;
    bool solo_ = false;
    std::vector<std::function<void()>> pending_;
};

} // namespace qorsdl
