#include "qorsdl/src/screens/quit_menu.h"

#include <fmt/format.h>

#include <utility>

namespace qorsdl {

namespace {

constexpr std::uint32_t kSoundButtonPress = 766;
constexpr std::uint32_t kSoundShellClick = 921;

void setEnabled(gui::Window* w, bool on) {
    if (!w)
        return;
    if (on)
        w->status |= gui::status::kEnabled;
    else
        w->status &= ~gui::status::kEnabled;
}

void showIf(gui::Window* w, bool on) {
    if (w)
        w->show(on);
}

SDL_Rect rectOf(const gui::Window* w) {
    return w ? SDL_Rect{w->x, w->y, w->width, w->height} : SDL_Rect{0, 0, 0, 0};
}

bool called(const std::function<bool()>& condition) {
    return condition && condition();
}

void run(const std::function<void()>& action) {
    if (action)
        action();
}

} // namespace

QuitMenu::QuitMenu(const gui::Resources& resources, std::filesystem::path windowFolder, Callbacks callbacks)
    : set_(resources), folder_(std::move(windowFolder)), cb_(std::move(callbacks)) {
    menu_ = set_.load(folder_ / "QuitMenu.wnd", [this](gui::Window&, int message, gui::Window& sender) {
        if (message != gui::kClick)
            return;
        play(kSoundButtonPress);
        onButton(sender);
    });
    menu_->x = (640 - menu_->width) / 2;
    menu_->onDraw = [](gui::Window& w, gui::Painter& p) {
        int sx = 0, sy = 0;
        w.screenPosition(sx, sy);
        p.fillBlended(sx, sy, w.width, w.height, 0x80000000u);
    };
    voteRect_ = rectOf(button(kVoteId));
    voteText_ = set_.resources.text("Vote", "GUIQuit.c");
    multiSaveLabel_ = set_.resources.text("MultiplayerSaveLabel", "GUIQuit.c");
    soloSaveLabel_ = set_.resources.text("SoloSaveLabel", "GUIQuit.c");
    if (gui::Window* server = button(kServerId)) {
        serverText_ = server->text;
        serverRect_ = rectOf(server);
    }
    menu_->show(false);
}

void QuitMenu::play(std::uint32_t sound) const {
    if (set_.resources.playSound)
        set_.resources.playSound(sound);
}

void QuitMenu::toggle() {
    if (showing_) {
        hide();
        return;
    }
    if (called(cb_.blocked))
        return;
    solo_ = called(cb_.isSolo);
    showing_ = true;
    play(kSoundShellClick);
    layout();
    menu_->show(true);
    set_.focus = menu_;
    if (solo_ && cb_.pause)
        cb_.pause(1);
}

void QuitMenu::layout() {
    const bool modeOffered = solo_ && called(cb_.modeOptions);
    showIf(button(kLoadId), solo_);
    showIf(button(kQuickSaveId), solo_);
    showIf(button(kObserveId), !solo_);
    showIf(button(kVoteId), !solo_);
    if (gui::Window* server = button(kServerId)) {
        server->show(modeOffered || !solo_);
        server->x = serverRect_.x;
        server->y = modeOffered ? voteRect_.y : serverRect_.y;
        server->width = serverRect_.w;
        server->height = serverRect_.h;
        server->text = serverText_;
        setEnabled(server, modeOffered || called(cb_.serverMenuAllowed));
    }
    if (gui::Window* save = button(kSaveMenuId)) {
        save->text = solo_ ? soloSaveLabel_ : multiSaveLabel_ + " - WIP";
        setEnabled(save, solo_);
    }
    if (gui::Window* vote = button(kVoteId)) {
        const bool allowed = called(cb_.mapVoteAllowed);
        vote->text = allowed ? std::string("Vote Map") : voteText_ + " - WIP";
        setEnabled(vote, allowed);
    }
    const bool tall = modeOffered || !solo_;
    if (gui::Window* quit = button(kQuitId)) {
        quit->x = voteRect_.x;
        quit->y = voteRect_.y + (tall ? 45 : 0);
    }
    menu_->width = 220;
    menu_->height = tall ? 330 : 285;
}

void QuitMenu::hide() {
    closeDialog();
    if (!showing_)
        return;
    showing_ = false;
    menu_->show(false);
    set_.focus = nullptr;
    if (cb_.pause)
        cb_.pause(0);
}

void QuitMenu::reset() {
    hide();
    setEnabled(button(kQuickSaveId), true);
}

bool QuitMenu::onButton(gui::Window& window) {
    // Each action hides the menu first, then acts.
    auto after = [this](std::function<void()> act) {
        queue([this, act = std::move(act)] {
            hide();
            act();
        });
    };
    switch (window.id) {
        case kLoadId:
            after([this] { run(cb_.loadAutoSave); });
            return true;
        case kQuickSaveId:
            if (called(cb_.saveBlocked)) {
                setEnabled(&window, false);
                return true;
            }
            after([this] {
                if (solo_)
                    run(cb_.quickSave);
            });
            return true;
        case kSaveMenuId:
            after([this] {
                if (solo_)
                    run(cb_.saveMenu);
            });
            return true;
        case kQuitId:
            // The question opens with the next update, like every action.
            queue([this] {
                ask(set_.resources.text("GUIQuit.c:ReallyQuitTitle", ""),
                    set_.resources.text("GUIQuit.c:ReallyQuitMessage", ""), [this] {
                        hide();
                        run(cb_.quit);
                    });
            });
            return true;
        case kOptionsId:
            after([this] { run(cb_.options); });
            return true;
        case kResumeId:
            queue([this] {
                closeDialog();
                hide();
            });
            return true;
        case kObserveId:
            after([this] { run(cb_.observe); });
            return true;
        case kServerId:
            after([this] { run(cb_.serverMenu); });
            return true;
        case kVoteId:
            after([this] { run(cb_.callMapVote); });
            return true;
        default:
            return false;
    }
}

void QuitMenu::ask(const std::string& title, const std::string& message, std::function<void()> onYes) {
    closeDialog();
    gui::Window* d = nullptr;
    try {
        d = set_.load(folder_ / "dlg.wnd", [this](gui::Window&, int msg, gui::Window& sender) {
            if (msg != gui::kClick)
                return;
            const std::uint32_t id = sender.id;
            if (id != gui::kDialogOkId && id != gui::kDialogCancelId && id != gui::kDialogNoId &&
                id != gui::kDialogYesId)
                return;
            answer(id == gui::kDialogOkId || id == gui::kDialogYesId);
        });
    } catch (const std::exception& e) {
        if (log)
            log(fmt::format("quit menu: {}", e.what()));
        return;
    }
    dialog_ = d;
    dialogYes_ = std::move(onYes);
    d->status |= gui::status::kAbove;
    d->x = (640 - d->width) / 2;
    d->y = (480 - d->height) / 2;
    if (gui::Window* w = d->find(gui::kDialogTitleId))
        w->text = title;
    if (gui::Window* w = d->find(gui::kDialogMessageId))
        w->text = message;
    showIf(d->find(gui::kDialogOkId), false);
    showIf(d->find(gui::kDialogCancelId), false);
    showIf(d->find(gui::kDialogNoId), true);
    showIf(d->find(gui::kDialogYesId), true);
    set_.focus = d;
}

void QuitMenu::answer(bool yes) {
    play(kSoundButtonPress);
    queue([this, yes, onYes = dialogYes_] {
        closeDialog();
        if (yes && onYes)
            onYes();
    });
}

void QuitMenu::closeDialog() {
    if (!dialog_)
        return;
    set_.close(dialog_);
    dialog_ = nullptr;
    dialogYes_ = {};
    if (showing_)
        set_.focus = menu_;
}

void QuitMenu::update(std::uint64_t now) {
    set_.update(now);
    auto actions = std::move(pending_);
    pending_.clear();
    for (auto& action : actions)
        action();
}

void QuitMenu::draw(SDL_Renderer* renderer, int w, int h) {
    if (showing_)
        set_.draw(renderer, w, h);
}

bool QuitMenu::handleEvent(const SDL_Event& e, int w, int h) {
    if (!showing_)
        return false;
    if (e.type == SDL_EVENT_KEY_DOWN && e.key.key == SDLK_ESCAPE && !e.key.repeat) {
        if (dialog_)
            closeDialog();
        else
            hide();
        return true;
    }
    // Return answers the open question yes, as the load question takes it.
    if (dialog_ && e.type == SDL_EVENT_KEY_DOWN && !e.key.repeat &&
        (e.key.key == SDLK_RETURN || e.key.key == SDLK_KP_ENTER)) {
        answer(true);
        return true;
    }
    set_.handleEvent(e, w, h);
    return true;
}

} // namespace qorsdl
