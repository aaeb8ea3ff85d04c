#pragma once

#include <string>
#include <vector>

namespace videotools::gui {

// The exit status of a command line with an option the tool doesn't know.
inline constexpr int kUnknownOptionStatus = 2;

// The whole program: start-up, the frame loop and shutdown. Returns the
// exit status: 0 after a quit or a finished screenshot run, 1 when SDL, the
// window or the renderer can't start or an error escaped (logged, and shown
// in a message box outside screenshot runs), kUnknownOptionStatus when an
// option is unknown ("qorcontent: unknown option <word>" on the error
// output, nothing started).
int runContentTool(const std::vector<std::string>& args);

} // namespace videotools::gui
