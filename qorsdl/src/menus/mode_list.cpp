// The Game Modes and Host Custom lists: a dialog over the current menu
// screen with the rows of the mode list, the selected row's details and up
// to five of its settings, and the start of the row alone or hosted.
#include "qorsdl/src/menus/mode_list.h"

#include "qorsdl/src/browser/browser_screen.h"
#include "qorsdl/src/gui/window_file.h"
#include "qorsdl/src/menus/menus.h"
#include "qorsdl/src/mode_screens/mods_folder.h"

#include <algorithm>
#include <memory>

namespace qorsdl {
namespace {

constexpr std::uint32_t rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return r | g << 8 | b << 16;
}
constexpr std::uint32_t rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return r | g << 8 | b << 16 | a << 24;
}

constexpr std::uint32_t kGold = rgb(240, 180, 42);
constexpr std::uint32_t kPale = rgb(255, 236, 170);
constexpr std::uint32_t kDim = rgb(150, 128, 92);
constexpr std::uint32_t kGrey = rgb(118, 110, 98);
constexpr std::uint32_t kRule = rgb(120, 90, 30);
constexpr std::uint32_t kSelectionOutline = rgb(160, 120, 30);
constexpr std::uint32_t kSelectionFill = rgba(240, 180, 42, 48);
constexpr std::uint32_t kRowFill = rgba(240, 180, 42, 16);
constexpr std::uint32_t kButtonFill = rgba(0, 0, 0, 120);
constexpr std::uint32_t kButtonOutline = rgb(200, 150, 40);
constexpr std::uint32_t kDisabledOutline = rgb(90, 80, 60);

constexpr std::uint32_t kTitle = 4005, kTemplate = 4002, kPanel = 4200, kFirstRow = 4201, kFirstSetting = 4301,
                        kOpenFolder = 4401, kRefresh = 4402, kCancel = 4403, kStart = 4404;
constexpr int kRows = 9, kSettings = 5;

struct ListState {
    ModeListFor kind = ModeListFor::GameModes;
    std::vector<ModeRow> rows;
    std::int32_t selected = 0;
    std::int32_t top = 0;
    bool started = false;
    std::int32_t lastClickRow = -1;
    std::uint64_t lastClickTime = 0;

    bool valid() const { return selected >= 0 && static_cast<std::size_t>(selected) < rows.size(); }
    const ModeRow* row() const { return valid() ? &rows[static_cast<std::size_t>(selected)] : nullptr; }
    bool hosting() const { return kind == ModeListFor::HostCustom; }
    void placeTop() { top = std::clamp(selected - 8, 0, std::max(0, static_cast<std::int32_t>(rows.size()) - kRows)); }
};

std::string orDash(const std::string& text) {
    return text.empty() ? "-" : text;
}

} // namespace

std::string fitText(const gui::Painter& painter, std::string_view text, int width) {
    if (painter.textWidth(text, false) <= width)
        return std::string(text);
    const std::string kept = cutToFit(std::string(text), [&](std::string_view rest) {
        return painter.textWidth(std::string(rest) + "...", false) <= width;
    });
    return kept + "...";
}

