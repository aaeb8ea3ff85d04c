// The description read from "mode.json" with its defaults, and applied back
// changing only what changed, in canonical key order.
#include "mapedit/mod_model/mode_description.h"
#include "qor/json/json_reader.h"
#include "qor/json/json_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qor::mapedit;
namespace json = qor::json;

std::vector<std::string> keys(const json::Value& v) {
    std::vector<std::string> out;
    for (const json::Member& m : v.members)
        out.push_back(m.key);
    return out;
}

TEST(ModeDescription, DefaultsFillWhatTheDocumentLacks) {
    const ModeDescription d(json::parse(R"({"id": "arena"})"));
    EXPECT_EQ(d.id, "arena");
    EXPECT_EQ(d.name, "arena");
    EXPECT_EQ(d.playersMin, 1);
    EXPECT_EQ(d.playersMax, 16);
    EXPECT_TRUE(d.stockClients);
    EXPECT_FALSE(d.generatedLevels);
    EXPECT_EQ(d.server, "server/main.luau");
    EXPECT_EQ(d.uiApi, 1);
    EXPECT_TRUE(d.options.empty());
    EXPECT_EQ(ModeDescription(json::parse("[1, 2]")), ModeDescription());
    // Wrong forms read as the defaults.
    const ModeDescription w(
        json::parse(R"({"id": 5, "players": [1], "stockClients": "no", "levels": "Generated", "uiApi": "3"})"));
    EXPECT_EQ(w, ModeDescription());
}

TEST(ModeDescription, NumbersReadWithinTheirRange) {
    struct Case {
        const char* text;
        std::int32_t value;
    };
    for (const Case& c : {Case{"2", 2}, Case{"16.4", 16}, Case{"0.5", 1}, Case{"-0.5", -1}, Case{"2.5", 3},
                          Case{"1000000000", 1000000000}, Case{"-1000000000", -1000000000}, Case{"1000000001", 7},
                          Case{"2e9", 7}, Case{"-1e10", 7}, Case{"\"3\"", 7}, Case{"null", 7}, Case{"true", 7}}) {
        const json::Value v = json::parse(c.text);
        EXPECT_EQ(intOr(&v, 7), c.value) << c.text;
    }
    EXPECT_EQ(intOr(nullptr, 7), 7);
    const ModeDescription d(json::parse(R"({"players": [2, 16.4]})"));
    EXPECT_EQ(d.playersMin, 2);
    EXPECT_EQ(d.playersMax, 16);
    const ModeDescription half(json::parse(R"({"players": ["a", 12]})"));
    EXPECT_EQ(half.playersMin, 1);
    EXPECT_EQ(half.playersMax, 12);
}

TEST(ModeDescription, OptionsReadWithTheirOwnDefaults) {
    const ModeDescription d(json::parse(R"({"options": [
        {"key": "rounds", "kind": "number", "min": 3, "default": 2e9},
        {"key": "fast", "default": 2e9},
        {"key": "side", "label": "Side", "kind": "choice", "choices": ["Red", 5]},
        7
    ]})"));
    ASSERT_EQ(d.options.size(), 4u);
    EXPECT_EQ(d.options[0].kind, ModeDescription::OptionKind::Number);
    EXPECT_EQ(d.options[0].defaultValue, 3);
    EXPECT_EQ(d.options[0].max, 100);
    EXPECT_EQ(d.options[0].label, "rounds");
    EXPECT_EQ(d.options[1].kind, ModeDescription::OptionKind::Toggle);
    EXPECT_EQ(d.options[1].defaultValue, 0);
    EXPECT_EQ(d.options[2].choices, (std::vector<std::string>{"Red", ""}));
    EXPECT_EQ(d.options[3], ModeDescription::Option());
}

