// The solo game's load and save menu over the character selection window:
// a list of the save folders with their dates and places, Save, Load and
// Cancel (Quit during a lost chapter's briefing); and the automatic save's
// loading by key or from the quit menu. The hosted game stays paused while
// the menu is open.

#include "qorsdl/src/cinematics/cinematics.h"

#include "qorsdl/src/audio.h"
#include "qorsdl/src/console/text_colors.h"
#include "qorsdl/src/gui/window.h"

#include "qor/player/working_save.h"
#include "qor/strings/text_conversion.h"

#include <exception>
#include <utility>

namespace qorsdl {

namespace {

constexpr std::uint32_t kSave = 501, kLoad = 502, kCancel = 503, kTitle = 509;
constexpr std::uint32_t kMarks = 510, kDates = 511, kPlaces = 512;
constexpr std::uint32_t kClickSound = 766, kRefusalSound = 925, kAutoLoadSound = 921;
constexpr int kEmptyKind = 3;

void setEnabled(gui::Window* w, bool on) {
    if (w == nullptr)
        return;
    if (on)
        w->status |= gui::status::kEnabled;
    else
        w->status &= ~gui::status::kEnabled;
}

void setText(gui::Window* w, std::string text) {
    if (w != nullptr)
        w->text = std::move(text);
}

// Each "%s" or "%S" in turn takes the next value; the rest stay as they are.
std::string fillPlaceholders(const std::string& text, const std::vector<std::string>& values) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 's' || text[i + 1] == 'S') &&
            next < values.size()) {
            out += values[next++];
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

} // namespace

bool Cinematics::loadNeedsNoQuestion() const {
    if (!callbacks_.localPlayerStatus)
        return true;
    const int s = callbacks_.localPlayerStatus();
    return s < 0 || s == 1 || s == 2 || s == 51;
}

int Cinematics::selectedSave() const {
    if (loadMenu_ == nullptr)
        return -1;
    const gui::Window* dates = loadMenu_->find(kDates);
    return dates != nullptr ? dates->selectedRow : -1;
}

void Cinematics::openLoadMenu() {
    if (loadMenu_ == nullptr) {
        gui::Window* menu =
            windows_.load(gameFolder_ / "window" / "selchar.wnd", [this](gui::Window&, int code, gui::Window& sender) {
                if (code == gui::kClick)
                    onLoadMenu(sender);
            });
        loadMenu_ = menu;
        if (gui::Window* marks = menu->find(kMarks))
            marks->onMessage = menu->onMessage;
        for (std::uint32_t id : {504u, 505u})
            if (gui::Window* w = menu->find(id))
                w->show(false);
        setText(menu->find(kSave), text("GUISave.c:SaveGUISave"));
        setText(menu->find(kLoad), text("GUISave.c:SaveGUILoad"));
        // A button the menu turns off is drawn grey: in its own disabled
        // colours a refused Save, after a death, stood out as the lit one.
        for (std::uint32_t id : {kSave, kLoad, kCancel})
            if (gui::Window* w = menu->find(id))
                w->greyed = true;
    }
    fillSaveList();
    windows_.focus = dialogWindow_ != nullptr ? dialogWindow_ : loadMenu_;
    const bool lostChapter = inBriefingSequence_ && briefing_.mode == 0;
    bool allowed = !lostChapter;
    if (callbacks_.localPlayerStatus) {
        const int s = callbacks_.localPlayerStatus();
        allowed = allowed && s != 1 && s != 2 && s != 51;
    }
    setEnabled(loadMenu_->find(kSave), allowed);
    setText(loadMenu_->find(kCancel), text(inBriefingSequence_ ? "GUISave.c:SaveGUIQuit" : "GUISave.c:SaveGUICancel"));
    setText(loadMenu_->find(kTitle), text(inBriefingSequence_ ? "GUISave.c:LoadLabel" : "GUISave.c:SaveLoadLabel"));
    setPaused(1, kPauseLoadMenu);
}

