#include "qor/tables/mode_text_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using qor::ValueTree;
using namespace qor::server;

// The tables are read before main by other translation units' initialisers.
struct EarlyRead {
    std::string_view tideSecond = kTideTextLines[1].key;
    std::string_view delveLast = kDelveTextLines[70].key;
};
const EarlyRead early;

TEST(ModeTextKeys, UsableFromStaticInitialiser) {
    EXPECT_EQ(early.tideSecond, "listedRun");
    EXPECT_EQ(early.delveLast, "recordMore");
}

using Lines = std::vector<std::pair<std::string, std::string>>;

// The built-in data modules' texts. Every one must pass its line's check.
const Lines kTideDefaults = {
    {"listedLobby", "Zavede Zire"},
    {"listedRun", "Tide {minutes}m"},
    {"arenaTitle", "Zavede Zire"},
    {"lobbyTitle", "Zavede Zire Lobby"},
    {"mapAuthor", "Zavede Zire"},
    {"difficultyIs",
     "The difficulty is {difficulty} ({about}). In the lobby say ?difficulty adventurer, veteran, nightmare or "
     "oblivion."},
    {"difficultyLocked", "The difficulty is chosen in the lobby; this run stays {difficulty}."},
    {"setsDifficulty", "{player} sets the difficulty: {difficulty} ({about})."},
    {"coming", "The tide is coming ({difficulty})! The way closes behind you."},
    {"risesStage", "Stage {stage}: the tide follows you into {land}, harder still ({difficulty}): "},
    {"rises", "The Zavede Zire rises in {land} ({difficulty}): "},
    {"darkLand", "the dark"},
    {"goalDawn", "{where}survive till dawn ({dawn}), or slay the night's guardian when it comes ({guardian})."},
    {"goalGuardian", "{where}hold out till the night's guardian comes ({guardian}), then slay it to go on."},
    {"firstWeapon", "Your {weapon} fires by itself: walk. Soul gems from the slain level you up; say 1-3 to pick."},
    {"backInFight", "You're back in the fight: press Continue to close the Game Over window."},
    {"risesAgain", "{player} rises again in the new land."},
    {"tideTakes", "The tide takes {player}."},
    {"shrineRises", "A revive shrine rises! Touch it to bring back the fallen."},
    {"shrineBrings", "{player} is brought back by the shrine!"},
    {"minuteDawn", "{clock}: the tide grows. {left} till dawn."},
    {"minuteGuardian", "{clock}: the night's guardian still stands. Slay it!"},
    {"specialOne", "Something stirs: {creature} joins the tide!"},
    {"specialMany", "Something stirs: {creature}s join the tide!"},
    {"wave", "The tide swells: {creature}s come!"},
    {"elite", "An elite {creature} leads them: slay it for its chest!"},
    {"guardianComesDawn", "The night's guardian comes: a {guardian}! Slay it and dawn breaks at once."},
    {"guardianComes", "The night's guardian comes: a {guardian}! Slay it and the tide carries you on."},
    {"guardianFallsStage",
     "The {guardian} falls! The tide breaks for now: in {seconds} s it carries you on to stage {next}, a new land and "
     "harder. Take up what lies about!"},
    {"wardingDrop", "A warded {item} lies there: worn, it shields you."},
    {"repulsionDrop", "A repelling {item} lies there: worn, it throws the tide back."},
    {"chestOpened", "{player} opens the elite's chest: a free upgrade!"},
    {"offerTitle", "Level {level}! Say 1-{count}:"},
    {"offerItem", "  {number}) {pick}"},
    {"pickHeal", "Heal"},
    {"pickNew", "{name} (new)"},
    {"pickLevel", "{name} {level}"},
    {"pickedForYou", "(The first was picked for you.)"},
    {"youTake", "You take {what}."},
    {"healTaken", "a heal"},
    {"me", "Level {level} ({xp}/{need}), {kills} slain: {kit}"},
    {"kitItem", "{name} {level}"},
    {"listSeparator", ", "},
    {"endGuardianDawn", "The {guardian} falls! Dawn breaks at once: the tide falls back at {clock}."},
    {"endDawn", "Dawn breaks! The tide falls back: you survived {clock}."},
    {"endLostStage", "The tide has taken everyone, in stage {stage} at {clock} ({total} in all)."},
    {"endLost", "The tide has taken everyone, at {clock}."},
    {"results", "{elites} slain; {before}the night's guardian {fate}."},
    {"eliteOne", "{count} elite"},
    {"eliteMany", "{count} elites"},
    {"beforeOne", "stage {stage} reached, {count} guardian slain before; "},
    {"beforeMany", "stage {stage} reached, {count} guardians slain before; "},
    {"fateNeverCame", "never came"},
    {"fateSlain", "slain ({guardian})"},
    {"fateStanding", "still standing ({guardian})"},
    {"runnerLine", "{player}: level {level}, {kills} slain ({kit})"},
    {"boardPlace", "A run for the board: number {place} of the tide's best!"},
    {"boardEmpty", "The Tide's best: no runs on record yet. Be the first!"},
    {"boardTitle", "The Tide's best runs:"},
    {"boardLine", "{place}. {run}"},
    {"recordLine", "{outcome}{on}: {members}{more}; {kills} slain{biome}{date}"},
    {"recordGuardian", "Guardian slain at {clock}"},
    {"recordDawn", "Dawn ({clock})"},
    {"recordStage", "Stage {stage}, fell at {clock}"},
    {"recordFell", "Fell at {clock}"},
    {"recordOn", " on {difficulty}"},
    {"recordMember", "{name} ({class} {level})"},
    {"recordMore", " and {count} more"},
    {"recordBiome", ", {biome}"},
    {"recordDate", ", {date}"},
};

