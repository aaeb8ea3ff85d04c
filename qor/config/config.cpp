#include "qor/config/config.h"

#include "qor/core/files.h"
#include "qor/core/format_error.h"

#include <algorithm>
#include <cctype>

namespace qor::config {
namespace {

bool isSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// `line` counts from 1.
[[noreturn]] void fail(std::string_view message, std::string_view detail, std::uint64_t line) {
    FormatError e("qor.cfg: " + std::string(message) + std::string(detail), "qor.cfg", std::nullopt);
    e.setLine(line);
    throw e;
}

std::vector<std::string_view> tokens(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isSpace(line[i]))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && !isSpace(line[i]))
            ++i;
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

Binding parseBinding(std::string_view line, std::uint64_t lineNumber) {
    Binding b;
    bool toControls = false;
    for (std::string_view token : tokens(line)) {
        if (token == "+")
            continue;
        if (token == "=") {
            toControls = true;
            continue;
        }
        if (!toControls) {
            const KeyRow* key = keyByName(token);
            if (!key)
                fail("unknown key ", token, lineNumber);
            b.keys.push_back(key->code);
        } else {
            if (!controlByName(token))
                fail("unknown control ", token, lineNumber);
            b.controls.emplace_back(token);
        }
    }
    if (b.keys.empty() || b.keys.size() > maxBindingKeys || b.controls.size() > maxBindingControls)
        fail("bad binding: ", line, lineNumber);
    return b;
}

// Whether the written line of the binding reads back: only keys of the key
// table are written, and the reader wants 1 to 8 of them, at most 8 controls
// and only controls it knows.
bool readsBack(const Binding& b) {
    const auto named = std::count_if(b.keys.begin(), b.keys.end(), [](std::int32_t k) { return keyByCode(k); });
    if (named < 1 || std::size_t(named) > maxBindingKeys || b.controls.size() > maxBindingControls)
        return false;
    return std::all_of(b.controls.begin(), b.controls.end(),
                       [](const std::string& c) { return controlByName(c) != nullptr; });
}

} // namespace

Config::Config(std::string_view text) {
    int part = 0;
    std::uint64_t lineNumber = 0;
    while (!text.empty() && part < 2) {
        ++lineNumber;
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        if (line.empty())
            continue;
        if (line.starts_with("---")) {
            ++part;
            continue;
        }
        if (trim(line).empty() || line.front() == '#')
            continue;

        const std::size_t equals = line.find('=');
        if (part == 0) {
            if (equals == std::string_view::npos)
                fail("not a setting: ", line, lineNumber);
            settings.emplace_back(trim(line.substr(0, equals)), trim(line.substr(equals + 1)));
        } else if (equals != std::string_view::npos && trim(line.substr(0, equals)) == "MousePickup") {
            const std::string_view button = trim(line.substr(equals + 1));
            if (button != "Left" && button != "Right" && button != "Middle")
                fail("MousePickup ", button, lineNumber);
            mousePickup = button;
        } else {
            bindings.push_back(parseBinding(line, lineNumber));
        }
    }
    if (part < 2)
        fail("a part doesn't end in ---", {}, lineNumber + 1);
}

std::optional<std::string> Config::get(std::string_view name) const {
    for (const auto& [n, v] : settings)
        if (n == name)
            return v;
    return std::nullopt;
}

void Config::set(std::string_view name, std::string_view value) {
    for (auto& [n, v] : settings)
        if (n == name) {
            v = value;
            return;
        }
    settings.emplace_back(name, value);
}

std::string Config::write() const {
    std::string out;
    for (const auto& [name, value] : settings) {
        // A name or value with a line break, or a name with "=", cannot be
        // one line that reads back under its name: its line would spill into
        // the next or end the part, and could make the whole file unreadable.
        if (name.find_first_of("=\n") != std::string::npos || value.find('\n') != std::string::npos)
            continue;
        // A name that would start a comment or end the part is written after
        // a blank, which the reader trims away again.
        if (name.starts_with('#') || name.starts_with("---"))
            out += ' ';
        out += name + " = " + value + "\n";
    }
    out += "---\n";
    // Any other button word would make the reader refuse the whole file;
    // the reader's own default stands in for it.
    const bool knownButton = mousePickup == "Left" || mousePickup == "Right" || mousePickup == "Middle";
    out += "MousePickup = " + (knownButton ? mousePickup : std::string("Left")) + "\n";
    for (const Binding& b : bindings) {
        if (!readsBack(b))
            continue;
        for (std::size_t i = 0; i < b.keys.size(); ++i) {
            if (i > 0)
                out += "+ ";
            // A code outside the key table has no word; the reader skips the
            // separators that stand around its place.
            if (const KeyRow* key = keyByCode(b.keys[i]))
                out += std::string(key->name) + " ";
        }
        out += "= ";
        for (std::size_t i = 0; i < b.controls.size(); ++i) {
            if (i > 0)
                out += "+ ";
            out += b.controls[i] + " ";
        }
        out += "\n";
    }
    out += "---\n";
    return out;
}

void Config::save(const std::filesystem::path& folder) const {
    const std::string text = write();
    writeFile(folder / "qor.cfg", text.data(), text.size());
}

std::optional<Config> loadConfig(const std::filesystem::path& folder, bool* usedDefault) {
    for (const char* name : {"qor.cfg", "default.cfg"}) {
        try {
            const std::vector<std::uint8_t> bytes = readFile(folder / name, kMaxConfigFileBytes);
            Config config(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            if (usedDefault)
                *usedDefault = std::string_view(name) == "default.cfg";
            return config;
        } catch (const std::exception&) {
            // Try the next file; the caller reports when neither could be used.
        }
    }
    return std::nullopt;
}

} // namespace qor::config