bool Cinematics::tryOpenLoadMenu() {
    try {
        openLoadMenu();
        return true;
    } catch (const std::exception& e) {
        SDL_Log("cinematics: %s", e.what());
        return false;
    }
}

bool Cinematics::closeLoadMenu() {
    if (loadMenu_ == nullptr)
        return false;
    windows_.close(loadMenu_);
    loadMenu_ = nullptr;
    saves_.clear();
    windows_.focus = dialogWindow_;
    setPaused(0, kPauseLoadMenu);
    return true;
}

void Cinematics::fillSaveList() {
    if (loadMenu_ == nullptr)
        return;
    gui::Window* marks = loadMenu_->find(kMarks);
    gui::Window* dates = loadMenu_->find(kDates);
    gui::Window* places = loadMenu_->find(kPlaces);
    if (marks == nullptr || dates == nullptr || places == nullptr)
        return;
    for (gui::Window* column : {marks, dates, places}) {
        column->rows.clear();
        column->selectedRow = -1;
        column->topRow = 0;
    }
    saves_ = qor::player::listSaves(saveFolder_.empty() ? gameFolder_ : saveFolder_, saveKeys_);
    bool anyUsed = false;
    for (std::size_t i = 0; i < saves_.size(); ++i) {
        const qor::player::SaveEntry& entry = saves_[i];
        const std::uint32_t colour = textColor(static_cast<std::uint8_t>(entry.kind())) & 0x00FFFFFFu;
        if (entry.kind() != kEmptyKind) {
            anyUsed = true;
            const std::string cls(qor::player::className(entry.info.characterClass));
            std::string description = fillPlaceholders(text("GUISave.c:the"),
                                                       {qor::strings::toUtf8(entry.info.name), text("qor.str:" + cls)});
            if (entry.folder == "AUTOSAVE")
                description += " " + text("GUISave.c:AutoSaveLabel");
            else
                description +=
                    " - " + text(std::string(qor::player::placeKey(entry.info.chapter, entry.info.characterClass)));
            marks->rows.push_back({" ", colour});
            dates->rows.push_back({qor::player::formatSaveDate(entry.info.saveTime), colour});
            places->rows.push_back({std::move(description), colour});
        } else {
            const std::string description = i == 0 ? std::string(" ") : text("GUISave.c:EmptySlot");
            marks->rows.push_back({" ", colour});
            dates->rows.push_back({description, colour});
            places->rows.push_back({description, colour});
        }
    }
    setEnabled(loadMenu_->find(kLoad), anyUsed);
    // Cancel stays a way out even with no save to load.
    setEnabled(loadMenu_->find(kCancel), true);
    if (const int newest = qor::player::newestSave(saves_); newest >= 0)
        for (gui::Window* column : {marks, dates, places})
            column->selectedRow = newest;
}

