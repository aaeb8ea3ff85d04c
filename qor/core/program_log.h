#pragma once

// The lines a library has for the program's log: a failure its user should
// see, a line of the host's. They go to the log the program gave; until it
// gives one, to the standard error through a queue that never waits for its
// reader, so a pipe nobody reads holds no thread of the game or the host.

#include <functional>
#include <string>

namespace qor {

using ProgramLogSink = std::function<void(const std::string&)>;

// The program's log; an empty sink goes back to the standard error.
void setProgramLog(ProgramLogSink sink);
void programLog(const std::string& line);

} // namespace qor