// A document, what the form changes, and the document written afterwards.
TEST(ModeDescription, ApplyingChangesOnlyWhatChanged) {
    struct Case {
        const char* name;
        const char* before;
        void (*change)(ModeDescription&);
        const char* after;
        bool readsBack = true;
    };
    const std::vector<Case> cases = {
        {"nothing, no api", R"({"id": "a", "players": [2, 16.4], "order": 3})", [](ModeDescription&) {},
         R"({"api": 1, "id": "a", "players": [2, 16.4], "order": 3})"},
        {"a prefix between players and server",
         R"({"api": 1, "id": "a", "name": "A", "players": [1, 8], "server": "s.luau"})",
         [](ModeDescription& d) { d.mapPrefix = "DSC"; },
         R"({"api": 1, "id": "a", "name": "A", "players": [1, 8], "mapPrefix": "DSC", "server": "s.luau"})"},
        {"a prefix cleared", R"({"api": 1, "id": "a", "mapPrefix": "DSC", "server": "s.luau"})",
         [](ModeDescription& d) { d.mapPrefix.clear(); }, R"({"api": 1, "id": "a", "server": "s.luau"})"},
        {"UI API back to 1", R"({"api": 1, "uiApi": 3, "gameplay": {"x": 1}})", [](ModeDescription& d) { d.uiApi = 1; },
         R"({"api": 1, "gameplay": {"x": 1}})"},
        {"UI API 3 added after ui", R"({"api": 1, "ui": "u.luau", "options": []})",
         [](ModeDescription& d) { d.uiApi = 3; }, R"({"api": 1, "ui": "u.luau", "uiApi": 3, "options": []})"},
        {"plays as its own: looksLike goes", R"({"api": 1, "ui": "u.luau", "looksLike": "ctf", "options": []})",
         [](ModeDescription& d) { d.looksLike.clear(); }, R"({"api": 1, "ui": "u.luau", "options": []})"},
        {"plays as Arena", R"({"api": 1, "server": "s.luau", "options": []})",
         [](ModeDescription& d) { d.looksLike = "arena"; },
         R"({"api": 1, "server": "s.luau", "looksLike": "arena", "options": []})"},
        {"players changed", R"({"api": 1, "players": [2, 16.4]})", [](ModeDescription& d) { d.playersMax = 12; },
         R"({"api": 1, "players": [2, 12]})"},
        {"an empty name is written", R"({"api": 1, "id": "a"})", [](ModeDescription& d) { d.name.clear(); },
         R"({"api": 1, "id": "a", "name": ""})"},
        {"an emptied id stays", R"({"api": 1, "id": "a"})", [](ModeDescription& d) { d.id.clear(); },
         R"({"api": 1, "id": ""})", false},
        {"levels and stock clients", R"({"api": 1, "stockClients": true, "server": "s"})",
         [](ModeDescription& d) {
             d.generatedLevels = true;
             d.stockClients = false;
         },
         R"({"api": 1, "stockClients": false, "levels": "generated", "server": "s"})"},
        {"not an object", "[1]", [](ModeDescription& d) { d.id = "x"; }, R"({"api": 1, "id": "x"})", false},
        {"a toggle's default 5 written as 1", R"({"api": 1})",
         [](ModeDescription& d) {
             ModeDescription::Option o;
             o.key = "fast";
             o.label = "fast";
             o.defaultValue = 5;
             d.options.push_back(o);
         },
         R"({"api": 1, "options": [{"key": "fast", "kind": "toggle", "default": 1}]})", false},
        {"option 2 of 3 rebuilt only",
         R"({"api": 1, "options": [{"key": "a", "x": 1}, {"key": "b", "y": 2}, {"key": "c", "z": 3}]})",
         [](ModeDescription& d) { d.options[1].label = "Bee"; },
         R"({"api": 1, "options": [{"key": "a", "x": 1}, {"key": "b", "label": "Bee", "kind": "toggle", "default": 0},
            {"key": "c", "z": 3}]})"},
        {"options removed", R"({"api": 1, "options": [{"key": "a"}]})", [](ModeDescription& d) { d.options.clear(); },
         R"({"api": 1})"},
        {"a number and a choice", R"({"api": 1})",
         [](ModeDescription& d) {
             ModeDescription::Option n;
             n.key = "rounds";
             n.label = "rounds";
             n.kind = ModeDescription::OptionKind::Number;
             n.min = 1;
             n.max = 9;
             n.defaultValue = 3;
             ModeDescription::Option c;
             c.key = "side";
             c.label = "Side";
             c.kind = ModeDescription::OptionKind::Choice;
             c.choices = {"Red", "Blue"};
             c.defaultValue = 1;
             ModeDescription::Option t;
             t.key = "motto";
             t.label = "motto";
             t.kind = ModeDescription::OptionKind::Text;
             d.options = {n, c, t};
         },
         R"({"api": 1, "options": [{"key": "rounds", "kind": "number", "min": 1, "max": 9, "default": 3},
            {"key": "side", "label": "Side", "kind": "choice", "choices": ["Red", "Blue"], "default": 1},
            {"key": "motto", "kind": "text"}]})"},
    };
    for (const Case& c : cases) {
        json::Value doc = json::parse(c.before);
        ModeDescription d(doc);
        c.change(d);
        d.applyTo(doc);
        EXPECT_EQ(json::write(doc), json::write(json::parse(c.after))) << c.name;
        if (c.readsBack) {
            EXPECT_EQ(ModeDescription(doc), d) << c.name;
        }
    }
}

TEST(ModeDescription, AddedKeysFallIntoCanonicalOrder) {
    json::Value doc = json::parse(R"({"custom": 1, "server": "s"})");
    setDescriptionKey(doc, "api", json::Value(std::int32_t{1}));
    setDescriptionKey(doc, "options", json::Value(std::vector<json::Value>{}));
    setDescriptionKey(doc, "id", json::Value("x"));
    EXPECT_EQ(keys(doc), (std::vector<std::string>{"api", "id", "custom", "server", "options"}));
    setDescriptionKey(doc, "custom", json::Value(std::int32_t{2}));
    EXPECT_EQ(keys(doc), (std::vector<std::string>{"api", "id", "custom", "server", "options"}));
    updateStringKey(doc, "server", "s", "s", std::nullopt);
    updateStringKey(doc, "server", "", "s", std::nullopt);
    EXPECT_EQ(doc.find("server")->text, "");
    updateStringKey(doc, "server", "", "", "");
    EXPECT_TRUE(doc.find("server"));
    updateStringKey(doc, "server", "x", "y", "x");
    EXPECT_FALSE(doc.find("server"));
}

} // namespace
