#pragma once

// The settings window over the fixture window files and a recording fake of
// its callbacks: every call is logged with its arguments, every answer is a
// field the test sets. With `echo` on (the default) the setters also change
// the answers the way a host would, so that a refresh shows what was set.
// Messages reach the window as the toolkit delivers them: a click flips a
// check box first, a slider move sets the value first, typing into an entry
// leaves it with Tab.

#include "qorsdl/src/server_options/server_options.h"

#include "qorsdl/src/gui/tests/string_table_fixture.h"

#include "qor/strings/string_table.h"
#include "testdata/gui/server_options_windows.h"
#include "testdata/temp_folder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qorsdl::test {

// The texts the window's rows and notices are formatted from.
inline std::vector<std::pair<std::string, std::u16string>> defaultServerOptionsTexts() {
    return {{"guiserv.c:RecPlayers", u"%s\t%d-%d"},
            {"guiserv.c:NumTeamsMsg", u"Teams: %d"},
            {"guiserv.c:SettingsMsg", u"Settings: %s"},
            {"guiserv.c:GameTypeIs", u"Game type: %s"},
            {"guiserv.c:GameType", u"Chat game"},
            {"guiserv.c:GoMessage", u"Click Go to start"},
            {"guiserv.c:NeedTeams", u"Need teams"},
            {"guiserv.c:TooManyTeams", u"Too many teams"},
            {"guiserv.c:Notice", u"Notice"}};
}

// The recording fake of the host's side.
struct FakeHost {
    struct Call {
        std::string member;
        std::string args;
    };

    // Answers.
    ServerOptions::ServerSettings settings;
    std::vector<ServerOptions::MapEntry> maps;
    std::pair<std::uint32_t, std::uint32_t> limits{10, 15};
    std::pair<std::uint32_t, std::uint32_t> defaults{20, 30};
    std::string chatMap = "ChatMap";
    ServerOptions::BotStatus bots;
    ServerOptions::HostSwitches switches;
    ServerOptions::TeamState teams;
    ServerOptions::AccessSettings access;
    std::vector<std::string> bans;
    std::uint16_t localId = 0;
    ServerOptions::RuleSet rules;
    std::optional<ServerOptions::RuleSet> online;
    std::vector<std::string> ruleFiles;
    bool saveAnswer = true;
    std::optional<std::string> modeName;
    bool echo = true;

    // What was called, in order, and the records it was given.
    std::vector<Call> calls;
    std::vector<ServerOptions::SettingsEdit> edits;
    std::vector<ServerOptions::SettingsWindow> opened, changed, committed;
    std::vector<ServerOptions::ServerSettings> started;
    std::vector<ServerOptions::HostSwitches> switchesSet;
    std::vector<ServerOptions::AccessSettings> accessSet;
    std::vector<ServerOptions::RuleSet> rulesSaved;

