// Random window messages and texts over the settings window with a recording
// fake of the host: nothing may crash, and every number it sends stays
// within its field.

#include "qorsdl/src/server_options/tests/server_options_fixture.h"

#include "testdata/fuzz_input.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using qorsdl::ServerOptions;
using qorsdl::test::ServerOptionsFixture;

// The ids the window's handlers know, on every page and dialog, and a few
// they do not.
constexpr std::uint32_t kIds[] = {
    10101, 10110, 10114, 10117, 10118, 10119, 10120, 10121, 10122, 10134, 10135, 10141, 10145, 10146, 10149, 10150,
    10152, 10159, 10160, 10161, 10162, 10163, 10180, 10181, 10182, 10183, 10197, 10199, 12100, 12101, 12113, 12114,
    12115, 12119, 12120, 12121, 12123, 12126, 12127, 12129, 4001,  4002,  4003,  4006,  4007,  4008,  1,     65535,
    10301, 10302, 10303, 10304, 10305, 10306, 12201, 12202, 10319, 10102, 10103, 10124, 10129, 10131, 10105, 10109,
    10206, 10207, 10112, 10113, 10123, 10200, 10191, 10192, 10330, 10331, 10332, 10333, 10501, 10502, 10503, 10504,
    10505, 10506, 10507, 10508, 10509, 2102,  2103,  2106,  2107,  2108,  2109,  2130,  10187, 10190, 10203, 10517,
    10520, 10133, 10130, 10132, 10104, 10136, 10111, 2110,  10148, 10164, 10165, 10166, 10167, 10170, 10171, 10172,
    10173, 10174, 10175, 10177, 10178, 10179, 1113,  1114,  1115,  1116,  1120,  1121,  1122,  1123,  1124,  1125,
    1126,  1127,  1128,  1129,  1130,  1131,  1132,  1133,  1513,  1514,  1515,  1516,  1520,  1521,  1522,  1523,
    1524,  1525,  1526,  1527,  1528,  1529,  1530,  1531,  1532,  1533};
constexpr std::uint32_t kEntries[] = {10101, 10134, 10135, 4008, 10133, 10130, 10132, 10104, 10136, 10111, 2110, 10171};
constexpr std::uint32_t kLists[] = {10114, 10120, 12126, 10105, 10109, 10123, 10200, 10501, 10502, 10170};
constexpr int kMessages[] = {qorsdl::gui::kClick, qorsdl::gui::kSliderMoved, qorsdl::gui::kMouseOn,
                             qorsdl::gui::kMouseOff, qorsdl::gui::kReturnPressed};
constexpr SDL_Keycode kKeys[] = {SDLK_ESCAPE, SDLK_TAB, SDLK_RETURN, SDLK_KP_ENTER, SDLK_BACKSPACE, SDLK_A, SDLK_LEFT};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "server options fuzz: %s\n", what);
    std::abort();
}

void checkWindow(const ServerOptions::SettingsWindow& w) {
    if (w.timeLimit && (*w.timeLimit < 0 || *w.timeLimit > 255))
        fail("window time limit out of its field");
}

void checkHost(const qorsdl::test::FakeHost& host) {
    for (const auto& e : host.edits) {
        if (e.lessonLimit && (*e.lessonLimit < 0 || *e.lessonLimit > 0xFFFF))
            fail("edited score limit out of its field");
        if (e.timeLimit && (*e.timeLimit < 0 || *e.timeLimit > 255))
            fail("edited time limit out of its field");
        if (e.gameName && e.gameName->size() > 15)
            fail("edited game name longer than 15 bytes");
    }
    for (const auto& s : host.started) {
        if (s.gameName.size() > 15)
            fail("started game name longer than 15 bytes");
        if (s.lessonLimit < 0 || s.lessonLimit > 0xFFFF || s.timeLimit < 0 || s.timeLimit > 255)
            fail("started limits out of their fields");
        if (s.mapName.empty())
            fail("a game started without a map");
    }
    for (const auto& list : {&host.opened, &host.changed, &host.committed})
        for (const auto& w : *list)
            checkWindow(w);
    for (const auto& a : host.accessSet) {
        if (a.playerLimit < 1 || a.playerLimit > 32)
            fail("a player limit out of 1 to 32");
        if ((a.minPing && *a.minPing < 0) || (a.maxPing && *a.maxPing < 0))
            fail("a negative ping limit");
    }
    for (const auto& sw : host.switchesSet)
        if (sw.lagValue < 0)
            fail("a negative lag compensation");
    for (const auto& c : host.calls)
        if (c.member == "setBots" && c.args.find('-') != std::string::npos && c.args.find('-') < c.args.find(' '))
            fail("a negative bot count");
}

