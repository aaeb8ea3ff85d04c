#pragma once

// Whose lines the calling thread logs: the program's own, or a script's (a
// mod's qor.log, print and errors, a UI script's print). The log keeps room
// for the program's own lines that a script's lines can't take.

namespace qor {

// While one lives, the lines its thread logs are a script's.
class ScriptLogLines {
public:
    ScriptLogLines();
    ~ScriptLogLines();
    ScriptLogLines(const ScriptLogLines&) = delete;
    ScriptLogLines& operator=(const ScriptLogLines&) = delete;

private:
    bool before_;
};

// Whether the line the calling thread logs now is a script's.
bool loggingScriptLines();

} // namespace qor
