#include "script/name_references.h"
#include "script/reference_checks.h"
#include "script/reference_completion.h"
#include "script/tests/reference_check_calls.h"

#include "qor/script/builtin_table.h"
#include "script/compile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace qor::script {
namespace {

using Entry = ValueSet::Entry;

// Entries with a name only.
std::vector<Entry> named(std::initializer_list<const char*> names) {
    std::vector<Entry> list;
    for (const char* n : names) {
        Entry e;
        e.name = n;
        list.push_back(std::move(e));
    }
    return list;
}

std::vector<Entry> named(const std::vector<std::string>& names) {
    std::vector<Entry> list;
    for (const std::string& n : names) {
        Entry e;
        e.name = n;
        list.push_back(std::move(e));
    }
    return list;
}

unsigned builtin(std::string_view name) {
    return builtinIndex(name).value();
}

NameLists listsWith(std::vector<ValueSet> sets) {
    NameLists lists;
    for (ValueSet& set : sets)
        publishList(lists, set);
    return lists;
}

ValueSet effects() {
    ValueSet set(0, MatchMode::caseless,
                 {{"EXPLOSION", "a big bang", -1, {}},
                  {"LESSER_EXPLOSION", "", -1, {}},
                  {"COUNTERSPELL_EXPLOSION", "", -1, {}},
                  {"BLUE_SPARKS", "sparks", -1, {}},
                  {"SMOKE_BLAST", "an explosion of smoke", -1, {}}});
    set.addNote("GREEN_BOLT", "the original sends it from leftover coordinates (OB-055); QoR Core sends nothing");
    return set;
}

TEST(NameReferences, KindsAndArguments) {
    EXPECT_EQ(refKindName(4), "spell");
    EXPECT_EQ(refKindName(17), "value");
    EXPECT_EQ(refListTitle(200), "Values");
    EXPECT_EQ(refListTitle(9), "Text keys (the string table, qor.csf)");
    EXPECT_TRUE(isMapElementKind(12));
    EXPECT_FALSE(isMapElementKind(11));
    for (std::size_t a : {1u, 2u, 3u})
        EXPECT_EQ(argumentRefKind(builtin("TrapSpells"), a), 4);
    EXPECT_EQ(argumentRefKind(builtin("TrapSpells"), 0), std::nullopt);
    EXPECT_EQ(argumentRefKind(builtin("TellStory"), 0), 1);
    EXPECT_EQ(argumentRefKind(builtin("TellStory"), 1), 9);
    EXPECT_EQ(argumentRefKind(5000, 0), std::nullopt);
}

TEST(NameReferences, MatchModes) {
    ValueSet caseless(2, MatchMode::caseless, named({"apple", "Apple", "Banana"}));
    EXPECT_EQ(caseless.entries[0].name, "Apple");
    EXPECT_EQ(caseless.find("APPLE")->name, "Apple");
    EXPECT_EQ(caseless.key("APPLE"), "apple");

    ValueSet qualified(12, MatchMode::qualified, {{"Door1", "", -1, {"Map1:Door1"}}});
    EXPECT_NE(qualified.find("Door1"), nullptr);
    EXPECT_NE(qualified.find("Map1:Door1"), nullptr);
    EXPECT_EQ(qualified.find("Other:Door1"), nullptr);

    ValueSet exact(3, MatchMode::exact, named({"Door1"}));
    EXPECT_EQ(exact.find("door1"), nullptr);
    EXPECT_EQ(exact.key("Door1"), "Door1");

    NameLists lists;
    ValueSet empty(13, MatchMode::qualified, {});
    EXPECT_EQ(empty.find("x"), nullptr);
    publishList(lists, empty);
    EXPECT_NE(listOf(lists, 13), nullptr);
    EXPECT_EQ(nonEmptyList(lists, 13), nullptr);
    EXPECT_EQ(listOf(lists, 40), nullptr);
    ValueSet bad(17, MatchMode::exact, {});
    EXPECT_THROW(publishList(lists, bad), std::invalid_argument);

    EXPECT_EQ(asciiLower("\xC3\x89T\xC3\xA9"), "\xC3\x89t\xC3\xA9");
    ValueSet noted = effects();
    EXPECT_EQ(noted.note("green_bolt"), noted.notes[0].second);
    EXPECT_EQ(noted.note("RED_BOLT"), std::nullopt);
}

TEST(ReferenceChecks, EditDistance) {
    EXPECT_EQ(editDistance("abcd", "abdc"), 1u);
    EXPECT_EQ(editDistance("ca", "abc"), 3u);
    EXPECT_EQ(editDistance("", "abc"), 3u);
    EXPECT_EQ(editDistance("Bonus", "bonus"), 0u);
}

TEST(ReferenceChecks, Messages) {
    NameLists lists = listsWith({effects(), ValueSet(9, MatchMode::exact, named({"Bonus", "Hello"})),
                                 ValueSet(2, MatchMode::exact, named({"Mushroom", "Mushrooms"})),
                                 ValueSet(3, MatchMode::exact, named({"SPELL_FIREBALL"})),
                                 ValueSet(4, MatchMode::exact, named({"NULL"}))});
    EXPECT_EQ(checkReference(lists, builtin("Print"), 0, "Bogus"),
              "Print(\"Bogus\"): the string table (qor.csf) has no text named Bogus: the game shows "
              "MISSING:'Bogus' instead; did you mean Bonus?");
    EXPECT_EQ(checkReference(lists, builtin("Print"), 0, ""), "Print(\"\"): an empty text key name matches nothing");
    EXPECT_EQ(checkReference(lists, builtin("TrapSpells"), 1, ""),
              "TrapSpells(\"\"): an empty spell name matches nothing");
    EXPECT_EQ(checkReference(lists, builtin("Effect"), 0, "GREEN_BOLT"),
              "Effect(\"GREEN_BOLT\"): Effect doesn't send GREEN_BOLT, so nothing shows (the original sends it "
              "from leftover coordinates (OB-055); QoR Core sends nothing)");
    EXPECT_EQ(checkReference(lists, builtin("Effect"), 0, "blue_sparks"), std::nullopt);
    std::optional<std::string> mushroom = checkReference(lists, builtin("CreateObject"), 0, "mushroom");
    ASSERT_TRUE(mushroom);
    EXPECT_EQ(*mushroom,
              "CreateObject(\"mushroom\"): no thing type is named mushroom (case counts), so nothing is "
              "made; did you mean Mushroom or Mushrooms?");
    EXPECT_EQ(checkReference(lists, builtin("Print"), 0, "Hello"), std::nullopt);
    EXPECT_EQ(checkReference(lists, builtin("Object"), 0, "Nothing"), std::nullopt); // no list
    EXPECT_EQ(checkReference(lists, builtin("Wall"), 0, "x"), std::nullopt);         // names nothing
    EXPECT_EQ(checkReference(lists, 9999, 0, "x"), std::nullopt);
    NameLists mapLists = listsWith({ValueSet(13, MatchMode::qualified, {})});
    EXPECT_EQ(checkReference(mapLists, builtin("Waypoint"), 0, "Nowhere"), std::nullopt);
}

TEST(ReferenceChecks, Suggestions) {
    ValueSet words(9, MatchMode::exact,
                   named({"ab", "Ac", "abc", "abcdefgh", "abcdefxy", "abcdxyzw", "abzzzzzz", "wxyz"}));
    // Short queries: distance 1 or the same letters in another case.
    EXPECT_EQ(suggestNames(words, "AB", 5), (std::vector<std::string>{"ab", "abc", "Ac"}));
    // From 3 letters on, names that begin with the query count too (score t).
    EXPECT_EQ(suggestNames(words, "abcd", 5),
              (std::vector<std::string>{"abc", "ab", "abcdefgh", "abcdefxy", "abcdxyzw"}));
    EXPECT_EQ(suggestNames(words, "abcd", 2), (std::vector<std::string>{"abc", "ab"}));
    // 8 letters: up to distance 3; scores 1, 2 and 3 give only 1 and 2.
    EXPECT_EQ(suggestNames(words, "abcdefgz", 5), (std::vector<std::string>{"abcdefgh", "abcdefxy"}));
    ValueSet single(9, MatchMode::exact, named({"abcdxy"}));
    EXPECT_EQ(suggestNames(single, "abcdef", 3), std::vector<std::string>{"abcdxy"});
    EXPECT_TRUE(suggestNames(ValueSet(), "x", 3).empty());
}

// The close names against the rule written out plainly, with the whole
// distance table every time, over lists of near names: the search that
// stops once a row passes the threshold gives the same names in the same
// order.
std::size_t plainDistance(const std::string& a, const std::string& b) {
    const auto low = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min(
                {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (low(a[i - 1]) == low(b[j - 1]) ? 0 : 1)});
            if (i >= 2 && j >= 2 && low(a[i - 1]) == low(b[j - 2]) && low(a[i - 2]) == low(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

std::vector<std::string> plainSuggestions(const std::vector<std::string>& names, const std::string& query,
                                          std::size_t limit) {
    const std::string q = asciiLower(query);
    const std::size_t length = q.size(), t = std::min<std::size_t>(length / 4 + 1, 3);
    std::vector<std::pair<std::size_t, std::string>> candidates;
    for (const std::string& name : names) {
        const std::string n = asciiLower(name);
        const std::size_t m = n.size(), gap = m > length ? m - length : length - m;
        const bool prefix = m < length ? m >= 3 && q.starts_with(n) : n.starts_with(q);
        if (n == q)
            candidates.push_back({0, name});
        else if (gap <= t && plainDistance(n, q) <= t)
            candidates.push_back({plainDistance(n, q), name});
        else if (length >= 3 && prefix)
            candidates.push_back({t, name});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (const auto& [score, name] : candidates) {
        if (out.size() >= limit || score > candidates.front().first + 1)
            break;
        if (std::find(out.begin(), out.end(), name) == out.end())
            out.push_back(name);
    }
    return out;
}

TEST(ReferenceChecks, CloseNamesMatchThePlainRule) {
    std::uint32_t seed = 12345;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    const auto word = [&](std::size_t most) {
        std::string w(next() % (most + 1), ' ');
        for (char& c : w)
            c = "abcdAB"[next() % 6];
        return w;
    };
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> names;
        for (int i = 0; i < 30; ++i)
            names.push_back(word(round % 3 == 0 ? 70 : 10));
        const ValueSet list(9, MatchMode::exact, named(names));
        std::vector<std::string> listed;
        for (const auto& e : list.entries)
            listed.push_back(e.name);
        const std::string query = word(round % 3 == 0 ? 70 : 10);
        EXPECT_EQ(suggestNames(list, query, 3), plainSuggestions(listed, query, 3)) << query;
        const std::string& other = names[static_cast<std::size_t>(round) % names.size()];
        EXPECT_EQ(editDistance(query, other), plainDistance(query, other)) << query << " / " << other;
    }
}

// One compile's checks give what checkReference gives, a name asked again
// the answer it had; once the work budget is spent a new unknown name gets
// its sentence without suggestions, while names already answered keep
// theirs.
TEST(ReferenceChecks, OneCompilesChecksKeepAnswersAndBoundTheSearch) {
    NameLists lists = listsWith({ValueSet(9, MatchMode::exact, named({"Bonus", "Hello", "Help", "Helm"}))});
    const unsigned print = builtin("Print");
    ReferenceChecks measure(lists, UINT64_MAX);
    measure.check(print, 0, "Bogus");
    const std::uint64_t bogus = measure.work();
    EXPECT_GT(bogus, 0u);
    for (const char* name : {"Bogus", "Hello", "", "Bogus"})
        EXPECT_EQ(measure.check(print, 0, name), checkReference(lists, print, 0, name)) << name;
    EXPECT_EQ(measure.work(), bogus) << "one search: the repeat and the known names cost none";
    measure.check(print, 0, "Helo");
    const std::uint64_t both = measure.work();

    ReferenceChecks checks(lists, both);
    for (const char* name : {"Bogus", "Helo"})
        EXPECT_EQ(checks.check(print, 0, name), checkReference(lists, print, 0, name)) << name;
    EXPECT_EQ(checks.work(), both);
    EXPECT_EQ(checks.check(print, 0, "Hepl"),
              "Print(\"Hepl\"): the string table (qor.csf) has no text named Hepl: the game shows MISSING:'Hepl' "
              "instead");
    EXPECT_EQ(checks.check(print, 0, "Bogus"), checkReference(lists, print, 0, "Bogus"));
    EXPECT_EQ(checks.check(builtin("Wall"), 0, "x"), std::nullopt);

    // A budget that runs out inside a search: that search gives no names.
    ReferenceChecks cut(lists, bogus - 1);
    EXPECT_EQ(cut.check(print, 0, "Bogus"),
              "Print(\"Bogus\"): the string table (qor.csf) has no text named Bogus: the game shows "
              "MISSING:'Bogus' instead");
}

// Names that share a long beginning: every comparison runs the whole length
// with no early stop. The work of a search is the band's cells, a few times
// the name's length an entry, not its length squared; and the suggestions
// are still the plain rule's.
TEST(ReferenceChecks, LongAlikeNamesCostTheirLengthNotItsSquare) {
    const std::string shared(251, 'g');
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i)
        names.push_back(shared + std::to_string(1000 + i));
    const ValueSet list(12, MatchMode::qualified, named(names));
    NameLists lists = listsWith({list});
    const unsigned object = builtin("Object");
    ReferenceChecks checks(lists, UINT64_MAX);
    std::string query = names[37];
    query.back() = 'x';
    std::optional<std::string> message = checks.check(object, 0, query);
    ASSERT_TRUE(message);
    EXPECT_EQ(*message, *checkReference(lists, object, 0, query));
    EXPECT_NE(message->find("; did you mean " + names[30] + ", " + names[31] + " or " + names[32] + "?"),
              std::string::npos)
        << *message;
    std::vector<std::string> listed;
    for (const auto& e : list.entries)
        listed.push_back(e.name);
    EXPECT_EQ(suggestNames(list, query, 3), plainSuggestions(listed, query, 3));
    // Seven cells a row (the threshold of 3 each side) of 255 rows, and the
    // entry's bytes: some 1,800 a name, where the whole table was 65,000.
    EXPECT_LT(checks.work(), names.size() * 2000) << checks.work();
    EXPECT_GT(checks.work(), names.size() * 1000) << checks.work();
}

TEST(ReferenceCompletion, LiteralsAndBareArguments) {
    std::optional<ArgReference> r = referenceAt("Print(\"He", 9, false);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->builtin, static_cast<std::int32_t>(builtin("Print")));
    EXPECT_EQ(r->argument, 0u);
    EXPECT_EQ(r->kind, 9);
    EXPECT_TRUE(r->inLiteral);
    EXPECT_EQ(r->start, 7u);
    EXPECT_EQ(r->end, 9u);
    EXPECT_FALSE(r->closed);
    EXPECT_EQ(r->typed, "He");
    EXPECT_EQ(completionText(*r, "Hello"), "Hello\"");

    std::string award = "AwardSpell(self, \"Fi\");";
    r = referenceAt(award, award.find("Fi") + 2, false);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->argument, 1u);
    EXPECT_EQ(r->kind, 3);
    EXPECT_TRUE(r->closed);
    EXPECT_EQ(r->end, award.find("Fi") + 2);
    EXPECT_EQ(completionText(*r, "Fireball"), "Fireball");

    std::string bare = "x = 1; Print(";
    r = referenceAt(bare, bare.size(), true);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->inLiteral);
    EXPECT_EQ(r->start, bare.size());
    EXPECT_EQ(r->end, bare.size());
    EXPECT_EQ(completionText(*r, "Hi"), "\"Hi\"");
    EXPECT_FALSE(referenceAt(bare, bare.size(), false));

