#include "mapedit/selection/prefab.h"

#include "mapedit/selection/clipboard_text.h"
#include "mapedit/selection/paste.h"
#include "qor/core/files.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <system_error>

namespace qor::mapedit {

namespace {

namespace fs = std::filesystem;

// How many stems a save tries before it gives up on a crowded folder.
constexpr std::uint32_t maxStemTries = 10000;

// The name as the name line holds it.
std::string lineName(std::string_view name) {
    std::string out(name);
    std::replace(out.begin(), out.end(), '\r', ' ');
    std::replace(out.begin(), out.end(), '\n', ' ');
    return out;
}

std::string_view withoutCr(std::string_view line) {
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
}

// The name a prefab text carries and the clip text after it; none when the
// two header lines are not a prefab's.
std::optional<std::pair<std::string_view, std::string_view>> splitPrefab(std::string_view text) {
    const auto first = text.find('\n');
    if (first == std::string_view::npos || first == 0)
        return std::nullopt;
    if (withoutCr(text.substr(0, first)) != prefabHeader || first + 1 >= text.size())
        return std::nullopt;
    const std::string_view rest = text.substr(first + 1);
    const auto second = rest.find('\n');
    const std::string_view line = rest.substr(0, second);
    if (line.empty())
        return std::nullopt;
    const std::string_view clipText = second == std::string_view::npos ? std::string_view{} : rest.substr(second + 1);
    const std::string_view nameLine = withoutCr(line);
    if (!nameLine.starts_with("name "))
        return std::nullopt;
    return std::pair{nameLine.substr(5), clipText};
}

std::optional<std::string> readText(const fs::path& path) {
    // The size is looked at first so that a huge file is never read; the
    // read itself stops past the limit should the file grow meanwhile.
    std::error_code ec;
    if (const auto size = fs::file_size(path, ec); !ec && size > maxPrefabFile)
        return std::nullopt;
    try {
        const std::vector<std::uint8_t> bytes = readFile(path, maxPrefabFile);
        return std::string(bytes.begin(), bytes.end());
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

// Whether the file at the path may be replaced by a prefab of that name
// line: it is missing, or it is a prefab of the same name.
bool replaceable(const fs::path& path, std::string_view nameLine) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (status.type() == fs::file_type::not_found)
        return true;
    if (ec)
        return false;
    const auto text = readText(path);
    if (!text)
        return false;
    const auto parts = splitPrefab(*text);
    return parts && parts->first == nameLine;
}

std::string stemOf(std::string_view name) {
    std::string stem(name.substr(0, std::min(name.size(), maxPrefabStem)));
    for (char& c : stem) {
        const auto u = static_cast<unsigned char>(c);
        const bool keep = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == ' ' ||
                          u == '-' || u == '_';
        if (!keep)
            c = '_';
    }
    return stem.empty() ? "prefab" : stem;
}

} // namespace

Prefab makePrefab(std::string name, const MapDocument& doc, const Selection& sel, bool walls, bool tiles, bool objects,
                  bool waypoints) {
    return Prefab{std::move(name), copySelection(doc, sel, walls, tiles, objects, waypoints)};
}

std::string prefabFileName(std::string_view name) {
    return stemOf(name) + std::string(prefabExtension);
}

std::string prefabText(const Prefab& prefab, const things::ThingDb& things) {
    return std::string(prefabHeader) + "\nname " + lineName(prefab.name) + "\n" + clipboardText(prefab.clip, things);
}

std::optional<Prefab> parsePrefab(std::string_view text, const things::ThingDb& things) {
    const auto parts = splitPrefab(text);
    if (!parts)
        return std::nullopt;
    auto clip = parseClipboardText(parts->second, things);
    if (!clip)
        return std::nullopt;
    return Prefab{std::string(parts->first), std::move(*clip)};
}

fs::path savePrefab(const fs::path& folder, const Prefab& prefab, const things::ThingDb& things) {
    if (prefab.clip.empty())
        throw std::invalid_argument("Select what the prefab holds first");
    const std::string text = prefabText(prefab, things);
    fs::create_directories(folder);
    const std::string nameLine = lineName(prefab.name);
    const std::string stem = stemOf(prefab.name);
    fs::path path = folder / prefabFileName(prefab.name);
    for (std::uint32_t k = 2; !replaceable(path, nameLine); ++k) {
        if (k > maxStemTries)
            throw std::system_error(std::make_error_code(std::errc::file_exists), "can't write " + path.string());
        const std::string suffix = "_" + std::to_string(k);
        path = folder / (stem.substr(0, maxPrefabStem - suffix.size()) + suffix + std::string(prefabExtension));
    }
    try {
        writeFile(path, text.data(), text.size());
    } catch (const std::system_error& e) {
        throw std::system_error(e.code(), "can't write " + path.string());
    }
    return path;
}

std::vector<Prefab> listPrefabs(const fs::path& folder, const things::ThingDb& things) {
    std::vector<Prefab> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        if (path.extension() != prefabExtension)
            continue;
        if (const auto text = readText(path))
            if (auto prefab = parsePrefab(*text, things))
                out.push_back(std::move(*prefab));
    }
    std::sort(out.begin(), out.end(), [](const Prefab& a, const Prefab& b) { return a.name < b.name; });
    return out;
}

Edit placePrefab(const MapDocument& doc, const Prefab& prefab, Selection* out, float px, float py) {
    Edit edit;
    const Clip& clip = prefab.clip;
    const WorldPoint centre = clip.centre();
    float dx = px - centre.x, dy = py - centre.y;
    // A point that is not a number, or one so far off that the offset
    // isn't one either, places nothing.
    if (std::isfinite(dx) && std::isfinite(dy)) {
        if (clip.walls.empty() && clip.tiles.empty()) {
            const bool door = std::any_of(clip.objects.begin(), clip.objects.end(), [](const ObjectEntry& e) {
                return std::holds_alternative<map::xfer::Door>(e.object.xfer);
            });
            if (door) {
                dx = cellSize * std::round(dx / cellSize);
                dy = cellSize * std::round(dy / cellSize);
            }
            edit = pasteClipAt(doc, clip, dx, dy, out);
        } else {
            // Cells far past the map land on its edge all the same.
            auto cells = [](float v) {
                return static_cast<int>(std::round(std::clamp(v / cellSize, -512.0f, 512.0f)));
            };
            const int x = std::clamp(clip.anchorX + cells(dx), 0, 254);
            const int y = std::clamp(clip.anchorY + cells(dy), 0, 255);
            edit = pasteClip(doc, clip, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), out);
        }
    } else if (out) {
        *out = Selection{};
    }
    edit.label = "Place prefab " + prefab.name;
    return edit;
}

} // namespace qor::mapedit