void Menus::modeList(ModeListFor list) {
    closeDialog();
    auto state = std::make_shared<ListState>();
    state->kind = list;
    state->rows = buildRows(list);
    std::string& remembered = list == ModeListFor::HostCustom ? lastHostCustomKey : lastGameModesKey;
    state->selected = indexOfKey(state->rows, remembered);
    state->placeTop();

    gui::WindowDesc root;
    try {
        root = gui::loadWindowFile(windowFolder / "dlg.wnd");
    } catch (const std::exception& e) {
        // The menu screen stays as it was, without a dialog.
        logLine(std::string("mode list: ") + e.what());
        return;
    }
    root.width = 600;
    root.height = 372;
    gui::WindowDesc item;
    if (const gui::WindowDesc* found = root.find(kTemplate))
        item = *found;
    item.backgroundImage.clear();
    item.enabledImage.clear();
    item.disabledImage.clear();
    item.hiliteImage.clear();
    item.selectedImage.clear();
    item.text.clear();
    item.tooltip.clear();
    item.children.clear();
    item.status = 0x408;
    std::erase_if(root.children, [](const gui::WindowDesc& c) { return c.id != kTitle; });
    for (gui::WindowDesc& child : root.children) {
        child.x = 5;
        child.y = 6;
        child.width = 590;
        child.height = 18;
    }
    const auto add = [&](std::uint32_t id, int x, int y, int w, int h, std::uint32_t status) {
        gui::WindowDesc d = item;
        d.id = id;
        d.x = x;
        d.y = y;
        d.width = w;
        d.height = h;
        d.status = status;
        root.children.push_back(std::move(d));
    };
    add(kPanel, 0, 0, 600, 372, 0x400);
    for (int i = 0; i < kRows; ++i)
        add(kFirstRow + static_cast<std::uint32_t>(i), 8, 48 + 18 * i, 584, 18, 0x408);
    for (int i = 0; i < kSettings; ++i)
        add(kFirstSetting + static_cast<std::uint32_t>(i), 12, 238 + 18 * i, 380, 18, 0x408);
    add(kOpenFolder, 12, 338, 132, 22, 0x408);
    add(kRefresh, 150, 338, 80, 22, 0x408);
    add(kCancel, 430, 338, 70, 22, 0x408);
    add(kStart, 506, 338, 82, 22, 0x408);

    const auto select = [this, state](std::int32_t index, bool withSound) {
        ListState& s = *state;
        index = std::clamp(index, 0, std::max(0, static_cast<std::int32_t>(s.rows.size()) - 1));
        if (index != s.selected && withSound)
            sound(920);
        s.selected = index;
        if (index < s.top)
            s.top = index;
        else if (index > s.top + 8)
            s.top = index - 8;
        if (!s.rows.empty() && s.rows[static_cast<std::size_t>(index)].kind != ModeRow::BrokenMod)
            (s.hosting() ? lastHostCustomKey : lastGameModesKey) = rowKey(s.rows[static_cast<std::size_t>(index)]);
    };
    const auto start = [this, state] {
        ListState& s = *state;
        const ModeRow* row = s.row();
        if (!row || s.started || row->kind == ModeRow::BrokenMod)
            return;
        s.started = true;
        sound(921);
        deferred.push_back([this, row = *row, hosting = s.hosting()] {
            closeDialog();
            switch (row.kind) {
                case ModeRow::Quest:
                    if (hosting)
                        chooseCharacter("@hostnetquest");
                    else
                        onSoloQuest();
                    break;
                case ModeRow::MapEditor:
                    if (hosting)
                        chooseCharacter("@hostnetedit");
                    else if (callbacks.openMapEditor)
                        leave([this] { callbacks.openMapEditor(); });
                    break;
                default:
                    modeStartOptions = modeSettings[row.id];
                    if (hosting && row.ownCharacters)
                        onSoloScreensMode(row.id);
                    else
                        chooseCharacter(modeAddress(row.id, !hosting));
                    break;
            }
        });
    };

    gui::Window* d =
        windows.create(root, [this, state, select, start](gui::Window&, int message, gui::Window& control) {
            if (message != gui::kClick)
                return;
            ListState& s = *state;
            const std::uint32_t id = control.id;
            if (id >= kFirstRow && id < kFirstRow + kRows) {
                const std::int32_t r = s.top + static_cast<std::int32_t>(id - kFirstRow);
                if (r >= static_cast<std::int32_t>(s.rows.size()))
                    return;
                const std::uint64_t at = now;
                if (r == s.lastClickRow && at - s.lastClickTime <= 449) {
                    s.lastClickTime = at;
                    select(r, false);
                    start();
                } else {
                    s.lastClickRow = r;
                    s.lastClickTime = at;
                    select(r, false);
                }
            } else if (id >= kFirstSetting && id < kFirstSetting + kSettings) {
                const ModeRow* row = s.row();
                const std::size_t i = id - kFirstSetting;
                if (!row || row->kind != ModeRow::Mode || row->options.size() <= i)
                    return;
                int sx = 0, sy = 0;
                control.screenPosition(sx, sy);
                const int step = mouse[0] > sx + 299 ? 1 : -1;
                ModeSettings& settings = modeSettings[row->id];
                const auto& option = row->options[i];
                settings[option.key] = std::to_string(stepOption(option, optionValue(settings, option), step));
                sound(920);
            } else if (id == kOpenFolder) {
                sound(921);
                openModsFolder();
            } else if (id == kRefresh) {
                sound(921);
                const std::string key = s.hosting() ? lastHostCustomKey : lastGameModesKey;
                reloadMods();
                s.rows = buildRows(s.kind);
                s.selected = indexOfKey(s.rows, key);
                s.placeTop();
            } else if (id == kCancel) {
                sound(921);
                deferred.push_back([this] { closeDialog(); });
            } else if (id == kStart) {
                start();
            }
        });
    dialogWindow = d;

    // The panel: headers, rules and the selected row's details.
    if (gui::Window* panel = d->find(kPanel))
        panel->onDraw = [state](gui::Window& w, gui::Painter& p) {
            int X = 0, Y = 0;
            w.screenPosition(X, Y);
            const ListState& s = *state;
            p.text("Mode", X + 12, Y + 32, false, kGold, 0);
            p.text("Description", X + 138, Y + 32, false, kGold, 0);
            p.text("Players", X + 380, Y + 32, false, kGold, 0);
            p.text("Stock clients", X + 436, Y + 32, false, kGold, 0);
            p.text("Levels", X + 518, Y + 32, false, kGold, 0);
            p.fill(X + 8, Y + 45, 584, 1, kRule);
            p.fill(X + 8, Y + 216, 584, 1, kRule);
            const ModeRow* row = s.row();
            if (!row)
                return;
            switch (row->kind) {
                case ModeRow::Quest:
                    p.text("Quest: the game's own. Its settings are chosen in the game, as always.", X + 12, Y + 220,
                           false, kDim, 576);
                    break;
                case ModeRow::MapEditor:
                    p.text(s.hosting() ? "Map Editor: the map, who may edit and the sandbox are chosen in its session "
                                         "dialog, after your character."
                                       : "Map Editor: your own maps, on this computer. Its File > Host a Session "
                                         "shares one with others.",
                           X + 12, Y + 220, false, kDim, 576);
                    break;
                case ModeRow::BrokenMod:
                    p.text(fitText(p, row->name + " didn't load", 576), X + 12, Y + 220, false, kGold, 0);
                    p.text(row->description, X + 12, Y + 238, false, kDim, 576);
                    break;
                default:
                    if (row->options.empty()) {
                        p.text(fitText(p, row->name + ": no settings to choose here.", 576), X + 12, Y + 220, false,
                               kDim, 0);
                    } else {
                        p.text(fitText(p, row->name + " settings", 576), X + 12, Y + 220, false, kGold, 0);
                        if (row->options.size() > 5)
                            p.text("(the first " + std::to_string(5) + ")", X + 312, Y + 220, false, kDim, 0);
                    }
                    break;
            }
        };
    for (int i = 0; i < kRows; ++i)
        if (gui::Window* rowWindow = d->find(kFirstRow + static_cast<std::uint32_t>(i)))
            rowWindow->onDraw = [state, i](gui::Window& w, gui::Painter& p) {
                const ListState& s = *state;
                const std::int32_t r = s.top + i;
                if (r < 0 || r >= static_cast<std::int32_t>(s.rows.size()))
                    return;
                const ModeRow& row = s.rows[static_cast<std::size_t>(r)];
                int X = 0, Y = 0;
                w.screenPosition(X, Y);
                const int W = w.width, H = w.height;
                const bool selected = r == s.selected;
                if (selected) {
                    p.fillBlended(X, Y, W, H, kSelectionFill);
                    p.frame(X, Y, W, H, kSelectionOutline);
                } else if (!row.fromMod) {
                    p.fillBlended(X, Y, W, H, kRowFill);
                }
                if (!row.fromMod && static_cast<std::size_t>(r) + 1 < s.rows.size() &&
                    s.rows[static_cast<std::size_t>(r) + 1].fromMod)
                    p.fill(X, Y + H - 1, W, 1, kRule);
                const bool broken = row.kind == ModeRow::BrokenMod;
                const std::uint32_t nameColour = broken ? kGrey : selected ? kPale : kGold;
                const std::uint32_t otherColour = broken ? kGrey : selected ? kGold : kDim;
                const std::string name = row.fromMod ? row.name : row.name + " (built in)";
                const std::string description = broken ? "Didn't load: " + row.description : row.description;
                p.text(fitText(p, orDash(name), 118), X + 4, Y + 4, false, nameColour, 0);
                p.text(fitText(p, orDash(description), 234), X + 130, Y + 4, false, otherColour, 0);
                p.text(fitText(p, orDash(row.players), 48), X + 372, Y + 4, false, otherColour, 0);
                p.text(fitText(p, orDash(row.stockClients), 74), X + 428, Y + 4, false, otherColour, 0);
                p.text(fitText(p, orDash(row.levels), 66), X + 510, Y + 4, false, otherColour, 0);
            };
    for (int i = 0; i < kSettings; ++i)
        if (gui::Window* setting = d->find(kFirstSetting + static_cast<std::uint32_t>(i)))
            setting->onDraw = [this, state, i](gui::Window& w, gui::Painter& p) {
                const ModeRow* row = state->row();
                if (!row || row->kind != ModeRow::Mode || row->options.size() <= static_cast<std::size_t>(i))
                    return;
                const auto& option = row->options[static_cast<std::size_t>(i)];
                int X = 0, Y = 0;
                w.screenPosition(X, Y);
                const auto settings = modeSettings.find(row->id);
                const std::int32_t value =
                    settings == modeSettings.end() ? option.defaultValue : optionValue(settings->second, option);
                p.text(fitText(p, option.label, 212), X, Y + 4, false, kGold, 0);
                p.text("<", X + 220, Y + 4, false, kDim, 0);
                const std::string shown = fitText(p, optionText(option, value), 120);
                p.text(shown, X + 220 + (160 - p.textWidth(shown, false)) / 2, Y + 4, false, kPale, 0);
                p.text(">", X + 380 - p.textWidth(">", false), Y + 4, false, kDim, 0);
            };
    for (int b = 0; b < 4; ++b)
        if (gui::Window* button = d->find(kOpenFolder + static_cast<std::uint32_t>(b)))
            button->onDraw = [state, b](gui::Window& w, gui::Painter& p) {
                int X = 0, Y = 0;
                w.screenPosition(X, Y);
                p.fillBlended(X, Y, w.width, w.height, kButtonFill);
                const ModeRow* row = state->row();
                const bool disabled = b == 3 && (!row || row->kind == ModeRow::BrokenMod);
                p.frame(X, Y, w.width, w.height, disabled ? kDisabledOutline : kButtonOutline);
                static constexpr const char* kCaptions[] = {"Open Mods Folder", "Refresh", "Cancel"};
                const std::string caption = b < 3 ? kCaptions[b] : state->hosting() ? "Host" : "Start";
                const std::uint32_t colour = disabled ? kGrey : b == 3 ? kPale : kGold;
                const bool pressed = (w.status & 0x4) != 0 || (w.state & gui::kPressed) != 0;
                p.text(caption, X + (w.width - p.textWidth(caption, false)) / 2, Y + (pressed ? 7 : 6), false, colour,
                       0);
            };
    d->status |= gui::status::kAbove;
    d->x = (640 - d->width) / 2;
    d->y = (480 - d->height) / 2;
    if (gui::Window* title = d->find(kTitle))
        title->text = list == ModeListFor::HostCustom ? "Host Custom" : "Game Modes";
    dialogKeyHandler = [state, select, start](const SDL_KeyboardEvent& key) {
        ListState& s = *state;
        const std::int32_t count = static_cast<std::int32_t>(s.rows.size());
        switch (key.key) {
            case SDLK_TAB:
            case SDLK_DOWN:
                select(s.selected + 1, true);
                return true;
            case SDLK_UP:
                select(s.selected - 1, true);
                return true;
            case SDLK_HOME:
                select(0, true);
                return true;
            case SDLK_END:
                select(count - 1, true);
                return true;
            case SDLK_PAGEUP:
                select(s.selected - 9, true);
                return true;
            case SDLK_PAGEDOWN:
                select(s.selected + 9, true);
                return true;
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
                if (!key.repeat)
                    start();
                return true;
            default:
                return false;
        }
    };
    dialogOwner = d;
    windows.modal = d;
}

} // namespace qorsdl
