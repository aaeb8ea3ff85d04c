// The object tools' automation steps: each does what its click, button or
// field does, through the same operations.

#include "qorsdl/src/editor/object_tools/object_tools.h"

#include "mapedit/commands/inventory_edits.h"
#include "mapedit/commands/labels.h"
#include "qor/core/files.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/core/step_parsers.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace qorsdl {

namespace {

float toFloat(double v) {
    return static_cast<float>(std::clamp(v, -1e9, 1e9));
}

template <std::size_t N>
void setBuffer(std::array<char, N>& buffer, std::string_view text) {
    buffer.fill(0);
    const std::string cut = cutToBuffer(text, N);
    std::copy(cut.begin(), cut.end(), buffer.begin());
}

// A decimal index; a text that is no number counts as 0.
long long readIndex(const std::string& text) {
    const char* start = text.c_str();
    char* end = nullptr;
    const long long v = std::strtoll(start, &end, 10);
    return end == start ? 0 : v;
}

} // namespace

bool ObjectTools::runStep(MapEditor&, const std::string& step) {
    const std::string_view s(step);
    auto arg = [&s](std::string_view keyword) -> std::optional<std::string> {
        if (!s.starts_with(keyword))
            return std::nullopt;
        return std::string(s.substr(keyword.size()));
    };
    auto numbers = [&arg](std::string_view keyword, std::size_t needed) -> std::optional<std::vector<double>> {
        const auto a = arg(keyword);
        if (!a)
            return std::nullopt;
        std::vector<double> n = editor::scanNumbers(*a, needed);
        if (n.size() < needed)
            return std::nullopt;
        return n;
    };

    if (const auto a = arg("object:")) {
        pickType(*a);
        return true;
    }
    if (const auto n = numbers("facing:", 1)) {
        facing = toFloat((*n)[0]);
        return true;
    }
    if (const auto n = numbers("place:", 2)) {
        std::string type;
        place(type, placementPoint(toFloat((*n)[0]), toFloat((*n)[1])));
        return true;
    }
    if (const auto a = arg("browse:")) {
        showFolder(*a);
        return true;
    }
    if (const auto a = arg("search:")) {
        setBuffer(searchText, *a);
        return true;
    }
    if (const auto a = arg("showall:")) {
        showAll = *a == "1";
        return true;
    }
    if (const auto a = arg("randomfolder:")) {
        randomFromFolder = *a == "1";
        return true;
    }
    if (const auto a = arg("scattertypes:")) {
        scatter.entries = parseScatterTypes(*a);
        return true;
    }
    if (const auto n = numbers("scatter:", 3)) {
        scatter.radius = toFloat((*n)[0]);
        scatter.density = toFloat((*n)[1]);
        scatter.spacing = toFloat((*n)[2]);
        toolMode = 1;
        editor.chooseTool(MapEditor::Tool::Object);
        return true;
    }
    if (const auto n = numbers("scatterstroke:", 5)) {
        const auto& v = *n;
        scatterStepStroke(toFloat(v[0]), toFloat(v[1]), toFloat(v[2]), toFloat(v[3]), v[4]);
        return true;
    }
    if (const auto a = arg("mode:")) {
        toolMode = *a == "scatter" ? 1 : 0;
        return true;
    }
    if (const auto a = arg("prefab-save:")) {
        savePrefab(*a);
        return true;
    }
    if (const auto a = arg("prefab-place:")) {
        const PrefabPlaceArguments p = parsePrefabPlace(*a);
        const auto found = std::find_if(prefabs.begin(), prefabs.end(),
                                        [&p](const qor::mapedit::Prefab& f) { return f.name == p.name; });
        if (found == prefabs.end() || !p.point) {
            editor.setStatus("No prefab " + p.name);
            return true;
        }
        armedPrefab = static_cast<int>(found - prefabs.begin());
        std::string type;
        place(type, placementPoint((*p.point)[0], (*p.point)[1]));
        return true;
    }
    if (const auto a = arg("prefab:")) {
        bool armed = false;
        for (std::size_t i = 0; i < prefabs.size(); ++i)
            if (prefabs[i].name == *a) {
                armedPrefab = static_cast<int>(i);
                armed = true;
            }
        if (armed)
            editor.chooseTool(MapEditor::Tool::Object);
        return true;
    }
    if (const auto a = arg("equip-item:")) {
        if (editor.selection.objects.size() != 1)
            return true;
        const std::vector<std::uint32_t> items = editor.document.carriedBy(*editor.selection.objects.begin());
        const long long index = readIndex(*a);
        if (index < 0 || static_cast<std::size_t>(index) >= items.size())
            return true;
        try {
            editor.apply(qor::mapedit::setEquipped(editor.document, items[static_cast<std::size_t>(index)], true,
                                                   prototypes.get()));
        } catch (const std::exception& e) {
            editor.setStatus(std::string("Equip failed: ") + e.what());
        }
        return true;
    }
    if (const auto a = arg("objlist-search:")) {
        setBuffer(objectListSearch, *a);
        objectListOpen = true;
        return true;
    }
    if (const auto a = arg("categories:")) {
        importCategories(*a);
        return true;
    }
    if (const auto a = arg("category-rule:")) {
        addCategoryRule(*a);
        return true;
    }
    return false;
}

void ObjectTools::importCategories(const std::string& path) {
    try {
        const std::vector<std::uint8_t> bytes = qor::readFile(path, 16ull << 20);
        if (bytes.size() > (16ull << 20))
            throw std::runtime_error("the file is too large");
        auto read =
            qor::mapedit::readCategories(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        // Taken only once kept: a copy that fails leaves the categories in
        // use and the saved file as they were.
        if (!saveDir.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(saveDir, ec);
            qor::writeFile(saveDir / "categories.xml", bytes.data(), bytes.size());
        }
        categories = std::move(read);
        editor.setStatus("Read " + qor::mapedit::countedNoun(categories.size(), "category", "categories"));
    } catch (const std::exception& e) {
        editor.setStatus(std::string("categories.xml: ") + e.what());
    }
}

void ObjectTools::addCategoryRule(const std::string& argument) {
    const std::optional<CategoryRuleArguments> a = parseCategoryRule(argument);
    if (!a)
        return;
    auto found = std::find_if(categories.begin(), categories.end(),
                              [&a](const qor::mapedit::Category& c) { return c.name == a->category; });
    if (found == categories.end()) {
        categories.push_back({a->category, {}});
        found = categories.end() - 1;
    }
    found->rules.push_back({true, a->kind, a->value});
    saveCategories();
}

} // namespace qorsdl
