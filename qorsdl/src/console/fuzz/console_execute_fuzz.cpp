// Random lines through the console's whole command table, with no host and
// no game, in a temporary game folder. No crash, and the kept lines stay
// within their bound. Slashes are turned into underscores first, so that
// the log and rules files the lines name stay inside the game folder.

#include "qorsdl/src/console/command_table.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

class FuzzLink final : public qorsdl::ConsoleLink {
public:
    explicit FuzzLink(std::filesystem::path folder) : folder_(std::move(folder)) {}
    qorsdl::ConsoleState& state() override { return state_; }
    std::filesystem::path gameFolder() const override { return folder_; }
    std::string version() const override { return "0.1.0"; }
    void requestQuit() override {}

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
        if (console.lines.size() > qorsdl::Console::kMaxLines)
            std::abort();
        start = end + 1;
    }
    console.setLogPath({});
    return 0;
}
