#include "qor/tables/mode_text_keys.h"

#include <algorithm>
#include <span>
#include <stdexcept>
#include <vector>

namespace qor::server {

constexpr std::array<TextLine, kTideTextLineCount> kTideTextLines = {{
    /*  0 */ {"listedLobby", 0, ""},
    /*  1 */ {"listedRun", 1, "minutes"},
    /*  2 */ {"arenaTitle", std::nullopt, ""},
    /*  3 */ {"lobbyTitle", std::nullopt, ""},
    /*  4 */ {"mapAuthor", std::nullopt, ""},
    /*  5 */ {"difficultyIs", std::nullopt, "difficulty,about"},
    /*  6 */ {"difficultyLocked", std::nullopt, "difficulty"},
    /*  7 */ {"setsDifficulty", std::nullopt, "player,difficulty,about"},
    /*  8 */ {"coming", std::nullopt, "difficulty"},
    /*  9 */ {"risesStage", std::nullopt, "stage,land,difficulty"},
    /* 10 */ {"rises", std::nullopt, "land,difficulty"},
    /* 11 */ {"darkLand", std::nullopt, ""},
    /* 12 */ {"goalDawn", std::nullopt, "where,dawn,guardian"},
    /* 13 */ {"goalGuardian", std::nullopt, "where,guardian"},
    /* 14 */ {"firstWeapon", std::nullopt, "weapon"},
    /* 15 */ {"backInFight", std::nullopt, ""},
    /* 16 */ {"risesAgain", std::nullopt, "player"},
    /* 17 */ {"tideTakes", std::nullopt, "player"},
    /* 18 */ {"shrineRises", std::nullopt, ""},
    /* 19 */ {"shrineBrings", std::nullopt, "player"},
    /* 20 */ {"minuteDawn", std::nullopt, "clock,left"},
    /* 21 */ {"minuteGuardian", std::nullopt, "clock"},
    /* 22 */ {"specialOne", std::nullopt, "creature"},
    /* 23 */ {"specialMany", std::nullopt, "creature"},
    /* 24 */ {"wave", std::nullopt, "creature"},
    /* 25 */ {"elite", std::nullopt, "creature"},
    /* 26 */ {"guardianComesDawn", std::nullopt, "guardian"},
    /* 27 */ {"guardianComes", std::nullopt, "guardian"},
    /* 28 */ {"guardianFallsStage", std::nullopt, "guardian,seconds,next"},
    /* 29 */ {"wardingDrop", std::nullopt, "item"},
    /* 30 */ {"repulsionDrop", std::nullopt, "item"},
    /* 31 */ {"chestOpened", std::nullopt, "player"},
    /* 32 */ {"offerTitle", std::nullopt, "level,count"},
    /* 33 */ {"offerItem", std::nullopt, "number,pick"},
    /* 34 */ {"pickHeal", std::nullopt, ""},
    /* 35 */ {"pickNew", std::nullopt, "name"},
    /* 36 */ {"pickLevel", std::nullopt, "name,level"},
    /* 37 */ {"pickedForYou", std::nullopt, ""},
    /* 38 */ {"youTake", std::nullopt, "what"},
    /* 39 */ {"healTaken", std::nullopt, ""},
    /* 40 */ {"me", std::nullopt, "level,xp,need,kills,kit"},
    /* 41 */ {"kitItem", std::nullopt, "name,level"},
    /* 42 */ {"listSeparator", std::nullopt, ""},
    /* 43 */ {"endGuardianDawn", std::nullopt, "guardian,clock"},
    /* 44 */ {"endDawn", std::nullopt, "clock"},
    /* 45 */ {"endLostStage", std::nullopt, "stage,clock,total"},
    /* 46 */ {"endLost", std::nullopt, "clock"},
    /* 47 */ {"results", std::nullopt, "elites,before,fate"},
    /* 48 */ {"eliteOne", std::nullopt, "count"},
    /* 49 */ {"eliteMany", std::nullopt, "count"},
    /* 50 */ {"beforeOne", std::nullopt, "stage,count"},
    /* 51 */ {"beforeMany", std::nullopt, "stage,count"},
    /* 52 */ {"fateNeverCame", std::nullopt, ""},
    /* 53 */ {"fateSlain", std::nullopt, "guardian"},
    /* 54 */ {"fateStanding", std::nullopt, "guardian"},
    /* 55 */ {"runnerLine", std::nullopt, "player,level,kills,kit"},
    /* 56 */ {"boardPlace", std::nullopt, "place"},
    /* 57 */ {"boardEmpty", std::nullopt, ""},
    /* 58 */ {"boardTitle", std::nullopt, ""},
    /* 59 */ {"boardLine", std::nullopt, "place,run"},
    /* 60 */ {"recordLine", std::nullopt, "outcome,on,members,more,kills,biome,date"},
    /* 61 */ {"recordGuardian", std::nullopt, "clock"},
    /* 62 */ {"recordDawn", std::nullopt, "clock"},
    /* 63 */ {"recordStage", std::nullopt, "stage,clock"},
    /* 64 */ {"recordFell", std::nullopt, "clock"},
    /* 65 */ {"recordOn", std::nullopt, "difficulty"},
    /* 66 */ {"recordMember", std::nullopt, "name,class,level"},
    /* 67 */ {"recordMore", std::nullopt, "count"},
    /* 68 */ {"recordBiome", std::nullopt, "biome"},
    /* 69 */ {"recordDate", std::nullopt, "date"},
}};

constexpr std::array<TextLine, kDelveTextLineCount> kDelveTextLines = {{
    /*  0 */ {"listedLobby", 0, ""},
    /*  1 */ {"listedLevel", 1, "depth"},
    /*  2 */ {"lobbyTitle", std::nullopt, ""},
    /*  3 */ {"levelTitle", 2, "depth"},
    /*  4 */ {"shopkeeper", 3, "name"},
    /*  5 */ {"clientGreeting", std::nullopt, ""},
    /*  6 */ {"begins", std::nullopt, ""},
    /*  7 */ {"difficultyIs", std::nullopt, "difficulty,about"},
    /*  8 */ {"difficultyLocked", std::nullopt, "difficulty"},
    /*  9 */ {"setsDifficulty", std::nullopt, "player,difficulty,about"},
    /* 10 */ {"levelLine", std::nullopt, "depth,act,difficulty,place,what,ways,air"},
    /* 11 */ {"levelDifficulty", std::nullopt, "difficulty"},
    /* 12 */ {"levelGates", std::nullopt, "left,right"},
    /* 13 */ {"levelAhead", std::nullopt, "next"},
    /* 14 */ {"levelAir", std::nullopt, "air"},
    /* 15 */ {"placeUnknown", std::nullopt, "biome"},
    /* 16 */ {"actPlan", std::nullopt, "first,ways"},
    /* 17 */ {"actWays", std::nullopt, "rooms"},
    /* 18 */ {"actCount", std::nullopt, "count,rooms"},
    /* 19 */ {"listComma", std::nullopt, ""},
    /* 20 */ {"listAnd", std::nullopt, ""},
    /* 21 */ {"gateLeft", std::nullopt, ""},
    /* 22 */ {"gateRight", std::nullopt, ""},
    /* 23 */ {"gateToAct", std::nullopt, "side,place,climate,act"},
    /* 24 */ {"gateToRoom", std::nullopt, "side,room,then"},
    /* 25 */ {"thenGuardian", std::nullopt, ""},
    /* 26 */ {"thenRooms", std::nullopt, "left,right"},
    /* 27 */ {"takesLeft", std::nullopt, "player,where"},
    /* 28 */ {"takesRight", std::nullopt, "player,where"},
    /* 29 */ {"guardianFalls", std::nullopt, ""},
    /* 30 */ {"partyFallen", std::nullopt, "depth"},
    /* 31 */ {"wiped", std::nullopt, ""},
    /* 32 */ {"newDeepest", std::nullopt, "depth,best"},
    /* 33 */ {"shrine", std::nullopt, "player"},
    /* 34 */ {"elite", std::nullopt, "creature,traits"},
    /* 35 */ {"someone", std::nullopt, ""},
    /* 36 */ {"fireNothing", std::nullopt, ""},
    /* 37 */ {"fireOffer", std::nullopt, ""},
    /* 38 */ {"fireItem", std::nullopt, "number,spell,level,next"},
    /* 39 */ {"fireGap", std::nullopt, ""},
    /* 40 */ {"fireRises", std::nullopt, "player,spell,level"},
    /* 41 */ {"spellUnknown", std::nullopt, "id"},
    /* 42 */ {"altarOffer", std::nullopt, ""},
    /* 43 */ {"altarItem", std::nullopt, "number,name,text"},
    /* 44 */ {"altarHeldOne", std::nullopt, "count"},
    /* 45 */ {"altarHeldMany", std::nullopt, "count"},
    /* 46 */ {"blessed", std::nullopt, "player,name,text"},
    /* 47 */ {"fortune", std::nullopt, "gold"},
    /* 48 */ {"blessingsNone", std::nullopt, ""},
    /* 49 */ {"blessingsYours", std::nullopt, "list"},
    /* 50 */ {"blessingHeld", std::nullopt, "name"},
    /* 51 */ {"blessingHeldMany", std::nullopt, "name,count"},
    /* 52 */ {"bonus", std::nullopt, "objective"},
    /* 53 */ {"bonusDone", std::nullopt, "objective"},
    /* 54 */ {"objPurge", std::nullopt, ""},
    /* 55 */ {"objHunt", std::nullopt, "quarry"},
    /* 56 */ {"objSeals", std::nullopt, ""},
    /* 57 */ {"objSwift", std::nullopt, "minutes,seconds"},
    /* 58 */ {"objSwiftShort", 4, ""},
    /* 59 */ {"purgeHalf", std::nullopt, "left"},
    /* 60 */ {"sealBroken", std::nullopt, "player,done,of"},
    /* 61 */ {"tooSlow", std::nullopt, ""},
    /* 62 */ {"swiftDone", std::nullopt, "gold"},
    /* 63 */ {"championIs", 5, "name,word"},
    /* 64 */ {"championLate", 6, "creature"},
    /* 65 */ {"championTeam", 7, ""},
    /* 66 */ {"recordsNone", std::nullopt, ""},
    /* 67 */ {"recordsTitle", std::nullopt, ""},
    /* 68 */ {"recordLine", std::nullopt, "place,depth,act,date,party"},
    /* 69 */ {"recordMember", std::nullopt, "name,class"},
    /* 70 */ {"recordMore", std::nullopt, "count"},
}};

namespace {

constexpr std::size_t kTideSlots = 2;
constexpr std::size_t kDelveSlots = 8;

// Each table's slots are numbered in row order, every slot once.
constexpr auto slotsInRowOrder = [](const auto& lines, std::size_t slots) {
    std::size_t next = 0;
    for (const TextLine& line : lines)
        if (line.slot) {
            if (*line.slot != next)
                return false;
            ++next;
        }
    return next == slots;
};
static_assert(slotsInRowOrder(kTideTextLines, kTideSlots));
static_assert(slotsInRowOrder(kDelveTextLines, kDelveSlots));

bool isFieldChar(char c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The names of the "{name}" placeholders, sorted. A brace that does not open
// such a placeholder is plain text.
std::vector<std::string_view> templateFields(std::string_view text) {
    std::vector<std::string_view> names;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '{')
            continue;
        std::size_t end = i + 1;
        while (end < text.size() && isFieldChar(text[end]))
            ++end;
        if (end > i + 1 && end < text.size() && text[end] == '}') {
            names.push_back(text.substr(i + 1, end - i - 1));
            i = end;
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string_view> listedFields(std::string_view list) {
    std::vector<std::string_view> names;
    if (list.empty())
        return names;
    for (std::size_t start = 0;;) {
        const std::size_t comma = list.find(',', start);
        names.push_back(list.substr(start, comma - start));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    std::sort(names.begin(), names.end());
    return names;
}

void checkFieldList(const qor::ValueTree& line, std::string_view fields) {
    if (templateFields(line.asString()) == listedFields(fields))
        return;
    std::string message = line.path();
    message += " must name ";
    if (fields.empty()) {
        message += "no fields";
    } else {
        message += "the fields ";
        message += fields;
    }
    message += ", each once";
    throw std::runtime_error(message);
}

// Checks every line and returns the kept texts in slot order.
std::vector<std::string> checkTexts(const qor::ValueTree& text, std::span<const TextLine> lines, std::size_t slots,
                                    std::string_view modeName) {
    std::vector<std::string> kept(slots);
    for (const TextLine& row : lines) {
        const qor::ValueTree& line = text.field(row.key);
        checkFieldList(line, row.fields);
        if (row.slot)
            kept[*row.slot] = line.asString();
    }
    const auto& present = text.fields();
    if (present.size() > lines.size()) {
        for (const auto& entry : present) {
            const std::string_view key = entry.first;
            const bool known =
                std::any_of(lines.begin(), lines.end(), [key](const TextLine& row) { return row.key == key; });
            if (known)
                continue;
            std::string message = entry.second.path();
            message += ": ";
            message += modeName;
            message += " has no such line";
            throw std::runtime_error(message);
        }
    }
    return kept;
}

} // namespace

void checkTideTexts(const qor::ValueTree& text, TideTexts& data) {
    std::vector<std::string> kept = checkTexts(text, kTideTextLines, kTideSlots, "the Tide");
    data.listedLobby = std::move(kept[0]);
    data.listedRun = std::move(kept[1]);
}

void checkDelveTexts(const qor::ValueTree& text, DelveTexts& data) {
    std::vector<std::string> kept = checkTexts(text, kDelveTextLines, kDelveSlots, "the Vadov");
    data.listedLobby = std::move(kept[0]);
    data.listedLevel = std::move(kept[1]);
    data.levelTitle = std::move(kept[2]);
    data.shopkeeper = std::move(kept[3]);
    data.objSwiftShort = std::move(kept[4]);
    data.championIs = std::move(kept[5]);
    data.championLate = std::move(kept[6]);
    data.championTeam = std::move(kept[7]);
}

} // namespace qor::server
