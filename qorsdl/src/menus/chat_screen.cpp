// The lobby chat screen: the channels with their user counts, the users of
// the channel the player is in, its messages, and what the player sends. The
// lists are bounded: a server cannot grow them without limit.

#include "qorsdl/src/menus/menus.h"

#include "qorsdl/src/console/text_colors.h"
#include "qorsdl/src/gui/controls.h"
#include "qorsdl/src/gui/painter.h"

#include "qor/lobby/chat_text.h"
#include "qor/strings/text_conversion.h"

#include <algorithm>
#include <variant>

namespace qorsdl {
namespace {

struct ScrollRow {
    std::uint32_t list, slider, up, down;
};
constexpr ScrollRow kScrollRows[] = {{1907, 1917, 1918, 1919}, {1908, 1920, 1921, 1922}, {1909, 1923, 1924, 1925}};

std::string userRow(const qor::lobby::LobbyUser& user) {
    return ((user.flags & qor::lobby::kUserOperator) ? "@" : " ") + user.name;
}

int userColour(const qor::lobby::LobbyUser& user) {
    return (user.flags & 4) ? 2 : 14;
}

// A channel's row: its shown name, a tab and its user count.
std::string channelRow(const Menus& menus, std::size_t index) {
    return menus.channelName(static_cast<int>(index)) + "\t" + std::to_string(menus.roster.rooms()[index].users);
}

} // namespace

std::uint32_t rowColour(int index) {
    return textColor(static_cast<std::uint8_t>(index)) & 0x00FFFFFFu;
}

int chatLastPageTop(const gui::Window& list) {
    // Walks back from the last line only as far as one page reaches. A
    // line not drawn yet is as high as the list will draw it: the font's
    // line, or the file's taller row height.
    const std::int64_t plain = gui::listRowHeight(list);
    std::int64_t room = list.height + 1;
    if (!list.text.empty())
        room -= (list.largeFont ? gui::kLargeLineHeight : gui::kSmallLineHeight) + 1;
    for (int i = static_cast<int>(list.rows.size()) - 1; i >= 0; --i) {
        const std::int64_t h = list.rows[static_cast<std::size_t>(i)].height;
        const std::int64_t line = (h > 0 ? h : plain) + 1;
        if (line > room)
            return i + 1;
        room -= line;
    }
    return 0;
}

void chatRemoveItem(gui::Window& list, int index) {
    if (index < 0 || index >= static_cast<int>(list.rows.size()))
        return;
    list.rows.erase(list.rows.begin() + index);
    if (list.selectedRow == index)
        list.selectedRow = -1;
    else if (list.selectedRow > index)
        --list.selectedRow;
}

void chatInsertItem(gui::Window& list, int index, std::string text, int colour) {
    index = std::clamp(index, 0, static_cast<int>(list.rows.size()));
    list.rows.insert(list.rows.begin() + index, gui::ListRow{std::move(text), rowColour(colour), false, 0});
    if (list.selectedRow >= index)
        ++list.selectedRow;
}

std::string Menus::me() const {
    return savedLogin ? savedLogin->account : std::string();
}

void Menus::setupChat() {
    loadScreen("zubchat.wnd", [this](gui::Window&, int message, gui::Window& control) { onChat(message, control); });
    if (screen)
        screenSlides.push_back(windows.slideIn(screen, 0, -480, 0, 20, 0, -40));
    if (optionsBar)
        optionsBar->show(false);
    lobbyMode = 7;
    for (const ScrollRow& row : kScrollRows) {
        if (gui::Window* list = screen ? screen->find(row.list) : nullptr)
            list->tabStop = 150;
        if (gui::Window* slider = screen ? screen->find(row.slider) : nullptr) {
            slider->enabledImage = "ShopInventorySlider";
            slider->hiliteImage = "ShopInventorySliderSelected";
            slider->status |= 0x80;
            slider->knobSize = 46;
        }
        scrollChatList(row.list, 0);
    }
    for (const std::uint32_t id : {1902u, 1904u, 1914u, 1926u, 1927u})
        markWip(screen, id);
    for (const std::string& line : qor::lobby::splitTextLines(serverText))
        addChatLine(line, 9);
    roster.clearRooms();
    roster.clearUsers();
    updateChatTitle(true);
    focusChatInput();
    if (!lobby && savedLogin)
        lobby.emplace(savedLogin->account, savedLogin->scrambledPassword, static_cast<std::uint32_t>(now),
                      lobbySettings);
    if (lobby && !lobby->protocol().channel().empty())
        lobby->protocol().part();
    requestChannelList();
}

void Menus::requestChannelList() {
    listKind = -99999;
    listRequested = true;
    dialog(text("zubchat.c:PleaseWait"), text("zubchat.c:LoadingChannels"), 288, {}, {}, "", "");
}

void Menus::focusChatInput() {
    if (!dialogWindow)
        if (gui::Window* input = screen ? screen->find(1910) : nullptr)
            windows.focus = input;
}

bool Menus::onChat(int message, gui::Window& control) {
    if (message == gui::kMouseOn) {
        sound(920);
        return true;
    }
    if (message == gui::kSliderMoved) {
        for (const ScrollRow& row : kScrollRows) {
            if (control.id != row.slider)
                continue;
            gui::Window* list = screen ? screen->find(row.list) : nullptr;
            const auto* range = std::get_if<gui::SliderData>(&control.data);
            if (!list || !range)
                break;
            const long long t = chatLastPageTop(*list);
            const long long span = std::max(1ll, static_cast<long long>(range->maximum) - range->minimum);
            const long long top = t * (static_cast<long long>(range->maximum) - control.value) / span;
            list->topRow = static_cast<std::int32_t>(std::clamp(top, 0ll, t));
        }
        return true;
    }
    if (message == gui::kReturnPressed) {
        if (control.id != 1910)
            return false;
        sendChat(false);
        control.entryText.clear();
        return true;
    }
    if (message != gui::kClick)
        return false;
    for (const ScrollRow& row : kScrollRows) {
        if (control.id != row.up && control.id != row.down)
            continue;
        if (const gui::Window* list = screen ? screen->find(row.list) : nullptr)
            scrollChatList(row.list, control.id == row.up ? list->topRow - 1 : list->topRow + 1);
        return true;
    }
    const bool signedIn = lobby && lobby->state() == qor::lobby::LobbyClient::State::Ready;
    switch (control.id) {
        case 1903:
            requestChannelList();
            if (signedIn)
                lobby->protocol().names();
            break;
        case 1905:
            if (signedIn)
                lobby->protocol().part();
            lobbyMode = 8;
            leave([this] { enter(State::GameList); });
            break;
        case 1906:
            back();
            break;
        case 1907:
            return true;
        case 1908: {
            const int i = control.selectedRow;
            const int current = roster.selected();
            if (i >= 0 && i < static_cast<int>(control.rows.size()) &&
                !control.rows[static_cast<std::size_t>(i)].text.empty() &&
                i < static_cast<int>(roster.rooms().size())) {
                if (current < 0) {
                    joinChannel(i);
                } else if (channelName(current) != channelName(i)) {
                    if (lobby)
                        lobby->protocol().part();
                    joinChannel(i);
                }
            }
            focusChatInput();
            return true;
        }
        case 1909: {
            const int i = control.selectedRow;
            if (i >= 0 && i < static_cast<int>(control.rows.size()))
                control.rows[static_cast<std::size_t>(i)].marked = !control.rows[static_cast<std::size_t>(i)].marked;
            control.selectedRow = -1;
            return true;
        }
        case 1913:
            sendChat(true);
            if (gui::Window* input = screen ? screen->find(1910) : nullptr)
                input->entryText.clear();
            break;
        default:
            return false;
    }
    sound(921);
    return true;
}

void Menus::sendChat(bool action) {
    gui::Window* input = screen ? screen->find(1910) : nullptr;
    if (!input || input->entryText.empty() || input->entryText.front() == u'\n' || input->entryText.front() == u'\r')
        return;
    const std::string shown = qor::strings::toUtf8(input->entryText);
    const std::string wire = qor::lobby::encodeChatText(input->entryText);
    const bool inChannel = lobby && lobby->state() == qor::lobby::LobbyClient::State::Ready && roster.selected() >= 0;
    if (!inChannel) {
        addChatLine(text("ZubChat.c:NotJoined"), 9);
        return;
    }
    const gui::Window* users = screen->find(1909);
    const bool anyMarked =
        users && std::any_of(users->rows.begin(), users->rows.end(), [](const gui::ListRow& r) { return r.marked; });
    if (anyMarked) {
        for (const gui::ListRow& row : users->rows) {
            if (!row.marked)
                continue;
            std::string name = row.text;
            if (!name.empty() && (name.front() == ' ' || name.front() == '@'))
                name.erase(0, 1);
            const bool present = std::any_of(roster.users().begin(), roster.users().end(),
                                             [&](const qor::lobby::LobbyUser& u) { return u.name == name; });
            if (!present)
                continue;
            const std::vector<std::string> to{name};
            if (action && lobby->protocol().whisperAction(to, wire)) {
                const std::string args[] = {row.text, me(), shown};
                addChatLine(formatText("ZubChat.c:PrivateToAction", args, 3), 13);
            } else if (!action && lobby->protocol().whisper(to, wire)) {
                const std::string args[] = {row.text, shown};
                addChatLine(formatText("ZubChat.c:PrivateTomessage", args, 2), 7);
            }
        }
        return;
    }
    if (action ? lobby->protocol().sayAction(wire) : lobby->protocol().say(wire))
        addChatLine(action ? me() + " " + shown : "<" + me() + "> " + shown, action ? 13 : 6);
    else
        addChatLine(text("ZubChat.c:NotJoined"), 9);
}

void Menus::addChatLine(const std::string& line, int colour) {
    gui::Window* list = screen ? screen->find(1907) : nullptr;
    if (!list || line.empty())
        return;
    if (list->rows.size() >= kMaxChatLines)
        chatRemoveItem(*list, 0);
    gui::ListRow row{line, rowColour(colour), false, 0};
    const gui::Painter painter = windows.painter(nullptr, 640, 480);
    if (painter.textWidth(line, list->largeFont) >= list->width - 6) {
        const std::size_t wrapped = painter.wrapLines(line, list->largeFont, list->width - 7).size();
        row.height = std::max(10, static_cast<int>(wrapped) * (list->largeFont ? 16 : 10));
    }
    list->rows.push_back(std::move(row));
    scrollChatList(1907, chatLastPageTop(*list));
}

void Menus::updateChatTitle(bool showChannel) {
    gui::Window* title = screen ? screen->find(1916) : nullptr;
    if (!title)
        return;
    if (showChannel && roster.selected() >= 0) {
        const std::string args[] = {me(), channelName(roster.selected())};
        title->text = formatText("ZubChat.c:messageTitle", args, 2);
        return;
    }
    const std::string args[] = {me()};
    title->text = formatText("ZubChat.c:NoChannel", args, 1);
    if (gui::Window* channels = screen->find(1908))
        channels->selectedRow = -1;
}

void Menus::joinChannel(int index) {
    updateChatTitle(false);
    if (lobby && index >= 0 && index < static_cast<int>(roster.rooms().size()))
        lobby->protocol().join(roster.rooms()[static_cast<std::size_t>(index)].name);
    closeDialog();
    dialog(text("zubchat.c:PleaseWait"), text("Zubchat.c:UpdatingChannels"), 288, {}, {}, "", "");
}

std::string Menus::channelName(int index) const {
    if (index < 0 || index >= static_cast<int>(roster.rooms().size()))
        return {};
    const qor::lobby::LobbyRoom& room = roster.rooms()[static_cast<std::size_t>(index)];
    std::string name = text("ZubChat.c:Qor_Lobby_" + std::to_string(room.room));
    if (room.group > 1)
        name += " " + std::to_string(room.group);
    return name;
}

void Menus::fillChannelList() {
    gui::Window* list = screen ? screen->find(1908) : nullptr;
    if (!list)
        return;
    list->rows.clear();
    list->selectedRow = -1;
    for (std::size_t i = 0; i < roster.rooms().size(); ++i)
        list->rows.push_back({channelRow(*this, i), rowColour(14), false, 0});
    scrollChatList(1908, 0);
}

void Menus::insertChannelRow(int index) {
    gui::Window* list = screen ? screen->find(1908) : nullptr;
    if (!list || index < 0 || index >= static_cast<int>(roster.rooms().size()))
        return;
    chatInsertItem(*list, index, channelRow(*this, static_cast<std::size_t>(index)), 14);
    if (index == roster.selected())
        list->selectedRow = index;
    if (index < list->topRow)
        scrollChatList(1908, index);
}

void Menus::changeChannelUsers(int delta) {
    bool removed = false;
    const int index = roster.addToSelected(delta, removed);
    if (index < 0)
        return;
    gui::Window* list = screen ? screen->find(1908) : nullptr;
    if (list)
        chatRemoveItem(*list, index);
    if (!removed)
        insertChannelRow(index);
}

void Menus::fillUserList() {
    gui::Window* list = screen ? screen->find(1909) : nullptr;
    if (!list)
        return;
    list->rows.clear();
    list->selectedRow = -1;
    for (const qor::lobby::LobbyUser& user : roster.users())
        list->rows.push_back({userRow(user), rowColour(userColour(user)), false, 0});
    scrollChatList(1909, 0);
}

void Menus::insertUserRow(int index) {
    gui::Window* list = screen ? screen->find(1909) : nullptr;
    if (!list || index < 0 || index >= static_cast<int>(roster.users().size()))
        return;
    const qor::lobby::LobbyUser& user = roster.users()[static_cast<std::size_t>(index)];
    chatInsertItem(*list, index, userRow(user), userColour(user));
}

void Menus::scrollChatList(std::uint32_t listId, int top) {
    gui::Window* list = screen ? screen->find(listId) : nullptr;
    if (!list)
        return;
    const int t = chatLastPageTop(*list);
    list->topRow = std::min(t, std::max(top, 0));
    for (const ScrollRow& row : kScrollRows) {
        if (row.list != listId)
            continue;
        gui::Window* slider = screen->find(row.slider);
        const auto* range = slider ? std::get_if<gui::SliderData>(&slider->data) : nullptr;
        if (!range)
            return;
        long long position = range->maximum;
        if (t > 0)
            position = range->maximum - static_cast<long long>(list->topRow) *
                                            (static_cast<long long>(range->maximum) - range->minimum) / t;
        slider->value = static_cast<std::int32_t>(position);
    }
}

} // namespace qorsdl