    void log(std::string member, std::string args = {}) { calls.push_back({std::move(member), std::move(args)}); }
    int count(std::string_view member) const {
        return static_cast<int>(
            std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.member == member; }));
    }
    // The arguments of the last call of the member; empty when there was none.
    std::string last(std::string_view member) const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->member == member)
                return it->args;
        return {};
    }
    // The members called, in order, without windowChanged (sent every frame).
    std::vector<std::string> sequence() const {
        std::vector<std::string> names;
        for (const Call& c : calls)
            if (c.member != "windowChanged")
                names.push_back(c.member);
        return names;
    }
    void forget() {
        calls.clear();
        edits.clear();
        opened.clear();
        changed.clear();
        committed.clear();
        started.clear();
        switchesSet.clear();
        accessSet.clear();
        rulesSaved.clear();
    }

    // A callback that logs its member and answers with the field as it is then.
    template <class T>
    auto answer(const char* member, const T& field) {
        return [this, member, &field] {
            log(member);
            return field;
        };
    }
    // A setter that logs its member, keeps what it was given in `sent` and,
    // with `echo`, takes it as the field the host answers with.
    template <class T>
    auto record(const char* member, std::vector<T>& sent, T& field) {
        return [this, member, &sent, &field](const T& value) {
            log(member);
            sent.push_back(value);
            if (echo)
                field = value;
        };
    }

    static std::string joined(const std::vector<std::string>& names) {
        std::string out;
        for (const std::string& n : names)
            out += (out.empty() ? "" : ",") + n;
        return out;
    }

    ServerOptions::Callbacks callbacks() {
        ServerOptions::Callbacks cb;
        cb.hostSettings = answer("hostSettings", settings);
        cb.mapList = answer("mapList", maps);
        cb.modeLimits = [this](std::uint32_t flags) {
            log("modeLimits", std::to_string(flags));
            return limits;
        };
        cb.defaultLimits = [this](std::uint32_t flags) {
            log("defaultLimits", std::to_string(flags));
            return defaults;
        };
        cb.startGame = [this](const ServerOptions::ServerSettings& s) {
            log("startGame", s.mapName);
            started.push_back(s);
        };
        cb.setGameName = [this](const std::string& name) { log("setGameName", name); };
        cb.chatMapName = answer("chatMapName", chatMap);
        cb.botStatus = answer("botStatus", bots);
        cb.setBots = [this](const std::array<int, 3>& counts, int easiest, int hardest) {
            log("setBots", std::to_string(counts[0]) + "," + std::to_string(counts[1]) + "," +
                               std::to_string(counts[2]) + " " + std::to_string(easiest) + ".." +
                               std::to_string(hardest));
            if (echo) {
                bots.counts = counts;
                bots.easiest = easiest;
                bots.hardest = hardest;
            }
        };
        cb.hostSwitches = answer("hostSwitches", switches);
        cb.setHostSwitches = record("setHostSwitches", switchesSet, switches);
        cb.teamState = answer("teamState", teams);
        cb.setTeamSwitch = [this](int which, bool on) {
            log("setTeamSwitch", std::to_string(which) + (on ? " on" : " off"));
        };
        cb.reassignTeams = [this] { log("reassignTeams"); };
        cb.movePlayersToTeam = [this](const std::vector<std::string>& names, std::uint8_t team) {
            log("movePlayersToTeam", joined(names) + " " + std::to_string(team));
        };
        cb.joinTeam = [this](std::uint8_t team) { log("joinTeam", std::to_string(team)); };
        cb.renameTeam = [this](std::uint8_t team, const std::string& name) {
            log("renameTeam", std::to_string(team) + " " + name);
        };
        cb.accessSettings = answer("accessSettings", access);
        cb.setAccessSettings = record("setAccessSettings", accessSet, access);
        cb.banList = answer("banList", bans);
        cb.addListedName = [this](const std::string& name, bool accessList) {
            log("addListedName", name + (accessList ? " access" : " ban"));
        };
        cb.removeListedName = [this](std::uint64_t index, bool accessList) {
            log("removeListedName", std::to_string(index) + (accessList ? " access" : " ban"));
        };
        cb.kickPlayers = [this](const std::vector<std::string>& names, bool ban) {
            log("kickPlayers", joined(names) + (ban ? " ban" : ""));
        };
        cb.localPlayerId = answer("localPlayerId", localId);
        cb.mapRules = [this](const std::string& map, std::uint32_t flags, const std::optional<std::string>& file) {
            log("mapRules", map + " " + std::to_string(flags) + (file ? " " + *file : ""));
            return rules;
        };
        cb.onlineRules = answer("onlineRules", online);
        cb.rulesFiles = [this](const std::string& map) {
            log("rulesFiles", map);
            return ruleFiles;
        };
        cb.saveRulesFile = [this](const std::string& map, const std::string& name, const ServerOptions::RuleSet& r,
                                  std::uint32_t flags) {
            log("saveRulesFile", map + " " + name + " " + std::to_string(flags));
            rulesSaved.push_back(r);
            return saveAnswer;
        };
        cb.deleteRulesFile = [this](const std::string& map, const std::string& name) {
            log("deleteRulesFile", map + " " + name);
        };
        cb.windowOpened = [this](const ServerOptions::SettingsWindow& w) {
            log("windowOpened", w.gameName);
            opened.push_back(w);
        };
        cb.windowChanged = [this](const ServerOptions::SettingsWindow& w) {
            log("windowChanged", w.gameName);
            changed.push_back(w);
        };
        cb.windowClosed = [this] { log("windowClosed"); };
        cb.editSettings = [this](const ServerOptions::SettingsEdit& e) {
            log("editSettings");
            edits.push_back(e);
        };
        cb.windowCommitted = [this](const ServerOptions::SettingsWindow& w) {
            log("windowCommitted", w.gameName);
            committed.push_back(w);
        };
        cb.specialModeName = answer("specialModeName", modeName);
        return cb;
    }
};

