#include "mapedit/base/editor_settings.h"
#include "qor/core/program_log.h"

#include "qor/core/ascii_case.h"
#include "qor/core/files.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <iostream>
#include <limits>
#include <system_error>

namespace qor::mapedit {

namespace {

constexpr std::string_view bindPrefix = "bind.";
// Far above any settings file the editor writes.
constexpr std::uint64_t maxFileBytes = 16u << 20;

// Every single-valued key in the order the file holds them. The visitor gets
// flag(key, bool&), integer(key, int&, low, high), real(key, float&, low,
// high), theme(key, int&) and text(key, std::string&).
template <class Settings, class Visitor>
void visitFields(Settings& s, Visitor&& v) {
    v.real("uiScale", s.uiScale, 0.5f, 3.0f);
    v.theme("ui.theme", s.theme);
    auto& l = s.layers;
    v.flag("layer.floor", l.floor);
    v.flag("layer.edges", l.edges);
    v.flag("layer.walls", l.walls);
    v.flag("layer.objects", l.objects);
    v.flag("layer.waypoints", l.waypoints);
    v.flag("layer.polygons", l.polygons);
    v.flag("layer.lighting", l.lighting);
    v.flag("layer.seeThroughWalls", l.seeThroughWalls);
    v.integer("layer.grid", l.grid, 0, 2);
    v.integer("layer.extents", l.extents, 0, 2);
    v.flag("layer.labelTypes", l.labelTypes);
    v.flag("layer.labelScriptNames", l.labelScriptNames);
    v.flag("layer.labelExtents", l.labelExtents);
    v.flag("layer.facing", l.facing);
    v.flag("layer.markDisabled", l.markDisabled);
    v.flag("layer.schematic", l.schematic);
    v.flag("layer.specialWalls", l.specialWalls);
    v.flag("layer.triggers", l.triggers);
    v.flag("layer.lightRings", l.lightRings);
    v.flag("layer.links", l.links);
    v.flag("layer.livePlayers", l.livePlayers);
    v.flag("layer.liveCreatures", l.liveCreatures);
    v.flag("layer.extents3d", l.extents3d);
    v.integer("layer.pendingView", l.pendingView, 0, 2);
    v.flag("lock.floor", s.locks.floor);
    v.flag("lock.walls", s.locks.walls);
    v.flag("lock.objects", s.locks.objects);
    v.flag("lock.waypoints", s.locks.waypoints);
    v.flag("lock.polygons", s.locks.polygons);
    v.flag("pick.objects", s.pick.objects);
    v.flag("pick.walls", s.pick.walls);
    v.flag("pick.tiles", s.pick.tiles);
    v.flag("pick.waypoints", s.pick.waypoints);
    v.integer("regionShape", s.regionShape, 0, 2);
    v.integer("snap", s.snap, 0, 3);
    v.real("snapCustom", s.snapCustom, 1.0f, 230.0f);
    v.flag("copy.walls", s.copyKinds.walls);
    v.flag("copy.tiles", s.copyKinds.tiles);
    v.flag("copy.objects", s.copyKinds.objects);
    v.flag("copy.waypoints", s.copyKinds.waypoints);
    v.integer("autosaveMinutes", s.autosaveMinutes, 0, 60);
    v.flag("play.fullWindow", s.playFullWindow);
    v.flag("ui.floatingPanels", s.floatingPanels);
    v.text("modsFolder", s.modsFolder);
    v.flag("script.allowQorCoreFeatures", s.allowQorCoreFeatures);
    v.real("script.fontScale", s.scriptFontScale, 0.5f, 3.0f);
    v.integer("script.builtinSort", s.builtinSort, 0, 4);
    v.flag("script.builtinFavouritesOnly", s.builtinFavouritesOnly);
}

constexpr const char* themeWords[] = {"dark", "medium", "light"};

bool isNumberSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Decimal digits after optional white space and a sign; no digits give 0.
// Saturates far outside every key's range.
long long readInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isNumberSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(value * 10 + (text[i] - '0'), 1'000'000'000'000LL);
    return negative ? -value : value;
}

int clampInteger(std::string_view text, int low, int high) {
    return static_cast<int>(std::clamp(readInteger(text), static_cast<long long>(low), static_cast<long long>(high)));
}

// A decimal floating-point number after optional white space; no number,
// and not-a-number, give 0.
double readReal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isNumberSpace(text[i]))
        ++i;
    // from_chars takes a minus sign but no plus sign.
    if (i + 1 < text.size() && text[i] == '+' && text[i + 1] != '-')
        ++i;
    double value = 0;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // Too small underflows to 0; too large is infinite, of its sign.
        const std::string_view number(first, static_cast<std::size_t>(end - first));
        const std::size_t exponent = number.find_first_of("eE");
        if (exponent != std::string_view::npos && exponent + 1 < number.size() && number[exponent + 1] == '-')
            return 0;
        return *first == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (error != std::errc() || std::isnan(value))
        return 0;
    return value;
}