std::u16string takeText(qor::testdata::FuzzInput& in) {
    const std::size_t n = in.take<std::uint8_t>() % 40;
    std::u16string text;
    for (std::size_t i = 0; i < n && in.size > 0; ++i) {
        const std::uint8_t kind = in.take<std::uint8_t>();
        // Mostly digits, signs and letters; now and then any unit at all.
        if (kind < 96)
            text.push_back(static_cast<char16_t>(u'0' + kind % 10));
        else if (kind < 112)
            text.push_back(kind % 2 ? u'-' : u' ');
        else if (kind < 224)
            text.push_back(static_cast<char16_t>(u'A' + kind % 26));
        else
            text.push_back(static_cast<char16_t>(in.take<std::uint16_t>()));
    }
    return text;
}

ServerOptionsFixture& fixture() {
    static ServerOptionsFixture f;
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qor::testdata::FuzzInput in{data, size};
    ServerOptionsFixture& f = fixture();
    f.options.reset();
    f.host = qorsdl::test::FakeHost{};

    // The host's answers.
    static constexpr std::uint32_t kModes[] = {0x20, 0x40, 0x80, 0x100, 0x400, 0x10, 0x1000, 0, 0x120};
    f.host.settings.gameName = "Game";
    f.host.settings.modeFlags = kModes[in.take<std::uint8_t>() % std::size(kModes)];
    f.host.settings.mapName = in.take<std::uint8_t>() % 4 ? "Map1" : "";
    f.host.settings.teamCount = in.take<std::int8_t>();
    f.host.settings.lessonLimit = in.take<std::int32_t>();
    f.host.settings.timeLimit = in.take<std::int32_t>();
    const int maps = in.take<std::uint8_t>() % 12;
    for (int i = 0; i < maps; ++i)
        f.host.maps.push_back({"Map" + std::to_string(i), in.take<std::uint16_t>(), in.take<std::int8_t>(), 8});
    f.host.limits = {in.take<std::uint32_t>(), in.take<std::uint32_t>()};
    f.host.defaults = {in.take<std::uint32_t>(), in.take<std::uint32_t>()};
    f.host.bots.counts = {in.take<std::uint8_t>() % 8, in.take<std::uint8_t>() % 8, in.take<std::uint8_t>() % 8};
    f.host.bots.easiest = in.take<std::int8_t>() % 6;
    f.host.bots.hardest = in.take<std::int8_t>() % 6;
    f.host.bots.maximum = in.take<std::uint8_t>() % 20;
    f.host.bots.names.assign(in.take<std::uint8_t>() % 5, "Bot %s %d");
    if (in.take<std::uint8_t>() % 5 == 0)
        f.host.modeName = "Mode %s";
    f.host.chatMap = in.take<std::uint8_t>() % 3 ? "ChatMap" : "";
    // The server page's lists: joined players (their names are outside
    // input), teams, bans and rules files.
    const int players = in.take<std::uint8_t>() % 6;
    for (int i = 0; i < players; ++i)
        f.host.teams.players.push_back({"P%s%n" + std::to_string(i), static_cast<std::uint32_t>(i + 1),
                                        static_cast<std::uint8_t>(in.take<std::uint8_t>() % 4)});
    const int teams = in.take<std::uint8_t>() % 4;
    for (int i = 0; i < teams; ++i)
        f.host.teams.teams.push_back(
            {static_cast<std::uint8_t>(i + 1), "Team %d", static_cast<std::uint8_t>(in.take<std::uint8_t>() % 9)});
    f.host.teams.teamPlay = in.take<std::uint8_t>() % 2;
    f.host.teams.lockedSwitches = in.take<std::uint8_t>();
    f.host.bans.assign(in.take<std::uint8_t>() % 4, "Banned");
    f.host.access.playerLimit = 1 + in.take<std::uint8_t>() % 32; // the host keeps 1 to 32
    f.host.ruleFiles.assign(in.take<std::uint8_t>() % 4, "rules");
    f.host.localId = in.take<std::uint8_t>() % 3;

    try {
        f.open();
    } catch (const std::exception&) {
        fail("the fixture's window did not open");
    }
    ServerOptions& o = *f.options;
    int steps = 0;
    while (in.size > 0 && ++steps < 400) {
        const std::uint8_t op = in.take<std::uint8_t>() % 12;
        const std::uint32_t id = kIds[in.take<std::uint8_t>() % std::size(kIds)];
        if (!o.isOpen() && op != 6) {
            o.update(f.clock += 33);
            continue;
        }
        switch (op) {
            case 0:
                if (f.find(id))
                    f.click(id);
                break;
            case 1: {
                const std::uint32_t list = kLists[in.take<std::uint8_t>() % std::size(kLists)];
                if (f.find(list))
                    f.clickRow(list, in.take<std::int8_t>());
                break;
            }
            case 2:
                if (f.find(id))
                    f.slide(id, in.take<std::int16_t>());
                break;
            case 3: {
                const std::uint32_t entry = kEntries[in.take<std::uint8_t>() % std::size(kEntries)];
                std::u16string text = takeText(in);
                if (f.find(entry))
                    f.type(entry, std::move(text));
                break;
            }
            case 4:
                f.key(kKeys[in.take<std::uint8_t>() % std::size(kKeys)], in.take<std::uint8_t>() % 4 == 0);
                break;
            case 5:
                f.frame(in.take<std::uint16_t>() % 1200);
                break;
            case 6:
                try {
                    o.toggle();
                } catch (const std::exception&) {
                    fail("the fixture's window did not open again");
                }
                break;
            case 7: {
                SDL_Event e{};
                const std::uint8_t kind = in.take<std::uint8_t>() % 4;
                e.type = kind == 0   ? SDL_EVENT_MOUSE_MOTION
                         : kind == 1 ? SDL_EVENT_MOUSE_BUTTON_DOWN
                         : kind == 2 ? SDL_EVENT_MOUSE_BUTTON_UP
                                     : SDL_EVENT_MOUSE_WHEEL;
                const float x = static_cast<float>(in.take<std::uint16_t>() % 1100);
                const float y = static_cast<float>(in.take<std::uint16_t>() % 800);
                if (kind == 0) {
                    e.motion.x = x;
                    e.motion.y = y;
                } else {
                    e.button.button = SDL_BUTTON_LEFT;
                    e.button.x = x;
                    e.button.y = y;
                }
                o.handleEvent(nullptr, e, 1024, 768);
                break;
            }
            case 8: {
                if (f.find(id) && f.at(id).type == qorsdl::gui::kEntryField)
                    o.windows.focus = &f.at(id);
                char typed[5] = {};
                for (int i = 0; i < 4; ++i)
                    typed[i] = static_cast<char>(32 + in.take<std::uint8_t>() % 95);
                SDL_Event e{};
                e.type = SDL_EVENT_TEXT_INPUT;
                e.text.text = typed;
                o.handleEvent(nullptr, e, 800, 600);
                break;
            }
            case 9:
                o.openNotice("%s", "%d %s", in.take<std::uint8_t>(), [&o] { o.close(); });
                break;
            case 10:
                if (qorsdl::gui::Window* w = f.find(id)) {
                    qorsdl::gui::BusyScope busy(o.windows);
                    w->notify(kMessages[in.take<std::uint8_t>() % std::size(kMessages)]);
                }
                break;
            default:
                o.showPage(in.take<std::int8_t>() % 4);
                break;
        }
        if (o.isOpen())
            checkWindow(o.windowState());
    }
    f.frame();
    checkHost(f.host);
    return 0;
}