const Lines kDelveDefaults = {
    {"listedLobby", "DELVE lobby"},
    {"listedLevel", "DELVE {depth}"},
    {"lobbyTitle", "Vadov Lobby"},
    {"levelTitle", "Vadov {depth}"},
    {"shopkeeper", "Vadov:{name}"},
    {"clientGreeting", "Welcome: this mode plays on every client, best on this game's own."},
    {"begins", "The delve begins! The way closes behind you."},
    {"difficultyIs",
     "The difficulty is {difficulty} ({about}). In the lobby say ?difficulty adventurer, veteran, nightmare or "
     "oblivion."},
    {"difficultyLocked", "The difficulty is chosen in the lobby; this delve stays {difficulty}."},
    {"setsDifficulty", "{player} sets the difficulty: {difficulty} ({about})."},
    {"levelLine", "Depth {depth}, act {act}{difficulty} in {place}: {what}.{ways}{air}"},
    {"levelDifficulty", " ({difficulty})"},
    {"levelGates", " Two gates on: the left to {left}, the right to {right}."},
    {"levelAhead", " Ahead: {next}."},
    {"levelAir", " {air}"},
    {"placeUnknown", "the {biome}"},
    {"actPlan", "{first}{ways}, then its guardian"},
    {"actWays", ", then ways through {rooms}"},
    {"actCount", "{count} {rooms}"},
    {"listComma", ", "},
    {"listAnd", " and "},
    {"gateLeft", "LEFT GATE"},
    {"gateRight", "RIGHT GATE"},
    {"gateToAct", "{side}: {place}{climate}. {act}."},
    {"gateToRoom", "{side}: {room}{then}."},
    {"thenGuardian", ", then the guardian"},
    {"thenRooms", ", then {left} or {right}"},
    {"takesLeft", "{player} takes the LEFT gate: {where}."},
    {"takesRight", "{player} takes the RIGHT gate: {where}."},
    {"guardianFalls", "The guardian falls! Two gates open. Most of you through one decides the way on."},
    {"partyFallen", "The party has fallen at depth {depth}."},
    {"wiped", "Back to the lobby with nothing: step into the gate to delve again."},
    {"newDeepest", "A new deepest delve: depth {depth}, past the record of {best}!"},
    {"shrine", "{player} drinks from the shrine, whole again."},
    {"elite", "An elite {creature}: {traits}!"},
    {"someone", "Someone"},
    {"fireNothing", "The fire warms you, but you know no spell it could strengthen."},
    {"fireOffer", "The fire's warmth: say a number to strengthen that spell a level (once, free)."},
    {"fireItem", "{number}) {spell} {level}>{next}"},
    {"fireGap", "   "},
    {"fireRises", "{player} draws strength from the fire: {spell} rises to level {level}!"},
    {"spellUnknown", "spell {id}"},
    {"altarOffer", "The altar offers a blessing for the rest of the delve: say its number to take it."},
    {"altarItem", "{number}) {name}: {text}"},
    {"altarHeldOne", " (you have it {count} time)"},
    {"altarHeldMany", " (you have it {count} times)"},
    {"blessed", "{player} is blessed with {name}: {text}!"},
    {"fortune", "Fortune smiles: {gold} gold."},
    {"blessingsNone", "No blessings yet: find an altar."},
    {"blessingsYours", "Your blessings: {list}."},
    {"blessingHeld", "{name}"},
    {"blessingHeldMany", "{name} x{count}"},
    {"bonus", "Bonus: {objective}, for a reward."},
    {"bonusDone", "Bonus done: {objective}! A reward at each one's feet."},
    {"objPurge", "Slay every monster"},
    {"objHunt", "Slay the quarry, the {quarry}"},
    {"objSeals", "Break the seals (touch the orb pools)"},
    {"objSwift", "Reach a gate within {minutes}:{seconds}"},
    {"objSwiftShort", "Reach a gate in time"},
    {"purgeHalf", "Bonus: half the monsters slain, {left} to go."},
    {"sealBroken", "{player} breaks a seal ({done} of {of})."},
    {"tooSlow", "Too slow: the bonus is lost."},
    {"swiftDone", "Bonus done: through in time! {gold} gold each."},
    {"championIs", "The guardian is a champion: {name} the {word}! Slay them to open the way on."},
    {"championLate", "The champion never came: {creature} guards the way instead."},
    {"championTeam", "Champion"},
    {"recordsNone", "No delve on record here yet: be the first!"},
    {"recordsTitle", "The deepest delves:"},
    {"recordLine", "{place}. depth {depth} (act {act}), {date}: {party}"},
    {"recordMember", "{name} ({class})"},
    {"recordMore", " and {count} more"},
};