float clampReal(std::string_view text, float low, float high) {
    return static_cast<float>(std::clamp(readReal(text), static_cast<double>(low), static_cast<double>(high)));
}

bool readFlag(std::string_view text) {
    return text == "1" || text == "true";
}

std::string formatReal(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}

struct LineReader {
    std::string_view key;
    std::string_view value;
    bool themeRead = false;
    bool matched = false;

    bool is(std::string_view name) {
        if (matched || key != name)
            return false;
        matched = true;
        return true;
    }
    void flag(std::string_view name, bool& field) {
        if (is(name))
            field = readFlag(value);
    }
    void integer(std::string_view name, int& field, int low, int high) {
        if (is(name))
            field = clampInteger(value, low, high);
    }
    void real(std::string_view name, float& field, float low, float high) {
        if (is(name))
            field = clampReal(value, low, high);
    }
    void text(std::string_view name, std::string& field) {
        if (is(name))
            field = value;
    }
    void theme(std::string_view name, int& field) {
        if (!is(name))
            return;
        for (int id = 0; id < 3; ++id)
            if (qor::equalsIgnoringCase(value, themeWords[id])) {
                field = id;
                themeRead = true;
            }
    }
};

struct LineWriter {
    std::string& out;

    void line(std::string_view name, std::string_view value) {
        out += name;
        out += '=';
        out += value;
        out += '\n';
    }
    void flag(std::string_view name, bool field) { line(name, field ? "1" : "0"); }
    void integer(std::string_view name, int field, int, int) { line(name, std::to_string(field)); }
    void real(std::string_view name, float field, float, float) { line(name, formatReal(field)); }
    void theme(std::string_view name, int field) { line(name, themeWords[field >= 0 && field < 3 ? field : 0]); }
    // A value that would not read back as it is (one that spans lines, or
    // ends in a carriage return the reader takes off) is written empty.
    void text(std::string_view name, const std::string& field) {
        const bool readsBack = field.find('\n') == std::string::npos && !field.ends_with('\r');
        line(name, readsBack ? std::string_view(field) : std::string_view());
    }
};

} // namespace