bool Cinematics::onLoadMenu(gui::Window& pressed) {
    const int selected = selectedSave();
    const bool valid = selected >= 0 && static_cast<std::size_t>(selected) < saves_.size();
    switch (pressed.id) {
        case kCancel:
            playSound(kClickSound);
            deferred_.push_back([this] {
                if (!inBriefingSequence_) {
                    closeLoadMenu();
                    return;
                }
                // Quitting from a briefing leaves the game.
                quietBriefing();
                if (audio_ != nullptr)
                    audio_->musicPlayer().release();
                briefingActive_ = false;
                closeLoadMenu();
                if (callbacks_.leaveGame)
                    callbacks_.leaveGame();
            });
            return true;
        case kMarks:
        case kDates:
        case kPlaces:
            if (loadMenu_ != nullptr)
                for (std::uint32_t id : {kMarks, kDates, kPlaces})
                    if (gui::Window* column = loadMenu_->find(id))
                        column->selectedRow = pressed.selectedRow;
            return true;
        case kSave: {
            playSound(kClickSound);
            if (loadMenu_ == nullptr || !valid)
                return true;
            if (callbacks_.savingRefused && callbacks_.savingRefused()) {
                setEnabled(loadMenu_->find(kSave), false);
                return true;
            }
            const qor::player::SaveEntry& entry = saves_[static_cast<std::size_t>(selected)];
            if (entry.kind() == kEmptyKind) {
                std::string name = qor::player::saveFolderName(selected);
                deferred_.push_back([this, name] {
                    if (callbacks_.saveGame)
                        callbacks_.saveGame(name);
                    closeLoadMenu();
                });
                return true;
            }
            pendingSaveName_ = entry.folder;
            tryDialog(kDialogOfLoadMenu, text("GUISave.c:OverwriteSaveTitle"), text("GUISave.c:OverwriteSaveMessage"),
                      56,
                      [this] {
                          if (callbacks_.saveGame)
                              callbacks_.saveGame(pendingSaveName_);
                          closeLoadMenu();
                      },
                      {});
            return true;
        }
        case kLoad:
            playSound(kClickSound);
            if (loadMenu_ == nullptr || !valid || saves_[static_cast<std::size_t>(selected)].kind() == kEmptyKind) {
                playSound(kRefusalSound);
                return true;
            }
            if (loadNeedsNoQuestion()) {
                deferred_.push_back([this] { loadSelected(); });
                return true;
            }
            tryDialog(
                kDialogOfLoadMenu, text("SelChar.c:LoadLabel"), text("GUIQuit.c:ReallyLoadMessage"), 24,
                [this] { loadSelected(); }, [this] { closeDialog(); });
            return true;
        default:
            playSound(kClickSound);
            return false;
    }
}

void Cinematics::showLoadError() {
    const std::string t = text("GUISave.c:SaveErrorTitle");
    tryDialog(kDialogOfGame, t, t, 33, {}, {});
}

void Cinematics::loadSelected() {
    const int selected = selectedSave();
    if (loadMenu_ == nullptr || selected < 0 || static_cast<std::size_t>(selected) >= saves_.size() ||
        saves_[static_cast<std::size_t>(selected)].kind() == kEmptyKind)
        return;
    const std::string name = saves_[static_cast<std::size_t>(selected)].folder;
    if (!callbacks_.loadGame || !callbacks_.loadGame(name)) {
        // The error replaces the question and waits for the player.
        onNo_ = {};
        showLoadError();
        return;
    }
    if (inBriefingSequence_ && briefingActive_)
        fadeOutOfBriefing();
    closeDialog();
    closeLoadMenu();
}

void Cinematics::loadAutosave() {
    setPaused(0, kPauseLoadMenu);
    if (callbacks_.loadGame && callbacks_.loadGame("AUTOSAVE"))
        return;
    showLoadError();
}

void Cinematics::autoLoadFromMenu() {
    setPaused(1, kPauseLoadMenu);
    if (loadNeedsNoQuestion()) {
        loadAutosave();
        return;
    }
    if (!tryDialog(
            kDialogOfGame, text("SelChar.c:LoadLabel"), text("GUIQuit.c:ReallyLoadMessage"), 56,
            [this] { loadAutosave(); }, [this] { setPaused(0, kPauseLoadMenu); }))
        setPaused(0, kPauseLoadMenu);
}

void Cinematics::autoLoadKey() {
    playSound(kAutoLoadSound);
    setPaused(1, kPauseLoadMenu);
    // A failed load says so, as the quit menu's does.
    if (!tryDialog(
            kDialogOfGame, text("SelChar.c:LoadLabel"), text("GUIQuit.c:ReallyLoadMessage"), 56,
            [this] { loadAutosave(); }, [this] { setPaused(0, kPauseLoadMenu); }))
        setPaused(0, kPauseLoadMenu);
}

} // namespace qorsdl