// A data module's root with its `text` table, so that values carry the paths
// the data reader gives them ("text", "text.listedRun").
ValueTree moduleWithText(const Lines& lines) {
    ValueTree root = ValueTree::table();
    ValueTree& text = root.set("text", ValueTree::table());
    for (const auto& [key, value] : lines)
        text.set(key, ValueTree(value));
    return root;
}

Lines replaced(Lines lines, const std::string& key, const std::string& text) {
    for (auto& line : lines)
        if (line.first == key)
            line.second = text;
    return lines;
}

Lines without(Lines lines, const std::string& key) {
    std::erase_if(lines, [&](const auto& line) { return line.first == key; });
    return lines;
}

std::string tideError(const ValueTree& root) {
    TideTexts data;
    try {
        checkTideTexts(root.field("text"), data);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "passed";
}

std::string delveError(const ValueTree& root) {
    DelveTexts data;
    try {
        checkDelveTexts(root.field("text"), data);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "passed";
}

TEST(ModeTextKeys, DefaultTextsPassAndKeptLinesAreCopiedAsWritten) {
    ASSERT_EQ(kTideDefaults.size(), kTideTextLineCount);
    ASSERT_EQ(kDelveDefaults.size(), kDelveTextLineCount);
    for (std::size_t i = 0; i < kTideTextLineCount; ++i)
        EXPECT_EQ(kTideDefaults[i].first, kTideTextLines[i].key);
    for (std::size_t i = 0; i < kDelveTextLineCount; ++i)
        EXPECT_EQ(kDelveDefaults[i].first, kDelveTextLines[i].key);

    TideTexts tide;
    checkTideTexts(moduleWithText(kTideDefaults).field("text"), tide);
    EXPECT_EQ(tide.listedLobby, "Zavede Zire");
    EXPECT_EQ(tide.listedRun, "Tide {minutes}m"); // not filled in

    DelveTexts delve;
    checkDelveTexts(moduleWithText(kDelveDefaults).field("text"), delve);
    EXPECT_EQ(delve.listedLobby, "DELVE lobby");
    EXPECT_EQ(delve.listedLevel, "DELVE {depth}");
    EXPECT_EQ(delve.levelTitle, "Vadov {depth}");
    EXPECT_EQ(delve.shopkeeper, "Vadov:{name}");
    EXPECT_EQ(delve.objSwiftShort, "Reach a gate in time");
    EXPECT_EQ(delve.championIs, "The guardian is a champion: {name} the {word}! Slay them to open the way on.");
    EXPECT_EQ(delve.championLate, "The champion never came: {creature} guards the way instead.");
    EXPECT_EQ(delve.championTeam, "Champion");
}

TEST(ModeTextKeys, TemplateMustNameExactlyItsFieldsOnce) {
    const struct {
        const char* key;
        const char* text;
        const char* expected;
    } cases[] = {
        {"setsDifficulty", "{player} sets it.",
         "text.setsDifficulty must name the fields player,difficulty,about, each once"},
        {"setsDifficulty", "{about}{difficulty}{player}", "passed"},
        {"listedRun", "Tide {minutes}:{minutes}", "text.listedRun must name the fields minutes, each once"},
        {"listedRun", "Tide {seconds}s", "text.listedRun must name the fields minutes, each once"},
        {"listedRun", "Tide {minutes}m {extra}", "text.listedRun must name the fields minutes, each once"},
        {"listedRun", "Tide", "text.listedRun must name the fields minutes, each once"},
        {"offerTitle", "Level {level}! Say 1-{count}:", "passed"},
        {"offerTitle", "Say 1-{count} for level {level}", "passed"},
        // Braces that hold nothing, blanks or other characters are plain text.
        {"listedLobby", "{} { } {a b} {a-b} { x} {", "passed"},
        {"listedLobby", "Zavede {Zire}", "text.listedLobby must name no fields, each once"},
        {"listedRun", "{ minutes } {}", "text.listedRun must name the fields minutes, each once"},
        {"listedRun", "{{minutes}}", "passed"},
        {"listedRun", "{minutes", "text.listedRun must name the fields minutes, each once"},
        {"listedRun", "}{minutes}{", "passed"},
        {"kitItem", "{name_}{level}", "text.kitItem must name the fields name,level, each once"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tideError(moduleWithText(replaced(kTideDefaults, c.key, c.text))), c.expected)
            << c.key << ": " << c.text;
}

TEST(ModeTextKeys, LineMustBeAString) {
    const struct {
        ValueTree value;
        const char* expected;
    } cases[] = {
        {ValueTree(3), "text.coming is a number, not a string"},
        {ValueTree(true), "text.coming is a boolean, not a string"},
        {ValueTree::table(), "text.coming is a table, not a string"},
        {ValueTree(), "text.coming is nil, not a string"},
    };
    for (const auto& c : cases) {
        ValueTree root = moduleWithText(kTideDefaults);
        ValueTree text = root.field("text");
        text.set("coming", c.value);
        root.set("text", std::move(text));
        EXPECT_EQ(tideError(root), c.expected);
    }
}

TEST(ModeTextKeys, MissingAndExtraLines) {
    // The first missing line in table order is reported.
    EXPECT_EQ(delveError(moduleWithText(without(without(kDelveDefaults, "levelLine"), "begins"))),
              "text has no begins");

    Lines extra = kDelveDefaults;
    extra.emplace_back("zeta", "z");
    extra.emplace_back("Zeta", "Z"); // byte order: upper case first
    EXPECT_EQ(delveError(moduleWithText(extra)), "text.Zeta: the Vadov has no such line");

    Lines tideExtra = kTideDefaults;
    tideExtra.emplace_back("foo", "x");
    EXPECT_EQ(tideError(moduleWithText(tideExtra)), "text.foo: the Tide has no such line");

    // One line missing and one unknown: the missing one is found first.
    Lines swapped = without(kDelveDefaults, "recordMore");
    swapped.emplace_back("recordmore", " and {count} more");
    EXPECT_EQ(delveError(moduleWithText(swapped)), "text has no recordMore");

    // Keys are matched byte for byte.
    Lines upper = without(kTideDefaults, "me");
    upper.emplace_back("Me", "Level {level} ({xp}/{need}), {kills} slain: {kit}");
    EXPECT_EQ(tideError(moduleWithText(upper)), "text has no me");
}

TEST(ModeTextKeys, TextMustBeATable) {
    ValueTree root = ValueTree::table();
    root.set("text", ValueTree("lines"));
    EXPECT_EQ(tideError(root), "text is a string, not a table");
}

TEST(ModeTextKeys, FailedCheckLeavesRecordAsItWas) {
    TideTexts tide{"old lobby", "old run"};
    const ValueTree bad = moduleWithText(replaced(kTideDefaults, "recordDate", ", {day}"));
    EXPECT_THROW(checkTideTexts(bad.field("text"), tide), std::runtime_error);
    EXPECT_EQ(tide.listedLobby, "old lobby");
    EXPECT_EQ(tide.listedRun, "old run");

    DelveTexts delve;
    delve.championTeam = "kept";
    Lines extra = kDelveDefaults;
    extra.emplace_back("zzz", "");
    EXPECT_THROW(checkDelveTexts(moduleWithText(extra).field("text"), delve), std::runtime_error);
    EXPECT_EQ(delve.championTeam, "kept");
    EXPECT_EQ(delve.listedLobby, "");
}

TEST(ModeTextKeys, KeysAreUniqueAndSlotsInRowOrder) {
    auto check = [](const auto& lines, std::size_t slots) {
        std::set<std::string_view> keys;
        std::size_t next = 0;
        for (const TextLine& line : lines) {
            EXPECT_TRUE(keys.insert(line.key).second) << line.key;
            if (line.slot) {
                EXPECT_EQ(*line.slot, next++) << line.key;
            }
        }
        EXPECT_EQ(next, slots);
    };
    check(kTideTextLines, 2);
    check(kDelveTextLines, 8);
}

} // namespace