void EditorSettings::read(const std::filesystem::path& path) {
    std::vector<std::uint8_t> bytes;
    try {
        // Only a regular file is read; a folder or device counts as no file.
        bytes = qor::readFile(path, maxFileBytes);
    } catch (const std::system_error&) {
        return;
    }
    readText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void EditorSettings::readText(std::string_view text) {
    recent.clear();
    otherRecent.clear();
    alwaysEditor.clear();
    builtinPriority.clear();
    bindings.clear();
    bool themeRead = false;
    bool lightTheme = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Every carriage return at the end goes, not just one: a value
        // cannot keep one through a write and a read.
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::size_t equals = line.find('=');
        if (line.empty() || equals == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        if (key == "recent") {
            // A map listed twice is one entry: the second would not survive
            // the next write, which lists each map once.
            if (std::find(recent.begin(), recent.end(), value) == recent.end())
                recent.emplace_back(value);
        } else if (key == "lightTheme") {
            lightTheme = readFlag(value);
        } else if (key == "script.builtinPriority") {
            const std::size_t comma = value.rfind(',');
            if (comma == std::string_view::npos || comma == 0)
                continue;
            const std::string_view name = value.substr(0, comma);
            const int priority = clampInteger(value.substr(comma + 1), 0, 3);
            if (priority == 1) {
                if (const auto it = builtinPriority.find(name); it != builtinPriority.end())
                    builtinPriority.erase(it);
            } else {
                builtinPriority.insert_or_assign(std::string(name), priority);
            }
        } else if (key == "session.alwaysEditor") {
            if (!value.empty())
                alwaysEditor.emplace_back(value);
        } else if (key.starts_with(bindPrefix)) {
            bindings += key.substr(bindPrefix.size());
            bindings += '=';
            bindings += value;
            bindings += '\n';
        } else {
            LineReader reader{key, value};
            visitFields(*this, reader);
            themeRead = themeRead || reader.themeRead;
        }
    }
    // Past the first ten, other game folders' maps, until keepRecentOf
    // sorts them out.
    if (recent.size() > maxRecent) {
        otherRecent.assign(recent.begin() + maxRecent,
                           recent.begin() + static_cast<std::ptrdiff_t>(std::min(recent.size(), 4 * maxRecent)));
        recent.resize(maxRecent);
    }
    if (!themeRead)
        theme = lightTheme ? 2 : 0;
}

std::string EditorSettings::text() const {
    std::string out;
    LineWriter writer{out};
    for (const std::string& path : recent)
        writer.line("recent", path);
    for (const std::string& path : otherRecent)
        if (std::find(recent.begin(), recent.end(), path) == recent.end())
            writer.line("recent", path);
    visitFields(*this, writer);
    for (const auto& [name, priority] : builtinPriority)
        writer.line("script.builtinPriority", name + "," + std::to_string(priority));
    for (const std::string& entry : alwaysEditor)
        writer.line("session.alwaysEditor", entry);
    std::size_t start = 0;
    while (start < bindings.size()) {
        std::size_t end = bindings.find('\n', start);
        if (end == std::string::npos)
            end = bindings.size();
        if (end > start) {
            out += bindPrefix;
            out.append(bindings, start, end - start);
            out += '\n';
        }
        start = end + 1;
    }
    return out;
}

void EditorSettings::write(const std::filesystem::path& path, const Log& log) const {
    const std::string content = text();
    std::error_code ignored;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ignored);
    try {
        qor::writeFile(path, content.data(), content.size());
    } catch (const std::exception& error) {
        const std::string line = std::string("map editor: settings not written: ") + error.what();
        if (log)
            log(line);
        else
            qor::programLog(line);
    }
}

void EditorSettings::addRecent(const std::string& path) {
    std::erase(recent, path);
    recent.insert(recent.begin(), path);
    if (recent.size() > maxRecent)
        recent.resize(maxRecent);
}

void EditorSettings::keepRecentOf(const std::function<bool(const std::string&)>& ours) {
    std::vector<std::string> mine;
    std::vector<std::string> others;
    for (std::vector<std::string>* list : {&recent, &otherRecent})
        for (std::string& path : *list) {
            std::vector<std::string>& side = ours(path) ? mine : others;
            if (std::find(side.begin(), side.end(), path) == side.end())
                side.push_back(std::move(path));
        }
    if (mine.size() > maxRecent)
        mine.resize(maxRecent);
    if (others.size() > 3 * maxRecent)
        others.resize(3 * maxRecent);
    recent = std::move(mine);
    otherRecent = std::move(others);
}

} // namespace qor::mapedit
