#include "qorsdl/src/server_options/server_options.h"
#include "qorsdl/src/server_options/server_page_controls.h"

#include "qorsdl/src/gui/painter.h"

#include "qor/strings/text_conversion.h"

#include <algorithm>
#include <array>
#include <utility>

namespace qorsdl {

namespace {

constexpr std::uint32_t kGameName = 10101, kMapList = 10114, kGoMessage = 10117, kTypeLine = 10118, kTypeButton = 10119,
                        kTypeList = 10120, kSettingsLine = 10121, kChatBox = 10122, kScoreLimit = 10134,
                        kTimeLimit = 10135, kMapSlider = 10182;
constexpr std::size_t kGameNameBytes = 15;
constexpr int kVisibleMapRows = 7;

struct GameType {
    std::string_view key;
    std::uint32_t flags;
};
// In the order the type list shows them (Quest is never offered).
constexpr std::array<GameType, 7> kGameTypes = {{{"CTF", ServerOptions::kCtf},
                                                 {"Arena", ServerOptions::kArena},
                                                 {"Highlander", ServerOptions::kHighlander},
                                                 {"KotR", ServerOptions::kKotr},
                                                 {"Flagball", ServerOptions::kFlagball},
                                                 {"Quest", ServerOptions::kQuest},
                                                 {"Rovudude.c:Chat", ServerOptions::kChat}}};

void setEntry(gui::Window* entry, long long value) {
    server_page::setEntryUtf8(entry, std::to_string(value));
}

std::int32_t fieldValue(std::uint32_t value, std::uint32_t limit) {
    return static_cast<std::int32_t>(std::min(value, limit));
}

} // namespace

std::string ServerOptions::gameTypeName(std::uint32_t flags) const {
    for (const GameType& type : kGameTypes)
        if (type.flags == (flags & kTypeBits))
            return text(type.key);
    return text("Arena");
}

std::optional<std::uint32_t> ServerOptions::gameTypeNamed(std::string_view name) const {
    for (const GameType& type : kGameTypes)
        if (text(type.key) == name)
            return type.flags;
    return std::nullopt;
}

std::vector<std::uint32_t> ServerOptions::offeredGameTypes() {
    std::vector<std::uint32_t> flags;
    for (const GameType& type : kGameTypes)
        if (type.flags != kQuest)
            flags.push_back(type.flags);
    return flags;
}

void ServerOptions::fitGameTypeList() {
    gui::Window* list = control(kTypeList);
    if (!list)
        return;
    const gui::Painter measure(nullptr, &windows.resources, 1.0f, 0.0f, 0.0f);
    int widest = 0;
    for (const GameType& type : kGameTypes)
        widest = std::max(widest, measure.textWidth(text(type.key), list->largeFont));
    const int width = widest + 7;
    list->x += list->width - width;
    list->width = width;
    list->height = list->largeFont ? 104 : 68;
}

void ServerOptions::showGameTypeList(bool show) {
    gui::Window* list = control(kTypeList);
    if (!list)
        return;
    if (!show) {
        list->show(false);
        windows.modal = nullptr;
        return;
    }
    list->rows.clear();
    for (const std::uint32_t flags : offeredGameTypes())
        list->rows.push_back({gameTypeName(flags), list->textColor, false, 0});
    list->selectedRow = -1;
    list->topRow = 0;
    list->show(true);
    windows.modal = list;
}

void ServerOptions::chooseGameType(int row, const std::vector<std::uint32_t>& flags) {
    showGameTypeList(false);
    if (row < 0 || static_cast<std::size_t>(row) >= flags.size())
        return;
    const std::uint32_t chosen = flags[static_cast<std::size_t>(row)];
    SettingsEdit edit;
    edit.mode = static_cast<std::uint16_t>(chosen);
    if (chosen != settings.modeFlags) {
        settings.modeFlags = chosen;
        fillMapList();
        edit.mapName = selectedMap();
        edit.rules = loadedRules;
    }
    if (gui::Window* type = control(kTypeButton))
        for (const GameType& t : kGameTypes)
            if (t.flags == chosen)
                type->text = text(t.key);
    loadLimits();
    refreshTexts();
    edit.markChanged = true;
    applyEdit(edit);
}

void ServerOptions::fillMapList() {
    gui::Window* list = control(kMapList);
    if (!list)
        return;
    list->rows.clear();
    mapNames.clear();
    if (modeName) {
        list->rows.push_back({settings.mapName, list->textColor, false, 0});
        mapNames.push_back(settings.mapName);
        list->selectedRow = 0;
        scrollMapList(0);
        return;
    }
    int matched = -1;
    const std::string format = text("RecPlayers");
    for (const MapEntry& entry : mapEntries) {
        if ((entry.modeFlags & settings.modeFlags) == 0)
            continue;
        if (entry.name == settings.mapName)
            matched = static_cast<int>(mapNames.size());
        mapNames.push_back(entry.name);
        list->rows.push_back(
            {formatText(format, {entry.name, std::to_string(entry.minPlayers), std::to_string(entry.maxPlayers)}),
             list->textColor, false, 0});
    }
    list->selectedRow = mapNames.empty() ? -1 : std::max(matched, 0);
    scrollMapList(std::max(list->selectedRow, 0));
    settings.mapName = list->selectedRow >= 0 ? mapNames[static_cast<std::size_t>(list->selectedRow)] : std::string();
    loadMapRules();
}

void ServerOptions::scrollMapList(int top) {
    gui::Window* list = control(kMapList);
    if (!list)
        return;
    const int n = static_cast<int>(list->rows.size());
    const int m = std::max(n - kVisibleMapRows, 0);
    list->topRow = std::clamp(top, 0, m);
    gui::Window* slider = control(kMapSlider);
    const auto* range = slider ? std::get_if<gui::SliderData>(&slider->data) : nullptr;
    if (!slider || slider->type != gui::kVertSlider || !range)
        return;
    if (n > kVisibleMapRows) {
        const long long span = static_cast<long long>(range->maximum) - range->minimum;
        slider->value = static_cast<std::int32_t>(range->maximum - list->topRow * span / m);
    } else {
        slider->value = range->maximum;
    }
}

std::string ServerOptions::selectedMap() const {
    // By row from the names kept beside the list: a shown row is formatted
    // text that need not begin with the map's name.
    const gui::Window* list = control(kMapList);
    if (!list || list->selectedRow < 0 || static_cast<std::size_t>(list->selectedRow) >= mapNames.size())
        return {};
    return mapNames[static_cast<std::size_t>(list->selectedRow)];
}

void ServerOptions::loadMapRules() {
    if (callbacks.mapRules && !settings.mapName.empty())
        loadedRules = callbacks.mapRules(settings.mapName, settings.modeFlags, std::nullopt);
    else
        loadedRules = RuleSet{};
    editedRules = loadedRules;
}

void ServerOptions::showLimits() {
    setEntry(control(kScoreLimit), settings.lessonLimit);
    setEntry(control(kTimeLimit), settings.timeLimit);
}

void ServerOptions::loadLimits() {
    if (callbacks.modeLimits) {
        const auto [score, time] = callbacks.modeLimits(settings.modeFlags);
        settings.lessonLimit = fieldValue(score, 0xFFFF);
        settings.timeLimit = fieldValue(time, 0xFF);
    }
    showLimits();
}

void ServerOptions::applyLimit(std::uint32_t entryId) {
    gui::Window* entry = control(entryId);
    if (!entry || entry->entryText.empty())
        return;
    const long long n = entryNumber(entry->entryText);
    SettingsEdit edit;
    if (entryId == kScoreLimit) {
        edit.lessonLimit = static_cast<std::int32_t>(std::clamp(n, 0LL, 0xFFFFLL));
    } else if (entryId == kTimeLimit) {
        if (n > 255)
            setEntry(entry, 255);
        edit.timeLimit = static_cast<std::int32_t>(std::clamp(n, 0LL, 255LL));
    } else {
        return;
    }
    applyEdit(edit);
}

void ServerOptions::applyGameName() {
    gui::Window* entry = control(kGameName);
    if (!entry || entry->entryText.empty())
        return;
    settings.gameName = qor::server::cutUtf8(qor::strings::toUtf8(entry->entryText), kGameNameBytes);
    if (callbacks.editSettings && !modeName) {
        SettingsEdit edit;
        edit.gameName = settings.gameName;
        applyEdit(edit);
    } else if (callbacks.setGameName) {
        callbacks.setGameName(settings.gameName);
    }
}

void ServerOptions::refreshTexts() {
    if (gui::Window* score = control(kScoreLimit)) {
        const char* key = (settings.modeFlags & kCtf)          ? "Servopts.wnd:CaptureLimit"
                          : (settings.modeFlags & kHighlander) ? "Servopts.wnd:DeathLimit"
                                                               : "Servopts.wnd:KillLimit";
        const std::string found = windows.resources.lookUp(key);
        score->text = found.empty() ? std::string(key) : found;
    }
    setEnabledTree(control(10183), !chatGame);
    setEnabledTree(control(10197), !chatGame);
    if (gui::Window* box = control(kChatBox)) {
        if (chatGame)
            box->state |= gui::kPressed;
        else
            box->state &= ~gui::kPressed;
    }
    if (gui::Window* line = control(kSettingsLine))
        line->text = formatText(text("SettingsMsg"), {settings.mapName});
    if (gui::Window* line = control(kTypeLine)) {
        if (modeName)
            line->text = formatText(text("GameTypeIs"), {*modeName});
        else if (settings.modeFlags & kChat)
            line->text = text("GameType");
        else
            line->text = formatText(text("GameTypeIs"), {gameTypeName(settings.modeFlags)});
    }
    if (gui::Window* message = control(kGoMessage))
        message->text = modeName ? "Co-op: set the name and access, then click OK" : text("GoMessage");
    lockForMode();
}

void ServerOptions::lockForMode() {
    if (!mainWindow || !modeName)
        return;
    for (const std::uint32_t id : {kTypeButton, kTypeList, kChatBox, 10141u, 10152u, 12100u, 10183u, 10197u, 10199u}) {
        gui::Window* w = control(id);
        if (!w)
            continue;
        w->greyed = true;
        w->status &= ~gui::status::kEnabled;
        for (const auto& child : w->children)
            lockTree(child.get());
    }
    if (gui::Window* message = control(kGoMessage))
        message->greyed = false;
    if (gui::Window* tab = control(12100))
        tab->tooltip = "Not in a " + *modeName + " game";
    lockServerPage();
}

void ServerOptions::setEnabledTree(gui::Window* window, bool on) {
    if (!window)
        return;
    if (on)
        window->status |= gui::status::kEnabled;
    else
        window->status &= ~gui::status::kEnabled;
    for (const auto& child : window->children)
        setEnabledTree(child.get(), on);
}

void ServerOptions::lockTree(gui::Window* window) {
    if (!window)
        return;
    window->greyed = true;
    window->status &= ~gui::status::kEnabled;
    for (const auto& child : window->children)
        lockTree(child.get());
}

void ServerOptions::mapRowChosen() {
    const gui::Window* list = control(kMapList);
    if (!list || list->selectedRow < 0 || static_cast<std::size_t>(list->selectedRow) >= mapNames.size())
        return;
    settings.mapName = mapNames[static_cast<std::size_t>(list->selectedRow)];
    loadMapRules();
    refreshTexts();
    SettingsEdit edit;
    edit.mapName = selectedMap();
    edit.rules = loadedRules;
    edit.markChanged = true;
    applyEdit(edit);
}

void ServerOptions::chatBoxClicked(gui::Window& box) {
    chatGame = (box.state & gui::kPressed) != 0;
    refreshTexts();
    SettingsEdit edit;
    edit.markChanged = true;
    applyEdit(edit);
}

void ServerOptions::restoreDefaults() {
    if (callbacks.defaultLimits) {
        const auto [score, time] = callbacks.defaultLimits(settings.modeFlags);
        settings.lessonLimit = fieldValue(score, 0xFFFF);
        settings.timeLimit = fieldValue(time, 0xFF);
        showLimits();
    }
    if (callbacks.deleteRulesFile && !settings.mapName.empty()) {
        callbacks.deleteRulesFile(settings.mapName, "user");
        loadMapRules();
    }
    SettingsEdit edit;
    edit.rules = loadedRules;
    edit.markChanged = true;
    applyEdit(edit);
}

} // namespace qorsdl
