// The server page: its three sub-pages grafted from their own window files
// (switches, access, teams), the host switches with the update rate and map
// vote added in code, the scrolling of its lists, and the routing of its
// clicks. Every switch goes to the host at once; nothing is kept here.

#include "qorsdl/src/server_options/server_options.h"
#include "qorsdl/src/server_options/server_page_controls.h"

#include "qorsdl/src/gui/window_file.h"

#include "qor/core/format_error.h"

#include <algorithm>
#include <array>
#include <system_error>

namespace qorsdl {

using namespace server_page;

namespace {

constexpr std::uint32_t kSwitchesRoot = 10300, kAccessRoot = 10151, kTeamsRoot = 10500;
constexpr std::uint32_t kGeneralTab = 10160, kServerTab = 10159, kBotsTab = 12100;
// Sub-tabs of the switches, access and teams sub-pages, in sub-page order.
constexpr std::array<std::uint32_t, 3> kSubTabs = {10163, 10161, 10162};
constexpr std::array<std::uint32_t, 3> kSubRoots = {kSwitchesRoot, kAccessRoot, kTeamsRoot};

constexpr std::uint32_t kFirstSwitch = 10301, kMotd = 10302, kLabelModel = 10303, kMapCycle = 10304,
                        kItemRespawn = 10305, kCamperAlarm = 10306, kAdvancedButton = 10319;
constexpr std::uint32_t kRateLabel = 12200, kRateButton = 12201, kMapVote = 12202;

constexpr char kRateTooltip[] =
    "How often QoR Core players get the characters' and spells' positions: smoother at 60-120 Hz. The game "
    "itself, and players on the original game, stay at 30.";
constexpr char kMapVoteTooltip[] =
    "At a match's end the players vote for the next map (QoR Core players click its picture, others say its "
    "number), and anyone can call a vote (QoR Core players with the in-game menu's Vote Map, others by saying "
    "\"?MapVote\"), once every 5 minutes (more than half changes the map).";

// A list of the page with its slider and arrow buttons.
struct ScrolledList {
    std::uint32_t slider, up, down, list;
};
constexpr std::array<ScrolledList, 5> kLists = {{{10517, 10515, 10516, 10501},
                                                 {10520, 10518, 10519, 10502},
                                                 {10187, 10185, 10186, 10105},
                                                 {10190, 10188, 10189, 10109},
                                                 {10203, 10201, 10202, 10200}}};

// The entries whose text is a password: always drawn as stars.
constexpr std::array<std::uint32_t, 2> kPasswordEntries = {10104, 10136};

// A copy of a model control without its text, tooltip and children.
gui::WindowDesc copyOf(const gui::WindowDesc& model, std::uint32_t id) {
    gui::WindowDesc copy = model;
    copy.id = id;
    copy.text.clear();
    copy.tooltip.clear();
    copy.children.clear();
    if (auto* label = std::get_if<gui::StaticTextData>(&copy.data))
        label->word.clear();
    return copy;
}

void addBuiltInControls(gui::WindowDesc& root) {
    const gui::WindowDesc* label = root.find(kLabelModel);
    const gui::WindowDesc* button = root.find(kAdvancedButton);
    const gui::WindowDesc* box = root.find(kCamperAlarm);
    if (!label || !button || !box)
        return;
    gui::WindowDesc vote = copyOf(*box, kMapVote);
    vote.y = 200;
    gui::WindowDesc rateLabel = copyOf(*label, kRateLabel);
    rateLabel.x = 15;
    rateLabel.y = 175;
    rateLabel.width = 80;
    rateLabel.height = 15;
    gui::WindowDesc rate = copyOf(*button, kRateButton);
    rate.x = 95;
    rate.y = 172;
    // Appending may move the children: the models are copied first.
    root.children.push_back(std::move(vote));
    root.children.push_back(std::move(rateLabel));
    root.children.push_back(std::move(rate));
}

void starPasswords(gui::WindowDesc& root) {
    for (const std::uint32_t id : kPasswordEntries) {
        gui::WindowDesc* entry = root.find(id);
        if (!entry)
            continue;
        if (auto* data = std::get_if<gui::EntryFieldData>(&entry->data))
            data->flag = true;
        else if (entry->type == gui::kEntryField)
            entry->data = gui::EntryFieldData{0, -1, true, 0};
    }
}

} // namespace

void ServerOptions::addServerPages(gui::WindowDesc& description) {
    for (const char* name : {"general.wnd", "access.wnd", "players.wnd"}) {
        gui::WindowDesc page;
        try {
            page = gui::loadWindowFile(folder / name);
        } catch (const qor::FormatError&) {
            continue;
        } catch (const std::system_error&) {
            continue;
        }
        page.status |= gui::status::kHidden;
        if (page.id == kSwitchesRoot)
            addBuiltInControls(page);
        starPasswords(page);
        description.children.push_back(std::move(page));
    }
}

void ServerOptions::setupServerPage() {
    setEnabled(control(kServerTab), static_cast<bool>(callbacks.hostSwitches));
    for (const std::uint32_t id : kSubTabs)
        show(control(id), false);
    setEnabled(control(kSubTabs[1]), static_cast<bool>(callbacks.accessSettings));
    setEnabled(control(kSubTabs[2]), static_cast<bool>(callbacks.teamState));
    for (const ScrolledList& row : kLists)
        useSliderImages(control(row.slider));
    serverSubPage = -1;
}

void ServerOptions::showServerPage(bool shown) {
    for (const std::uint32_t id : kSubTabs)
        show(control(id), shown);
    if (shown) {
        for (std::size_t k = 0; k < kSubTabs.size(); ++k)
            setChecked(control(kSubTabs[k]), k == 0);
        selectServerSubPage(0);
        return;
    }
    if (serverSubPage == 1)
        commitAccessEntries();
    for (const std::uint32_t id : kSubRoots)
        show(control(id), false);
    serverSubPage = -1;
    closeAdvServ();
    closeRename();
}

void ServerOptions::selectServerSubPage(int page) {
    if (serverSubPage == 1 && page != 1)
        commitAccessEntries();
    serverSubPage = page;
    for (std::size_t k = 0; k < kSubRoots.size(); ++k)
        show(control(kSubRoots[k]), static_cast<int>(k) == page);
    switch (page) {
        case 0:
            closeRename();
            refreshSwitches();
            break;
        case 1:
            fillAccessPage();
            closeAdvServ();
            closeRename();
            break;
        case 2:
            closeAdvServ();
            prepareTeamsPage();
            break;
        default:
            break;
    }
}

void ServerOptions::showTab(int n) {
    if (!isOpen())
        return;
    const std::uint32_t tab = n <= 0 ? kGeneralTab : n >= 4 ? kBotsTab : kServerTab;
    for (const std::uint32_t id : {kGeneralTab, kServerTab, kBotsTab})
        setChecked(control(id), id == tab);
    if (n <= 0) {
        showPage(0);
    } else if (n >= 4) {
        showPage(2);
    } else {
        showPage(1);
        for (int k = 0; k < 3; ++k)
            setChecked(control(kSubTabs[static_cast<std::size_t>(k)]), k == n - 1);
        selectServerSubPage(n - 1);
    }
}

void ServerOptions::refreshSwitches() {
    if (!callbacks.hostSwitches)
        return;
    const HostSwitches s = callbacks.hostSwitches();
    const std::uint32_t flags = callbacks.hostSettings ? callbacks.hostSettings().modeFlags : 0;
    gui::Window* first = control(kFirstSwitch);
    setChecked(first, s.newElimination != 0);
    setEnabled(first, !(s.newElimination != 0 && (flags & kHighlander)));
    setChecked(control(kMotd), s.sendMotd != 0);
    setChecked(control(kMapCycle), s.mapCycle != 0);
    setChecked(control(kItemRespawn), s.itemRespawn != 0);
    gui::Window* camper = control(kCamperAlarm);
    setChecked(camper, s.camperAlarm != 0);
    setEnabled(camper, (flags & (kCtf | kHighlander)) == 0);
    show(control(kAdvancedButton), s.internetRules != 0);
    if (gui::Window* label = control(kRateLabel))
        label->text = "Update Rate";
    if (gui::Window* rate = control(kRateButton)) {
        rate->text = std::to_string(s.updateRate) + " Hz";
        rate->tooltip = kRateTooltip;
    }
    if (gui::Window* vote = control(kMapVote)) {
        vote->text = "Map Vote";
        vote->tooltip = kMapVoteTooltip;
        setChecked(vote, s.mapVotes != 0);
    }
    lockServerPage();
}

void ServerOptions::lockServerPage() {
    if (!isOpen() || !modeName)
        return;
    for (const std::uint32_t id :
         {kFirstSwitch, kMotd, kMapCycle, kItemRespawn, kCamperAlarm, kMapVote, std::uint32_t{10123}, kSubTabs[2]})
        if (gui::Window* w = control(id))
            lockTree(w);
    if (gui::Window* teams = control(kSubTabs[2]))
        teams->tooltip = "Not in a " + *modeName + " game";
}

void ServerOptions::closeServerDialog(gui::Window*& dialog) {
    if (!dialog)
        return;
    if (windows.focus)
        setTextInput(false);
    windows.modal = nullptr;
    windows.focus = nullptr;
    windows.close(dialog);
    dialog = nullptr;
}

bool ServerOptions::onServerMessage(gui::Window& sender, int message) {
    const std::uint32_t id = sender.id;
    for (const ScrolledList& row : kLists) {
        if (id != row.slider && id != row.up && id != row.down)
            continue;
        const bool moved = message == gui::kSliderMoved && id == row.slider;
        const bool stepped = message == gui::kClick && id != row.slider;
        if (!moved && !stepped)
            return false;
        gui::Window* list = control(row.list);
        if (!list)
            return true;
        const int shown = std::max(1, list->height / 11 - (list->text.empty() ? 0 : 1));
        const std::int64_t most = std::max<std::int64_t>(0, static_cast<std::int64_t>(list->rows.size()) - shown);
        if (moved) {
            const auto* range = std::get_if<gui::SliderData>(&sender.data);
            if (sender.type != gui::kVertSlider)
                return true;
            list->topRow = static_cast<std::int32_t>(
                sliderTopRow(sender.value, range ? range->minimum : 0, range ? range->maximum : 0, most));
        } else {
            list->topRow = static_cast<std::int32_t>(
                std::clamp<std::int64_t>(std::int64_t{list->topRow} + (id == row.up ? -1 : 1), 0, most));
        }
        return true;
    }
    if (message != gui::kClick)
        return false;

    auto setSwitch = [&](auto field) {
        playSound(kSoundClick);
        if (!callbacks.hostSwitches || !callbacks.setHostSwitches)
            return true;
        HostSwitches s = callbacks.hostSwitches();
        field(s);
        callbacks.setHostSwitches(s);
        deferred.push_back([this] { refreshSwitches(); });
        return true;
    };
    const std::uint8_t on = checked(&sender) ? 1 : 0;
    switch (id) {
        case kFirstSwitch:
            return setSwitch([on](HostSwitches& s) { s.newElimination = on; });
        case kMotd:
            return setSwitch([on](HostSwitches& s) { s.sendMotd = on; });
        case kMapCycle:
            return setSwitch([on](HostSwitches& s) { s.mapCycle = on; });
        case kItemRespawn:
            return setSwitch([on](HostSwitches& s) { s.itemRespawn = on; });
        case kCamperAlarm:
            return setSwitch([on](HostSwitches& s) { s.camperAlarm = on; });
        case kMapVote:
            return setSwitch([on](HostSwitches& s) { s.mapVotes = on; });
        case kRateButton:
            return setSwitch([](HostSwitches& s) { s.updateRate = s.updateRate >= 120 ? 30 : s.updateRate + 30; });
        case kAdvancedButton:
            playSound(kSoundClick);
            deferred.push_back([this] { openAdvServ(); });
            return true;
        default:
            break;
    }
    for (int k = 0; k < 3; ++k)
        if (id == kSubTabs[static_cast<std::size_t>(k)]) {
            playSound(kSoundClick);
            deferred.push_back([this, k] { selectServerSubPage(k); });
            return true;
        }
    return onAccessClick(sender) || onTeamClick(sender);
}

} // namespace qorsdl
