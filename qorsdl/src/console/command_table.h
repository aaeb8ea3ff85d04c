#pragma once

// The console's command table: the stock console vocabulary with each
// entry's use in the two roles, its help key and its action, and the
// program's own switches under the word "qorsdl".

#include "qorsdl/src/console/console.h"
#include "qorsdl/src/console/console_link.h"

#include <string>
#include <vector>

namespace qorsdl {

using Action = std::function<void(const std::vector<std::string>&)>;

// The table for a console; the actions hold the console and the link,
// which must outlive the table (the table lives in the console).
std::vector<Console::Command> consoleCommands(Console& console, ConsoleLink& link);

// The actions the table is made of, one family per file.
Action hostAction(Console& console, ConsoleLink& link);
Action noticeAction(Console& console, std::string what);
Action cheatAction(Console& console, ConsoleLink& link);
Action exitAction(ConsoleLink& link);
Action sayAction(ConsoleLink& link);
Action muteAction(Console& console, ConsoleLink& link, bool mute);
Action execrulAction(Console& console, ConsoleLink& link);
Action clearAction(Console& console);
Action logAction(Console& console, ConsoleLink& link, bool named);
Action logStopAction(Console& console);
Action menuAction(Console& console, ConsoleLink& link);
Action bindAction(Console& console, ConsoleLink& link);
Action unbindAction(ConsoleLink& link);
Action showBindingsAction(Console& console, ConsoleLink& link);

// The own switches under "qorsdl", in table order, and the 3D view's.
std::vector<Console::Command> ownSwitches(Console& console, ConsoleLink& link);
Console::Command view3dCommand(Console& console, ConsoleLink& link);

// Listings and help.
void printColumns(Console& console, const std::vector<std::string>& words, std::size_t perLine);
void fillHelpKeys(std::vector<Console::Command>& list, const std::string& prefix);
Action helpAction(Console& console);
Action listThingsAction(Console& console, ConsoleLink& link, std::string what);
Action listMapsAction(Console& console, ConsoleLink& link);
Action playersAction(Console& console, ConsoleLink& link, std::string what);
Action showGameAction(Console& console, ConsoleLink& link);
Action showInfoAction(Console& console, ConsoleLink& link);
Action showMotdAction(Console& console, ConsoleLink& link);
Action showMmxAction(Console& console);

} // namespace qorsdl