    std::string escaped = "Print (\"a\\\"b";
    r = referenceAt(escaped, 100, false);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->closed);
    EXPECT_EQ(r->typed, "a\\\"b");
}

TEST(ReferenceCompletion, PlacesWithoutAResult) {
    struct Case {
        std::string source;
        std::string marker; // the cursor stands just after it
    };
    const Case cases[] = {
        {"Print(x + \"He", "He"},     // the literal follows other text
        {"MyFunction(\"He", "He"},    // not a builtin
        {"Print(Mine(\"He", "He"},    // the innermost call decides
        {"// Print(\"He\n", "He"},    // line comment
        {"/* Print(\"He */", "He"},   // block comment
        {"Print(\"a\"); x(\"b", "b"}, // after a finished statement, in a script call
        {"", ""},
    };
    for (const Case& c : cases) {
        std::uint64_t cursor = c.source.find(c.marker) + c.marker.size();
        EXPECT_FALSE(referenceAt(c.source, cursor, true)) << c.source;
    }
    EXPECT_TRUE(referenceAt("// x\nPrint(\"He", 100, false));
    EXPECT_TRUE(referenceAt("/* x */ Print(\"He", 100, false));
}

TEST(ReferenceCompletion, Matches) {
    ValueSet list = effects();
    std::vector<std::string> names;
    for (std::size_t i : completionMatches(list, "ex", 10))
        names.push_back(list.entries[i].name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"EXPLOSION", "COUNTERSPELL_EXPLOSION", "LESSER_EXPLOSION", "SMOKE_BLAST"}));
    names.clear();
    for (std::size_t i : completionMatches(list, "x", 10))
        names.push_back(list.entries[i].name);
    EXPECT_EQ(names, (std::vector<std::string>{"COUNTERSPELL_EXPLOSION", "EXPLOSION", "LESSER_EXPLOSION"}));
    EXPECT_EQ(completionMatches(list, "", 2), (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(completionMatches(list, "ex", 1).size(), 1u);
}

// A map's object may be called anything: what completion writes must stay
// one string literal holding exactly that name.
TEST(ReferenceCompletion, NamesAreWrittenAsLiteralsThatHoldThem) {
    const std::string names[] = {"Plain",
                                 "Say \"hi\"",
                                 "back\\slash",
                                 std::string("tab\there"),
                                 "bell\x07"
                                 "7",
                                 "del\x7f",
                                 "caf\xc3\xa9",
                                 "ends with \\"};
    const std::string bare = "void F() { Print(";
    const std::string open = bare + "\"";
    for (const std::string& name : names) {
        for (const bool literal : {false, true}) {
            const std::string before = literal ? open : bare;
            const std::optional<ArgReference> r = referenceAt(before, before.size(), true);
            ASSERT_TRUE(r) << name;
            const std::string source = before + completionText(*r, name) + "); }";
            const CompileResult result = compile(source, CompileOptions{});
            ASSERT_TRUE(result.program) << source;
            ASSERT_EQ(result.program->strings.size(), 1u) << source;
            EXPECT_EQ(result.program->strings[0], name) << source;
        }
    }
    EXPECT_EQ(literalText("a\"b\\c\n"), "a\\\"b\\\\c\\x0a");

    // A zero byte ends a compiled string: such a name is not offered at all.
    ValueSet list(12, MatchMode::exact, named({"Chest", "Chest2"}));
    std::vector<Entry> entries = named({"Chest", "Chest2"});
    entries[1].name = std::string("Che\0st", 6);
    ValueSet withZero(12, MatchMode::exact, std::move(entries));
    for (const char* typed : {"", "che", "st"}) {
        std::vector<std::string> offered;
        for (std::size_t i : completionMatches(withZero, typed, 10))
            offered.push_back(withZero.entries[i].name);
        EXPECT_EQ(offered, std::vector<std::string>{"Chest"}) << typed;
    }
    EXPECT_EQ(completionMatches(list, "", 10).size(), 2u);
}

} // namespace
} // namespace qor::script