// The window over the fixture folder. The host's answers start as a CTF game
// on "Arena1" with three maps; change `host` before `open()`.
struct ServerOptionsFixture {
    explicit ServerOptionsFixture(
        std::vector<std::pair<std::string, std::u16string>> texts = defaultServerOptionsTexts())
        : strings(gui::test::stringTable(texts)) {
        qor::testdata::writeServerOptionsWindows(folder.path());
        host.settings.gameName = "Game";
        host.settings.modeFlags = ServerOptions::kCtf;
        host.settings.mapName = "Arena1";
        host.settings.lessonLimit = 10;
        host.settings.timeLimit = 15;
        host.settings.teamCount = 2;
        host.maps = {{"Arena1", ServerOptions::kCtf | ServerOptions::kArena, 2, 8},
                     {"Field", ServerOptions::kFlagball | ServerOptions::kCtf, 4, 16},
                     {"Pit", ServerOptions::kArena | ServerOptions::kKotr, 2, 6}};
        host.bots.maximum = 8;
    }

    // Builds the window (once) with the fake's callbacks, as they stand now.
    ServerOptions& make() {
        if (!options) {
            gui::Resources resources;
            resources.strings = &strings;
            resources.playSound = [this](std::uint32_t id) { sounds.push_back(id); };
            options = std::make_unique<ServerOptions>(resources, folder.path(), host.callbacks());
        }
        return *options;
    }
    ServerOptions& open() {
        make().open();
        return *options;
    }
    // One frame later (deferred actions run, periodic refreshes).
    void frame(std::uint64_t ms = 33) {
        clock += ms;
        make().update(clock);
    }

    gui::Window* find(std::uint32_t id) const {
        for (gui::Window* root : {options->notice, options->renameDialog, options->advServDialog, options->advancedPage,
                                  options->mainWindow})
            if (root)
                if (gui::Window* w = root->find(id))
                    return w;
        return nullptr;
    }
    gui::Window& at(std::uint32_t id) const {
        gui::Window* w = find(id);
        if (!w)
            throw std::runtime_error("no control " + std::to_string(id));
        return *w;
    }
    bool shown(std::uint32_t id) const {
        const gui::Window* w = find(id);
        return w && !w->has(gui::status::kHidden);
    }

    // A click as the toolkit reports it: a check box flips its checked bit first.
    void click(std::uint32_t id) {
        gui::Window& w = at(id);
        if (w.type == gui::kCheckBox)
            w.state ^= gui::kPressed;
        gui::BusyScope busy(options->windows);
        w.notify(gui::kClick);
    }
    // A click on a list row: the row becomes the selected one first.
    void clickRow(std::uint32_t listId, int row) {
        at(listId).selectedRow = row;
        click(listId);
    }
    void slide(std::uint32_t id, int value) {
        gui::Window& w = at(id);
        w.value = value;
        gui::BusyScope busy(options->windows);
        w.notify(gui::kSliderMoved);
    }
    // Text typed into an entry, which then loses the focus to Tab.
    void type(std::uint32_t id, std::u16string text) {
        gui::Window& w = at(id);
        options->windows.focus = &w;
        w.entryText = std::move(text);
        key(SDLK_TAB);
    }
    bool key(SDL_Keycode code, bool repeat = false) {
        SDL_Event e{};
        e.type = SDL_EVENT_KEY_DOWN;
        e.key.key = code;
        e.key.repeat = repeat;
        return options->handleEvent(nullptr, e, 800, 600);
    }
    std::vector<std::string> rows(std::uint32_t listId) const {
        std::vector<std::string> texts;
        for (const gui::ListRow& r : at(listId).rows)
            texts.push_back(r.text);
        return texts;
    }
    // Which rows of the list are marked.
    std::vector<bool> marks(std::uint32_t listId) const {
        std::vector<bool> out;
        for (const gui::ListRow& r : at(listId).rows)
            out.push_back(r.marked);
        return out;
    }
    bool checked(std::uint32_t id) const { return (at(id).state & gui::kPressed) != 0; }
    bool enabled(std::uint32_t id) const { return at(id).enabled(); }

    qor::testdata::TempFolder folder{"qor-servopts"};
    qor::strings::StringTable strings;
    FakeHost host;
    std::unique_ptr<ServerOptions> options;
    std::vector<std::uint32_t> sounds;
    std::uint64_t clock = 1000;
};

} // namespace qorsdl::test
