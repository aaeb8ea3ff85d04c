// The declaration texts read into reference entries: the line grammar's
// cases, and the carried texts' lists against the registered natives.
#include "mapedit/mod_model/reference.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace qor::mapedit;

std::string describe(const ReferenceEntry& e) {
    return std::to_string(e.kind) + "|" + e.heading + "|" + e.name + "|" + e.detail + "|" + e.doc;
}

TEST(Reference, TheGrammarsCases) {
    struct Case {
        const char* text;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        // An alias line outside the block clears a pending doc.
        {"--- lost\nexport type T = number\ndeclare function f(a: number): string\n",
         {"1|Globals|f|(a: number): string|"}},
        // A heading clears the doc; a plain comment does not.
        {"declare qor: {\n--- lost\n--- # Group\nx: number,\n--- kept\n-- note\ny: string\n}\n",
         {"0|Group|x|number|", "0|Group|y|string|kept"}},
        // A bracketed key is no entry; one trailing comma goes, a second stays.
        {"declare qor: {\n[string]: any,\na: number,,\n9b: number\nc d: number\n: number\nnocolon\n}\n",
         {"0||a|number,|"}},
        // Hooks: with and without a doc, without parentheses.
        {"--- @hook start() | The game is made.\n--- @hook tick(frame)\n--- @hook bare |  x \n",
         {"2|Hooks|start|start()|The game is made.", "2|Hooks|tick|tick(frame)|", "2|Hooks|bare|bare|x"}},
        // A later doc line replaces an earlier one; a declare inside the block is a global.
        {"declare qor: {\n--- one\n--- two\n  f: (x: number) -> (),\r\ndeclare function g\n}\nz: number\n",
         {"0||f|(x: number) -> ()|two", "1|Globals|g||"}},
        // Empty and short lines read nothing and never fail.
        {"", {}},
        {"---\n--- \n-\n}\n", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const ReferenceEntry& e : readDeclarations(c.text))
            got.push_back(describe(e));
        EXPECT_EQ(got, c.entries) << c.text;
    }
}

struct Counts {
    int members = 0, globals = 0, hooks = 0;
    std::set<std::string> groups;
    bool everyDoc = true;
    bool hooksLast = true; // the hooks follow every declaration
};

Counts count(int side) {
    Counts c;
    for (const ReferenceEntry& e : referenceEntries(side)) {
        if (e.kind != ReferenceEntry::Hook && c.hooks > 0)
            c.hooksLast = false;
        if (e.doc.empty())
            c.everyDoc = false;
        if (e.kind == ReferenceEntry::Member) {
            ++c.members;
            c.groups.insert(e.heading);
        } else if (e.kind == ReferenceEntry::Global) {
            ++c.globals;
            EXPECT_EQ(e.name, "require");
            EXPECT_EQ(e.heading, "Globals");
        } else {
            ++c.hooks;
            EXPECT_EQ(e.heading, "Hooks");
        }
    }
    return c;
}

TEST(Reference, TheCarriedTextsList) {
    const Counts server = count(0);
    EXPECT_EQ(server.members, 168);
    EXPECT_EQ(server.groups.size(), 22u);
    EXPECT_EQ(server.globals, 1);
    EXPECT_EQ(server.hooks, 28);
    EXPECT_TRUE(server.everyDoc);
    EXPECT_TRUE(server.hooksLast);
    const Counts ui = count(1);
    EXPECT_EQ(ui.members, 25);
    EXPECT_EQ(ui.groups.size(), 6u);
    EXPECT_EQ(ui.globals, 0);
    EXPECT_EQ(ui.hooks, 11);
    EXPECT_TRUE(ui.everyDoc);
    EXPECT_TRUE(ui.hooksLast);
    // The lists are built once: the same storage on every call.
    EXPECT_EQ(referenceEntries(0).data(), referenceEntries(0).data());
    EXPECT_EQ(referenceEntries(7).data(), referenceEntries(0).data());
    EXPECT_FALSE(declarationText(0).empty());
    EXPECT_NE(declarationText(0), declarationText(1));
}

} // namespace
