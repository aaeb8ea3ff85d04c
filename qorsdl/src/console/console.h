#pragma once

// The front end's text console: the kept lines in colour, one input line,
// the history of entered lines and the command table the lines run against.
// Other parts of the front end print into it; while a log file is set every
// printed line is appended to it. Main thread only.

#include <SDL3/SDL.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace qor::strings {
class StringTable;
}

namespace qorsdl {

class Font;

class Console {
public:
    static constexpr std::size_t kMaxLines = 512;
    static constexpr std::size_t kMaxHistory = 256;
    static constexpr std::size_t kMaxInput = 249;

    static constexpr std::int32_t AllowServer = 0x1;
    static constexpr std::int32_t AllowClient = 0x2;
    static constexpr std::int32_t Own = 0x100;

    struct Line {
        std::string text;
        std::uint8_t colour = 4;
    };
    struct Command {
        std::string name;
        std::int32_t flags = 0;
        std::string help;
        std::function<void(const std::vector<std::string>&)> action;
        std::vector<Command> subcommands;
    };

    Console(Font* appFont, const qor::strings::StringTable* table) : font(appFont), strings(table) {}

    Font* font = nullptr;
    const qor::strings::StringTable* strings = nullptr;
    std::vector<Command> commands;
    // A line whose first word is none of the commands: true when taken
    // (a hosted game's mode answers it), else the console says to type help.
    std::function<bool(const std::string&)> otherLine;
    std::deque<Line> lines;
    std::string input;
    std::vector<std::string> history; // the newest kMaxHistory entered lines
    std::size_t historyPos = 0;
    std::int32_t scroll = 0;
    bool open = false;
    bool clientMode = true;
    std::string logPath;
    std::string lastLine;

    // Splits at line feeds (one trailing line feed dropped), appends each
    // piece, and appends it to the log file too while one is set.
    void print(const std::string& text, std::uint8_t colour);
    // Echoes the line, keeps it as lastLine, splits it into words and runs it.
    void execute(const std::string& line);
    bool dispatch(const std::vector<Command>& list, const std::vector<std::string>& words, std::size_t index);
    // The string table's text of a key ("ParseCmd.c:" before a key without a
    // colon), else the key; %s, %S and %d take the arguments in turn.
    std::string text(const std::string& key, const std::vector<std::string>& args = {}) const;
    bool handleEvent(SDL_Window* window, const SDL_Event& event);
    void draw(SDL_Renderer* renderer, int width, int height, bool translucent, float scale);
    void toggle(SDL_Window* window);
    void close(SDL_Window* window);
    void setLogPath(std::string path) { logPath = std::move(path); }
    // Prints the name and " on" or " off" in colour 15.
    void reportSwitch(const std::string& name, bool on);

    // The words of a line: white space separates them; a word opened by a
    // double quote runs to the next one (or the end of the line).
    static std::vector<std::string> splitWords(const std::string& line);

private:
    void enter();
};

// The new state of a switch: with no words the opposite of the current one;
// else true for "on", "1", "yes" or "true" in any letter case.
bool switchValue(const std::vector<std::string>& words, bool current);

} // namespace qorsdl
