#pragma once

#include "qor/config/key_bindings.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::config {

// The game's settings file ("qor.cfg", with "default.cfg" as the factory
// copy) in memory: named settings in file order, the mouse button that picks
// things up, and the key bindings.
//
// The text has two parts, each ended by a line beginning with "---": settings
// ("Name = Value") and then the mouse button line and the bindings
// ("LEFT_SHIFT + W = MoveForward"). Writing renders a fixed layout, so a file
// read and written again keeps its content but not its comments or spacing.
class Config {
public:
    std::vector<std::pair<std::string, std::string>> settings; // a name may repeat
    std::string mousePickup = "Left";                          // "Left", "Right" or "Middle"
    std::vector<Binding> bindings;

    // No settings, no bindings, mouse button "Left".
    Config() = default;

    // Parses the file's text; throws qor::FormatError ("qor.cfg: ...").
    explicit Config(std::string_view text);

    // The value of the first setting with exactly that name.
    std::optional<std::string> get(std::string_view name) const;
    // Replaces the first setting of that name, or appends one.
    void set(std::string_view name, std::string_view value);

    // The file's text. What could not be read back is left out, so that one
    // bad entry never makes the whole file unreadable: a setting whose name
    // holds "=" or a line break or whose value holds a line break, and a
    // binding with no key of the key table, too many keys or controls, or an
    // unknown control. A mouse button other than "Left", "Right" or "Middle"
    // is written as "Left".
    std::string write() const;

    // Writes write()'s text to "qor.cfg" in the folder; file errors
    // (std::system_error) reach the caller.
    void save(const std::filesystem::path& folder) const;
};

// The most of a settings file: its keys and bindings many times over.
inline constexpr std::uint64_t kMaxConfigFileBytes = std::uint64_t{1} << 20;

// Reads "qor.cfg", else "default.cfg", from the folder: the first that reads
// (a regular file of at most kMaxConfigFileBytes) and parses. usedDefault, when given, tells whether it was
// "default.cfg". None when neither can be used; never throws for a missing or bad file.
std::optional<Config> loadConfig(const std::filesystem::path& folder, bool* usedDefault = nullptr);

} // namespace qor::config
