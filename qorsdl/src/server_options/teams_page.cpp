// The teams sub-page and the team options panel of the general page: the
// host's teams and players in their team colours, moving marked players
// into a team, joining one, renaming one through a small dialog, dealing
// the teams again, and the host's team switches. The lists are reread from
// the host after each action; marks and the chosen team survive by name.

#include "qorsdl/src/server_options/server_options.h"
#include "qorsdl/src/server_options/server_page_controls.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>

namespace qorsdl {

using namespace server_page;

namespace {

constexpr std::uint32_t kPanel = 10199, kTeamSwitch = 10330, kAutoAssign = 10331, kReassign = 10332,
                        kTeamDamage = 10333;
constexpr std::uint32_t kPlayers = 10501, kTeams = 10502, kMove = 10503, kTitle = 10504, kJoin = 10507, kRename = 10509;
constexpr std::uint32_t kOk = gui::kDialogOkId, kCancel = gui::kDialogCancelId, kLabel = gui::kDialogMessageId,
                        kDialogTitle = gui::kDialogTitleId, kNewName = 4008;
// The locks of the team options the map or mode fixes.
constexpr std::uint32_t kLockTeamPlay = 0x4, kLockAutoAssign = 0x2, kLockTeamDamage = 0x1;

// A team's colour by its colour index; none for 0 and from 10 on.
std::optional<std::uint32_t> teamColour(std::uint8_t index) {
    static constexpr std::array<std::array<std::uint32_t, 3>, 9> kColours = {{{255, 128, 128},
                                                                              {0, 160, 255},
                                                                              {128, 255, 128},
                                                                              {0, 0, 255},
                                                                              {255, 255, 0},
                                                                              {100, 0, 0},
                                                                              {0, 0, 0},
                                                                              {255, 255, 255},
                                                                              {240, 180, 42}}};
    if (index == 0 || index > kColours.size())
        return std::nullopt;
    const auto& c = kColours[index - 1u];
    return c[0] | c[1] << 8 | c[2] << 16;
}

// The id of the last team of that name; 0 when there is none.
std::uint8_t teamNamed(const ServerOptions::TeamState& t, const std::string& name) {
    std::uint8_t id = 0;
    for (const auto& team : t.teams)
        if (team.name == name)
            id = team.id;
    return id;
}

} // namespace

void ServerOptions::refreshTeamOptions() {
    gui::Window* panel = control(kPanel);
    if (!panel || !callbacks.teamState) {
        if (panel)
            setEnabledTree(panel, false);
        return;
    }
    const TeamState t = callbacks.teamState();
    setEnabledTree(panel, true);
    const bool inPlay = t.chatMap != 0, teamPlay = t.teamPlay != 0, autoAssign = t.autoAssign != 0,
               teamDamage = t.teamDamage != 0;
    if (inPlay)
        setChecked(control(kTeamSwitch), teamPlay);
    setChecked(control(kAutoAssign), autoAssign);
    setChecked(control(kTeamDamage), teamDamage);
    if (!inPlay) {
        for (const std::uint32_t id : {kTeamSwitch, kAutoAssign, kReassign, kTeamDamage})
            if (!teamPlay || id == kTeamSwitch || id == kAutoAssign)
                setEnabled(control(id), false);
    } else if (!teamPlay) {
        for (const std::uint32_t id : {kAutoAssign, kReassign, kTeamDamage})
            setEnabled(control(id), false);
    }
    if (t.lockedSwitches & kLockTeamPlay) {
        setEnabled(control(kTeamSwitch), false);
        setEnabled(control(kReassign), false);
    }
    if (t.lockedSwitches & kLockAutoAssign)
        setEnabled(control(kAutoAssign), false);
    if (t.lockedSwitches & kLockTeamDamage)
        setEnabled(control(kTeamDamage), false);
    if (gui::Window* box = control(kAutoAssign))
        box->tooltip = text(autoAssign ? "guiserv.c:AutoAssignOnTT" : "guiserv.c:AutoAssignOffTT");
    if (gui::Window* box = control(kTeamDamage))
        box->tooltip = text(teamDamage ? "guiserv.c:TeamDamageOnTT" : "guiserv.c:TeamDamageOffTT");
    if (modeName)
        lockTree(panel);
}

void ServerOptions::prepareTeamsPage() {
    closeAdvServ();
    for (const std::uint32_t id : {kPlayers, kTeams})
        if (gui::Window* list = control(id)) {
            list->rows.clear();
            list->selectedRow = -1;
            list->topRow = 0;
        }
    if (gui::Window* title = control(kTitle); title && callbacks.teamState && callbacks.teamState().chatMap)
        title->text = text("Playrlst.c:Title1");
    refreshTeams();
}

void ServerOptions::refreshTeams() {
    gui::Window* players = control(kPlayers);
    gui::Window* teams = control(kTeams);
    if (!callbacks.teamState || !players || !teams)
        return;
    const TeamState t = callbacks.teamState();
    std::set<std::string> marked;
    for (const gui::ListRow& row : players->rows)
        if (row.marked)
            marked.insert(row.text);
    const std::optional<std::string> chosen =
        hasRow(teams) ? std::optional(teams->rows[static_cast<std::size_t>(teams->selectedRow)].text) : std::nullopt;

    teams->rows.clear();
    teams->selectedRow = -1;
    for (const auto& team : t.teams) {
        if (chosen && team.name == *chosen)
            teams->selectedRow = static_cast<std::int32_t>(teams->rows.size());
        teams->rows.push_back({team.name, teamColour(team.colour).value_or(teams->textColor), false, 0});
    }

    players->rows.clear();
    players->selectedRow = -1;
    for (const auto& player : t.players) {
        std::optional<std::uint32_t> colour;
        if (player.team != 0)
            for (const auto& team : t.teams)
                if (team.id == player.team)
                    colour = teamColour(team.colour);
        players->rows.push_back({player.name, colour.value_or(players->textColor), marked.count(player.name) != 0, 0});
    }
    refreshTeamButtons();
}

void ServerOptions::refreshTeamButtons() {
    const gui::Window* players = control(kPlayers);
    const gui::Window* teams = control(kTeams);
    if (!players || !teams)
        return;
    const bool chosen = hasRow(teams);
    const bool anyMarked =
        std::any_of(players->rows.begin(), players->rows.end(), [](const gui::ListRow& r) { return r.marked; });
    setEnabled(control(kMove), anyMarked && chosen);
    setEnabled(control(kJoin), chosen);
    setEnabled(control(kRename), chosen);
}

bool ServerOptions::onTeamClick(gui::Window& sender) {
    const std::uint32_t id = sender.id;
    auto refreshOptions = [this] {
        deferred.push_back([this] {
            refreshTeamOptions();
            if (serverSubPage == 2)
                refreshTeams();
        });
    };
    auto refreshBoth = [this] {
        deferred.push_back([this] {
            refreshTeams();
            refreshTeamOptions();
        });
    };
    switch (id) {
        case kTeamSwitch:
        case kAutoAssign:
        case kTeamDamage:
            playSound(kSoundClick);
            if (callbacks.setTeamSwitch)
                callbacks.setTeamSwitch(id == kTeamSwitch ? 0 : id == kAutoAssign ? 1 : 2, checked(&sender));
            refreshOptions();
            return true;
        case kReassign:
            playSound(kSoundClick);
            if (callbacks.reassignTeams)
                callbacks.reassignTeams();
            refreshOptions();
            return true;
        case kPlayers:
            playSound(kSoundClick);
            toggleClickedRow(sender);
            refreshTeamButtons();
            return true;
        case kTeams:
            playSound(kSoundClick);
            refreshTeamButtons();
            return true;
        case kMove:
        case kJoin: {
            playSound(kSoundClick);
            gui::Window* players = control(kPlayers);
            gui::Window* teams = control(kTeams);
            if (!players || !hasRow(teams) || !callbacks.teamState)
                return true;
            const std::uint8_t team =
                teamNamed(callbacks.teamState(), teams->rows[static_cast<std::size_t>(teams->selectedRow)].text);
            if (team == 0)
                return true;
            if (id == kJoin) {
                if (callbacks.joinTeam)
                    callbacks.joinTeam(team);
            } else if (callbacks.movePlayersToTeam) {
                std::vector<std::string> names;
                for (gui::ListRow& row : players->rows)
                    if (row.marked) {
                        names.push_back(row.text);
                        row.marked = false;
                    }
                callbacks.movePlayersToTeam(names, team);
                teams->selectedRow = -1;
            }
            refreshBoth();
            return true;
        }
        case kRename:
            playSound(kSoundClick);
            deferred.push_back([this] { openRename(); });
            return true;
        default:
            return false;
    }
}

void ServerOptions::openRename() {
    closeRename();
    // Queued before a close that ran first: no dialog over a closed window.
    if (!isOpen())
        return;
    gui::Window* dialog =
        openMessageDialog(handlerFor([this](gui::Window& control, int message) { return onRename(control, message); }));
    if (!dialog)
        return;
    renameDialog = dialog;
    for (auto& child : dialog->children)
        child->show(child->id == kOk || child->id == kCancel || child->id == kLabel || child->id == kDialogTitle ||
                    child->id == kNewName);
    if (gui::Window* title = dialog->find(kDialogTitle))
        title->text = text("Playrlst.c:Rename");
    if (gui::Window* label = dialog->find(kLabel))
        label->text = text("Playrlst.c:NewName");
    windows.modal = dialog;
    if (gui::Window* entry = dialog->find(kNewName)) {
        windows.focus = entry;
        setTextInput(true);
    }
}

bool ServerOptions::onRename(gui::Window& sender, int message) {
    if (message != gui::kClick || (sender.id != kOk && sender.id != kCancel))
        return false;
    playSound(kSoundClick);
    const std::string name = renameDialog ? entryUtf8(renameDialog->find(kNewName)) : std::string();
    const bool ok = sender.id == kOk;
    deferred.push_back([this, ok, name] { applyRename(ok, name); });
    return true;
}

void ServerOptions::applyRename(bool ok, std::string name) {
    const gui::Window* teams = control(kTeams);
    if (mainWindow && ok && hasRow(teams) && callbacks.teamState && callbacks.renameTeam) {
        const std::string chosen = teams->rows[static_cast<std::size_t>(teams->selectedRow)].text;
        for (const auto& team : callbacks.teamState().teams)
            if (team.name == chosen)
                callbacks.renameTeam(team.id, name);
    }
    closeRename();
    refreshTeams();
}

void ServerOptions::closeRename() {
    closeServerDialog(renameDialog);
}

} // namespace qorsdl
