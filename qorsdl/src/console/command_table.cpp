#include "qorsdl/src/console/command_table.h"

#include <utility>

namespace qorsdl {
namespace {

using Command = Console::Command;
constexpr std::int32_t kServer = Console::AllowServer;
constexpr std::int32_t kBoth = Console::AllowServer | Console::AllowClient;

Command entry(std::string name, std::int32_t flags, Action action = {}, std::vector<Command> subs = {}) {
    Command c;
    c.name = std::move(name);
    c.flags = flags;
    c.action = std::move(action);
    c.subcommands = std::move(subs);
    return c;
}

std::vector<Command> hostEntries(Console& console, ConsoleLink& link, std::initializer_list<const char*> names,
                                 std::int32_t flags = kServer) {
    std::vector<Command> list;
    for (const char* name : names)
        list.push_back(entry(name, flags, hostAction(console, link)));
    return list;
}

Action appToggle(ConsoleLink& link, AppSwitch which) {
    return [&link, which](const std::vector<std::string>&) {
        if (bool* flag = link.appSwitch(which))
            *flag = !*flag;
    };
}

} // namespace

std::vector<Command> consoleCommands(Console& console, ConsoleLink& link) {
    Console& c = console;
    auto notice = [&](std::string text) { return noticeAction(c, std::move(text)); };
    auto host = [&] { return hostAction(c, link); };

    std::vector<Command> set =
        hostEntries(c, link, {"armor", "cycle", "frameratelimiter", "god", "lessons", "monsters", "name"});
    set.push_back(entry("netdebug", kBoth, notice("set netdebug")));
    set.push_back(entry("ob", kBoth, notice("set ob")));
    set.push_back(entry("players", kServer, host()));
    {
        std::vector<Command> quality;
        for (const char* q : {"modem", "isdn", "cable", "T1", "LAN"})
            quality.push_back(entry(q, kBoth, notice("set quality")));
        set.push_back(entry("quality", kBoth, {}, std::move(quality)));
    }
    for (auto& e : hostEntries(c, link,
                               {"sage", "savedebugcmd", "spell", "spellpoints", "staff", "staffs", "sysop", "time",
                                "weapon", "weapons", "team", "mode"}))
        set.push_back(std::move(e));

    std::vector<Command> show;
    show.push_back(entry("bindings", kBoth, showBindingsAction(c, link)));
    show.push_back(entry("game", kBoth, showGameAction(c, link)));
    show.push_back(entry("motd", kBoth, showMotdAction(c, link)));
    show.push_back(entry("rank", kBoth, playersAction(c, link, "rank")));
    show.push_back(entry("perfmon", kBoth, appToggle(link, AppSwitch::FrameRate)));
    show.push_back(entry("extents", kBoth, notice("show extents")));
    show.push_back(entry("gui", kBoth, appToggle(link, AppSwitch::RenderGui)));
    show.push_back(entry("ai", kServer, host()));
    show.push_back(entry("info", kBoth, showInfoAction(c, link)));
    show.push_back(entry("mem", kBoth, notice("show mem")));
    show.push_back(entry("netstat", kBoth, playersAction(c, link, "netstat")));
    show.push_back(entry("mmx", kBoth, showMmxAction(c)));
    show.push_back(entry("seq", kBoth, notice("show seq")));

    std::vector<Command> unset = hostEntries(c, link, {"god", "frameratelimiter"});
    unset.push_back(entry("netdebug", kBoth, notice("unset netdebug")));
    unset.push_back(entry("sage", kServer, host()));

    const Action muteBody = muteAction(c, link, true);
    const Action exitBody = exitAction(link);
    const Action menuBody = menuAction(c, link);

    std::vector<Command> table;
    table.push_back(entry("quembrix", kBoth, cheatAction(c, link)));
    table.back().help = "noHelp";
    table.push_back(entry("allow", kServer, {}, hostEntries(c, link, {"user", "IP"})));
    table.push_back(entry("audtest", kBoth, notice("audtest (there's no sound yet)")));
    table.push_back(entry("ban", kServer, host()));
    table.push_back(entry("bind", kBoth, bindAction(c, link)));
    table.push_back(entry("broadcast", kServer, host()));
    table.push_back(
        entry("cheat", kServer, {},
              hostEntries(c, link, {"ability", "goto", "health", "mana", "level", "spells", "gold", "re-enter"})));
    table.push_back(entry("clear", kBoth, clearAction(c)));
    table.push_back(entry("exec", kServer, host()));
    table.push_back(entry("execrul", kBoth, execrulAction(c, link)));
    table.push_back(entry("exit", kBoth, exitBody));
    table.push_back(entry("gamma", kBoth, notice("gamma")));
    table.push_back(entry("help", kBoth));
    table.push_back(entry("image", kBoth, notice("image")));
    table.push_back(entry("kick", kServer, host()));
    table.push_back(
        entry("list", kBoth, {},
              {entry("armor", kBoth, listThingsAction(c, link, "armor")), entry("maps", kBoth, listMapsAction(c, link)),
               entry("spells", kBoth, listThingsAction(c, link, "spells")),
               entry("staffs", kBoth, listThingsAction(c, link, "staffs")),
               entry("weapons", kBoth, listThingsAction(c, link, "weapons")),
               entry("users", kBoth, playersAction(c, link, "users"))}));
    table.push_back(entry("lock", kBoth, notice("lock")));
    table.push_back(entry("load", kServer, host()));
    table.push_back(entry("log", kBoth, {},
                          {entry("console", kBoth, logAction(c, link, false)),
                           entry("file", kBoth, logAction(c, link, true)), entry("stop", kBoth, logStopAction(c))}));
    table.push_back(entry("macros", kBoth, {}, hostEntries(c, link, {"on", "off"})));
    table.push_back(entry("menu", kBoth, {}, {entry("vidopt", kBoth, menuBody), entry("options", kBoth, menuBody)}));
    table.push_back(entry("mute", kBoth, muteBody));
    table.push_back(entry("quit", kBoth, exitBody));
    table.push_back(entry("say", kBoth, sayAction(link)));
    table.push_back(entry("set", kBoth, {}, std::move(set)));
    table.push_back(entry("show", kBoth, {}, std::move(show)));
    table.push_back(entry("sysop", kBoth, notice("sysop")));
    table.push_back(entry("telnet", kServer, {}, hostEntries(c, link, {"on", "off"})));
    table.push_back(entry("unset", kBoth, {}, std::move(unset)));
    table.push_back(entry("unmute", kBoth, muteAction(c, link, false)));
    table.push_back(entry("unbind", kBoth, unbindAction(link)));
    table.push_back(entry("unlock", kBoth, notice("unlock")));
    table.push_back(entry("watch", kBoth, notice("watch")));
    table.push_back(entry("window", kBoth, notice("window")));
    table.push_back(entry("startSoloQuest", kServer, host()));
    table.push_back(entry("ques", kBoth));
    table.push_back(entry("qorsdl", Console::Own, {}, ownSwitches(c, link)));
    table.back().help = "qorsdl's own switches (the command line's)";
    table.push_back(view3dCommand(c, link));

    fillHelpKeys(table, "");
    for (auto& command : table)
        if (command.name == "help" || command.name == "ques")
            command.action = helpAction(c);
    return table;
}

} // namespace qorsdl
