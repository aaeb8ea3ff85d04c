// The access sub-page: the join and sysop passwords, the player limit and
// the two optional limits, the refused classes, the admitted names and the
// ban list, and the players in the game, whom the host kicks or bans. It
// keeps no settings of its own: every fill and refresh rereads the host.
// The passwords are typed into star entries and go to the host only.

#include "qorsdl/src/server_options/server_options.h"
#include "qorsdl/src/server_options/server_page_controls.h"

#include "qorsdl/src/gui/painter.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <tuple>

namespace qorsdl {

using namespace server_page;

namespace {

constexpr std::uint32_t kAllowListBox = 10102, kPasswordBox = 10103, kPassword = 10104, kBanList = 10105,
                        kAllowList = 10109, kNameEntry = 10111, kAddName = 10112, kRemoveName = 10113, kClasses = 10123,
                        kFlagBox = 10124, kLimitABox = 10129, kLimitA = 10130, kLimitBBox = 10131, kLimitB = 10132,
                        kPlayerLimit = 10133, kSysopPassword = 10136, kKick = 10191, kKickBan = 10192, kPlayers = 10200,
                        kShowAllowList = 10206, kShowBanList = 10207;
constexpr std::array<std::uint32_t, 4> kAllowListControls = {10109, 10188, 10189, 10190};
constexpr std::array<std::uint32_t, 4> kBanListControls = {10105, 10185, 10186, 10187};
constexpr std::array<const char*, 3> kClassKeys = {"access.c:WARRIOR", "access.c:WIZARD", "access.c:CONJURER"};
constexpr int kMostPlayers = 32;

// An optional limit as its box and entry give it: the entry's number, not
// below 0 (0 for an empty entry).
std::optional<std::int32_t> limitOf(const gui::Window* entry) {
    return entry && !entry->entryText.empty() ? nonNegative(ServerOptions::entryNumber(entry->entryText)) : 0;
}

} // namespace

void ServerOptions::fillAccessPage() {
    if (!callbacks.accessSettings)
        return;
    const AccessSettings a = callbacks.accessSettings();
    setEntryUtf8(control(kSysopPassword), a.sysopPassword);
    for (const auto& [box, entry, limit] :
         {std::tuple{kLimitABox, kLimitA, a.minPing}, std::tuple{kLimitBBox, kLimitB, a.maxPing}}) {
        setChecked(control(box), limit.has_value());
        setEnabled(control(entry), limit.has_value());
        setEntryUtf8(control(entry), limit ? std::to_string(*limit) : std::string());
    }
    setChecked(control(kFlagBox), a.listedFlag != 0);
    setChecked(control(kPasswordBox), a.passwordRequired != 0);
    setEnabled(control(kPassword), a.passwordRequired != 0);
    setEntryUtf8(control(kPassword), a.password);
    const bool allowListOnly = a.allowListOnly != 0;
    setChecked(control(kAllowListBox), allowListOnly);
    setEnabled(control(kShowAllowList), allowListOnly);
    setChecked(control(kShowAllowList), allowListOnly);
    setChecked(control(kShowBanList), !allowListOnly);
    showNameList(allowListOnly);

    if (gui::Window* classes = control(kClasses)) {
        classes->rows.clear();
        const gui::Painter measure(nullptr, &windows.resources, 1.0f, 0.0f, 0.0f);
        int widest = 0;
        for (std::size_t k = 0; k < kClassKeys.size(); ++k) {
            std::string name = text(kClassKeys[k]);
            widest = std::max(widest, measure.textWidth(name, classes->largeFont));
            classes->rows.push_back({std::move(name), classes->textColor, ((a.refusedClasses >> k) & 1) != 0, 0});
        }
        classes->selectedRow = -1;
        classes->width = widest + 7;
        classes->height = classes->largeFont ? 70 : 46;
    }
    setEntryUtf8(control(kPlayerLimit), std::to_string(a.playerLimit));
    refreshNameLists();
}

void ServerOptions::commitAccessEntries() {
    if (!mainWindow || !callbacks.accessSettings || !callbacks.setAccessSettings)
        return;
    AccessSettings a = callbacks.accessSettings();
    if (gui::Window* limit = control(kPlayerLimit); !entryEmpty(limit)) {
        const long long n = std::clamp<long long>(entryNumber(limit->entryText), 1, kMostPlayers);
        setEntryUtf8(limit, std::to_string(n));
        a.playerLimit = static_cast<std::int32_t>(n);
    }
    if (checked(control(kLimitABox)))
        a.minPing = limitOf(control(kLimitA));
    if (checked(control(kLimitBBox)))
        a.maxPing = limitOf(control(kLimitB));
    if (const gui::Window* password = control(kPassword))
        a.password = entryUtf8(password);
    if (const gui::Window* sysop = control(kSysopPassword))
        a.sysopPassword = entryUtf8(sysop);
    callbacks.setAccessSettings(a);
    // A special mode keeps its own limit: the entry shows what the host kept.
    if (modeName)
        setEntryUtf8(control(kPlayerLimit), std::to_string(callbacks.accessSettings().playerLimit));
}

void ServerOptions::refreshNameLists() {
    if (!callbacks.accessSettings)
        return;
    const AccessSettings a = callbacks.accessSettings();
    const std::optional<TeamState> teams =
        callbacks.teamState ? std::optional<TeamState>(callbacks.teamState()) : std::nullopt;
    std::vector<std::string> players;
    if (teams)
        for (const auto& player : teams->players)
            players.push_back(player.name);
    refillKeepingMarks(control(kPlayers), players);
    refillKeepingMarks(control(kAllowList), a.allowList);
    if (callbacks.banList) {
        std::vector<std::string> rows;
        for (const std::string& name : callbacks.banList())
            rows.push_back("*" + name);
        refillKeepingMarks(control(kBanList), rows);
    }
    refreshPlayerButtons(teams ? &*teams : nullptr);
}

void ServerOptions::refillKeepingMarks(gui::Window* list, const std::vector<std::string>& names) {
    if (!list)
        return;
    std::set<std::string> marked;
    for (const gui::ListRow& row : list->rows)
        if (row.marked)
            marked.insert(row.text);
    const std::int32_t selected = list->selectedRow;
    list->rows.clear();
    for (const std::string& name : names)
        list->rows.push_back({name, list->textColor, marked.count(name) != 0, 0});
    list->selectedRow = hasRow(list) ? selected : -1;
}

void ServerOptions::showNameList(bool accessList) {
    accessListShown = accessList;
    for (const std::uint32_t id : kAllowListControls)
        show(control(id), accessList);
    for (const std::uint32_t id : kBanListControls)
        show(control(id), !accessList);
    refreshPlayerButtons();
}

void ServerOptions::refreshPlayerButtons(const TeamState* teams) {
    setEnabled(control(kAddName), !entryEmpty(control(kNameEntry)));
    setEnabled(control(kRemoveName), hasRow(control(accessListShown ? kAllowList : kBanList)));
    bool someone = false;
    const gui::Window* players = control(kPlayers);
    std::optional<TeamState> read;
    if (players && !teams && callbacks.teamState) {
        read = callbacks.teamState();
        teams = &*read;
    }
    if (players && teams) {
        const TeamState& t = *teams;
        const std::uint32_t local = callbacks.localPlayerId ? callbacks.localPlayerId() : 0;
        for (const gui::ListRow& row : players->rows)
            if (row.marked)
                someone = someone || std::any_of(t.players.begin(), t.players.end(), [&](const auto& p) {
                              return p.name == row.text && p.objectId != local;
                          });
    }
    setEnabled(control(kKick), someone);
    setEnabled(control(kKickBan), someone);
}

bool ServerOptions::onAccessClick(gui::Window& sender) {
    const std::uint32_t id = sender.id;
    switch (id) {
        case kAllowListBox:
        case kPasswordBox:
        case kFlagBox:
        case kLimitABox:
        case kLimitBBox: {
            playSound(kSoundClick);
            if (!callbacks.accessSettings || !callbacks.setAccessSettings)
                return true;
            AccessSettings a = callbacks.accessSettings();
            const bool on = checked(&sender);
            if (id == kAllowListBox) {
                a.allowListOnly = on ? 1 : 0;
                setEnabled(control(kShowAllowList), on);
                if (!on) {
                    setChecked(control(kShowAllowList), false);
                    setChecked(control(kShowBanList), true);
                    showNameList(false);
                }
            } else if (id == kPasswordBox) {
                a.passwordRequired = on ? 1 : 0;
                setEnabled(control(kPassword), on);
            } else if (id == kFlagBox) {
                a.listedFlag = on ? 1 : 0;
            } else {
                gui::Window* entry = control(id == kLimitABox ? kLimitA : kLimitB);
                setEnabled(entry, on);
                (id == kLimitABox ? a.minPing : a.maxPing) = on ? limitOf(entry) : std::optional<std::int32_t>();
            }
            callbacks.setAccessSettings(a);
            return true;
        }
        case kBanList:
        case kAllowList:
            playSound(kSoundClick);
            refreshPlayerButtons();
            return true;
        case kShowAllowList:
        case kShowBanList:
            playSound(kSoundClick);
            showNameList(id == kShowAllowList);
            return true;
        case kAddName: {
            playSound(kSoundClick);
            gui::Window* entry = control(kNameEntry);
            if (entryEmpty(entry) || !callbacks.addListedName)
                return true;
            callbacks.addListedName(entryUtf8(entry), accessListShown);
            entry->entryText.clear();
            refreshNameLists();
            return true;
        }
        case kRemoveName: {
            playSound(kSoundClick);
            gui::Window* list = control(accessListShown ? kAllowList : kBanList);
            if (!hasRow(list) || !callbacks.removeListedName)
                return true;
            callbacks.removeListedName(static_cast<std::uint64_t>(list->selectedRow), accessListShown);
            list->selectedRow = -1;
            refreshNameLists();
            return true;
        }
        case kClasses: {
            playSound(kSoundClick);
            const std::int32_t r = sender.selectedRow;
            if (r >= 0 && r < 3 && hasRow(&sender) && callbacks.accessSettings && callbacks.setAccessSettings) {
                sender.rows[static_cast<std::size_t>(r)].marked = !sender.rows[static_cast<std::size_t>(r)].marked;
                AccessSettings a = callbacks.accessSettings();
                a.refusedClasses = static_cast<std::uint8_t>(a.refusedClasses ^ (1u << r));
                callbacks.setAccessSettings(a);
            }
            sender.selectedRow = -1;
            return true;
        }
        case kPlayers:
            playSound(kSoundClick);
            toggleClickedRow(sender);
            refreshPlayerButtons();
            return true;
        case kKick:
        case kKickBan: {
            playSound(kSoundClick);
            gui::Window* players = control(kPlayers);
            if (!players || !callbacks.kickPlayers)
                return true;
            std::vector<std::string> names;
            for (gui::ListRow& row : players->rows)
                if (row.marked) {
                    names.push_back(row.text);
                    row.marked = false;
                }
            callbacks.kickPlayers(names, id == kKickBan);
            deferred.push_back([this] { refreshNameLists(); });
            return true;
        }
        default:
            return false;
    }
}

} // namespace qorsdl
