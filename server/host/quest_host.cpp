// The quest's part of the game host: the switches its world copies and the
// list of maps a quest moves through, built from the maps folder.

#include "server/host/game_host.h"

#include <algorithm>
#include <filesystem>

namespace qor::server {

namespace {

constexpr std::size_t kMaxQuestMaps = 128;

// The stock campaign's chapter maps ("wiz", "war" or "con" and a digit).
bool chapterMap(std::string_view name) {
    if (name.size() < 4 || !(name[3] >= '0' && name[3] <= '9'))
        return false;
    std::string head(name.substr(0, 3));
    for (char& c : head)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return head == "wiz" || head == "war" || head == "con";
}

} // namespace

void GameHost::setUpQuestWorld() {
    World& w = world();
    QuestState& q = w.questRun;
    q.characterSaving = options.characterSaving;
    q.forceClass = options.forceClass;
    q.forcedClass = options.forcedClass;
    q.briefings = options.questScreens;
    if (options.questFirstSpells)
        q.firstSpells = *options.questFirstSpells;
    q.savePlayer = [this](World& world, ServerObject& player) {
        Fight f = sim_.fight(world.frame);
        sendCharacterSave(f, player);
    };
    if (options.mapsFolder.empty())
        return;
    QuestMapList list;
    auto add = [&list](const std::string& name) {
        if (list.entries.size() < kMaxQuestMaps)
            list.entries.push_back({name + ".map", static_cast<std::int32_t>(list.entries.size()), 0, 0});
    };
    if (!options.questMaps.empty()) {
        for (const std::string& name : options.questMaps)
            add(name);
        setQuestMaps(std::move(list));
        return;
    }
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(options.mapsFolder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kindError;
        if (!it->is_directory(kindError))
            continue;
        std::string name = it->path().filename().string();
        if (name == "." || name == ".." || chapterMap(name))
            continue;
        name = name.substr(0, 8);
        if (options.claimsMapName && options.claimsMapName(name))
            continue;
        names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        if (mapModes(name) & world_flag::Quest)
            add(name);
    setQuestMaps(std::move(list));
}

void GameHost::setQuestMaps(QuestMapList list) {
    World& w = world();
    w.questRun.maps = std::move(list);
    if (w.flags & world_flag::Quest)
        w.questRun.maps->markPlayed(mapName);
}

} // namespace qor::server
