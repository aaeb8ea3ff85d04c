// Random lines through the console's whole command table, with no host, in
// or out of a game (peers with names that look like formats), in a
// temporary game folder. No crash, and the kept lines and the kill feed stay
// within their bounds. Slashes are turned into underscores first, so that
// the log and rules files the lines name stay inside the game folder.

#include "qorsdl/src/console/command_table.h"
#include "qorsdl/src/console/kill_feed.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

class FuzzLink final : public qorsdl::ConsoleLink {
public:
    explicit FuzzLink(std::filesystem::path folder) : folder_(std::move(folder)) {}
    qorsdl::ConsoleState& state() override { return state_; }
    std::filesystem::path gameFolder() const override { return folder_; }
    std::string version() const override { return "0.1.0"; }
    void requestQuit() override {}
    bool inGame() const override { return playing; }
    std::vector<qorsdl::ConsolePlayer> players() const override {
        return {{1, "%s%n%d", 3, 4, 5}, {2, "Bob", 0, 0, 0}, {3, "", 1, 1, 1}};
    }
    std::uint16_t localPlayer() const override { return playing ? 1 : 0; }
    std::int32_t gameFrame() const override { return 1000; }
    bool playing = false;

private:
    std::filesystem::path folder_;
    qorsdl::ConsoleState state_;
};

std::filesystem::path gameFolder() {
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / ("qor-console-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(path / "maps" / "Estate");
        return path;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzLink link(gameFolder());
    qorsdl::Console console(nullptr, nullptr);
    console.commands = qorsdl::consoleCommands(console, link);
    console.clientMode = size > 0 && (data[0] & 1);
    link.playing = size > 0 && (data[0] & 2);
    std::string text(reinterpret_cast<const char*>(data), size);
    for (char& c : text)
        if (c == '/')
            c = '_';
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        console.execute(text.substr(start, end - start));
        if (console.lines.size() > qorsdl::Console::kMaxLines || link.state().kills.size() > qorsdl::kMaxKills)
            std::abort();
        start = end + 1;
    }
    console.setLogPath({});
    return 0;
}
