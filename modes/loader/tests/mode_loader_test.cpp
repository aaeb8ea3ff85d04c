#include "modes/loader/mode_loader.h"
#include "modes/mods/gen_sources.h"
#include "modes/mods/generated_maps.h"
#include "modes/server/server_mode.h"
#include "modes/store/mod_records.h"
#include "server/host/game_host.h"

#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace qor::modes {
namespace {

using qor::testdata::TempFolder;

std::string manifest(const std::string& id, const std::string& extra = "") {
    return "{\"api\": 1, \"id\": \"" + id + "\"" + extra + "}";
}

void writeMod(const TempFolder& mods, const std::string& folder, const std::string& json, bool server = true) {
    mods.write(folder + "/mode.json", std::string_view(json));
    if (server)
        mods.write(folder + "/server/main.luau", std::string_view("-- server"));
}

std::vector<std::string> lines(const LoadReport& r) {
    return describeLoad(r);
}

TEST(LoadMods, AMissingFolderGivesAnEmptyReport) {
    Registry table;
    TempFolder tmp("qor-mods");
    const LoadReport r = loadMods(tmp / "nosuch", table);
    EXPECT_TRUE(r.loaded.empty() && r.problems.empty());
    EXPECT_TRUE(describeLoad(r).empty());
    tmp.write("file", std::string_view("x"));
    EXPECT_TRUE(loadMods(tmp / "file", table).problems.empty());
    EXPECT_EQ(defaultModsDir("/opt/q"), std::filesystem::path("/opt/q/mods"));
}

TEST(LoadMods, EachRefusalHasItsLineAndLosesNothingElse) {
    Registry table;
    ModeEntry builtin;
    builtin.id = "delve";
    builtin.order = 10;
    builtin.ownsMapName = [](std::string_view n) { return n.substr(0, 3) == "DL_"; };
    table.add(std::move(builtin));
    TempFolder mods("qor-mods");
    writeMod(mods, "a_ok", manifest("ok", ", \"order\": 5, \"mapPrefix\": \"OK\""));
    writeMod(mods, "b_json", "{\n\"api\": 1,\n\"id\": oops\n}");
    writeMod(mods, "c_noserver", manifest("noserver"), false);
    mods.write("d_nojson/readme.txt", std::string_view("x"));
    std::filesystem::create_directories(mods / "e_dirjson/mode.json");
    writeMod(mods, "f_big", std::string(1048577, ' '));
    writeMod(mods, "g_delve", manifest("delve"));
    writeMod(mods, "h_dl", manifest("dl", ", \"mapPrefix\": \"DL\""));
    writeMod(mods, "i_ok2", manifest("ok2", ", \"mapPrefix\": \"OK\""));
    writeMod(mods, "j_ok", manifest("ok"));
    writeMod(mods, "k_ui", manifest("ui", ", \"ui\": \"ui/main.luau\", \"uiApi\": 2"));
    mods.write("k_ui/assets/Bad.png", std::string_view("x"));
    writeMod(mods, "l_uione", manifest("uione", ", \"ui\": \"ui/main.luau\""));
    mods.write("l_uione/assets/Bad.png", std::string_view("x"));
    writeMod(mods, "m_server", manifest("srv", ", \"server\": \"s/x.luau\""));
    writeMod(mods, "n_exact", manifest("exact") + std::string(1048576 - manifest("exact").size(), ' '));
    mods.write("loose.json", std::string_view("{}"));
    // A plain content pack is no mode and no trouble; a pack that is a mode
    // too is read as one.
    mods.write("o_pack/content/pack.txt", std::string_view("Wolves\n"));
    writeMod(mods, "p_packmode", manifest("packmode"));
    mods.write("p_packmode/content/pack.txt", std::string_view("Both\n"));
    const LoadReport r = loadMods(mods.path(), table);
    EXPECT_EQ(lines(r), (std::vector<std::string>{
                            "mods: ok loaded",
                            "mods: uione loaded",
                            "mods: exact loaded",
                            "mods: packmode loaded",
                            "mods: b_json: mode.json: unexpected 'o' (line 3)",
                            "mods: c_noserver: no server/main.luau",
                            "mods: d_nojson: no mode.json",
                            "mods: e_dirjson: no mode.json",
                            "mods: f_big: no mode.json",
                            "mods: g_delve: the id \"delve\" is another mode's",
                            "mods: h_dl: \"mapPrefix\" DL is the mode delve's",
                            "mods: i_ok2: \"mapPrefix\" OK is the mode ok's",
                            "mods: j_ok: the id \"ok\" is another mode's",
                            "mods: k_ui: assets/Bad.png: a name is lowercase a-z, 0-9, _ and / (at most 64)",
                            "mods: m_server: no s/x.luau",
                        }));
    const ModeEntry* ok = table.find("ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->listFlag);
    EXPECT_TRUE(ok->makeServer);
    EXPECT_FALSE(ok->makeClient);
    EXPECT_TRUE(ok->ownsMapName && ok->ownsMapName("ok_3b"));
    EXPECT_TRUE(table.isModeMap("OK_1"));
    EXPECT_FALSE(table.find("exact")->ownsMapName);
    // The registry's order: the built-in first, then by order and id.
    std::vector<std::string> ids;
    for (const ModeEntry* e : table.list())
        ids.push_back(e->id);
    EXPECT_EQ(ids, (std::vector<std::string>{"ok", "delve", "exact", "packmode", "uione"}));
}

TEST(LoadMods, SixtyFiveFoldersLeaveTheLastOutFirst) {
    Registry table;
    TempFolder mods("qor-mods");
    for (int i = 0; i < 65; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "m%02d", i);
        writeMod(mods, name, manifest(name));
    }
    std::filesystem::remove(mods / "m03/mode.json");
    const LoadReport r = loadMods(mods.path(), table);
    EXPECT_EQ(r.loaded.size(), 63u);
    ASSERT_EQ(r.problems.size(), 2u);
    EXPECT_EQ(r.problems[0].folder.filename(), "m64");
    EXPECT_EQ(r.problems[0].message, "more than 64 mods: left out");
    EXPECT_EQ(r.problems[1].message, "no mode.json");
}

TEST(LoadMods, ASecondLoadRefusesEveryModAndAReloadGivesTheSameReport) {
    Registry table;
    TempFolder mods("qor-mods");
    writeMod(mods, "a", manifest("alpha", ", \"mapPrefix\": \"AL\""));
    writeMod(mods, "b", manifest("beta"));
    const LoadReport first = loadMods(mods.path(), table);
    const ModeEntry* old = table.find("alpha");
    EXPECT_EQ(lines(loadMods(mods.path(), table)),
              (std::vector<std::string>{"mods: a: \"mapPrefix\" AL is the mode alpha's",
                                        "mods: b: the id \"beta\" is another mode's"}));
    const LoadReport again = reloadMods(mods.path(), table, first);
    EXPECT_EQ(lines(again), lines(first));
    EXPECT_EQ(lines(first), (std::vector<std::string>{"mods: alpha loaded", "mods: beta loaded"}));
    EXPECT_NE(table.find("alpha"), old);
    EXPECT_EQ(old->id, "alpha"); // retired, still readable
}

TEST(LoadMods, HostileFoldersAreRefusedWithoutReadingOutside) {
    Registry table;
    TempFolder outside("qor-outside");
    outside.write("mode.json", std::string_view(manifest("stolen")));
    outside.write("main.luau", std::string_view("-- outside"));
    TempFolder mods("qor-mods");
    std::filesystem::create_directories(mods / "a_linked");
    std::filesystem::create_symlink(outside / "mode.json", mods / "a_linked/mode.json");
    writeMod(mods, "b_escape", manifest("escape", ", \"server\": \"../b_other/main.luau\""));
    writeMod(mods, "c_linkserver", manifest("linkserver"), false);
    std::filesystem::create_directories(mods / "c_linkserver/server");
    std::filesystem::create_symlink(outside / "main.luau", mods / "c_linkserver/server/main.luau");
    const LoadReport r = loadMods(mods.path(), table);
    EXPECT_EQ(lines(r), (std::vector<std::string>{
                            "mods: a_linked: no mode.json",
                            "mods: b_escape: mode.json: \"server\" must be a path inside the mode's folder, '/' "
                            "separated",
                            "mods: c_linkserver: no server/main.luau",
                        }));
    // A link to a whole mod folder is that mod.
    TempFolder real("qor-real-mod");
    writeMod(real, "m", manifest("vialink"));
    TempFolder more("qor-mods");
    std::filesystem::create_directory_symlink(real / "m", more / "linked");
    EXPECT_EQ(lines(loadMods(more.path(), table)), std::vector<std::string>{"mods: vialink loaded"});
}

TEST(LoadMods, TheModsMapPrefixClaimsAndRemovesOnlyItsGeneratedMaps) {
    using script::isGeneratedMapName;
    using script::prefixOwnsMapName;
    EXPECT_TRUE(prefixOwnsMapName("TD", "TD_1"));
    EXPECT_TRUE(prefixOwnsMapName("TD", "td_12b"));
    for (const char* no : {"TD_", "TD_x", "TDX_1", "T"})
        EXPECT_FALSE(prefixOwnsMapName("TD", no)) << no;
    for (const char* yes : {"DSC_1A", "dsc_12ab", "DSC_1A2b"})
        EXPECT_TRUE(isGeneratedMapName("DSC", yes)) << yes;
    for (const char* no : {"DSC_1Arena", "DSC_1", "DSC_11", "DSC_1_A", "DSC_A1", "DSC_1234A"})
        EXPECT_FALSE(isGeneratedMapName("DSC", no)) << no;

    Registry table;
    TempFolder mods("qor-mods");
    writeMod(mods, "disc", manifest("disc", ", \"mapPrefix\": \"DSC\""));
    loadMods(mods.path(), table);
    const ModeEntry* disc = table.find("disc");
    ASSERT_TRUE(disc && disc->removeGeneratedMaps);
    TempFolder maps("qor-maps");
    TempFolder elsewhere("qor-elsewhere");
    maps.write("DSC_1A/DSC_1A.map", std::string_view("m"));
    maps.write("dsc_2b/dsc_2b.map", std::string_view("m"));
    maps.write("DSC_1Arena/DSC_1Arena.map", std::string_view("keep"));
    maps.write("DSC_3C", std::string_view("a file, not a map folder"));
    elsewhere.write("DSC_4D/keep.map", std::string_view("keep"));
    std::filesystem::create_directory_symlink(elsewhere / "DSC_4D", maps / "DSC_4D");
    EXPECT_EQ(disc->listMaps(maps.path()),
              (std::vector<std::string>{"DSC_1A", "DSC_1Arena", "DSC_3C", "DSC_4D", "dsc_2b"}));
    EXPECT_EQ(disc->removeGeneratedMaps(maps.path()), 3u);
    EXPECT_FALSE(std::filesystem::exists(maps / "DSC_1A"));
    EXPECT_FALSE(std::filesystem::exists(maps / "dsc_2b"));
    EXPECT_TRUE(std::filesystem::exists(maps / "DSC_1Arena/DSC_1Arena.map"));
    EXPECT_TRUE(std::filesystem::exists(maps / "DSC_3C"));
    EXPECT_FALSE(std::filesystem::is_symlink(maps / "DSC_4D"));
    EXPECT_TRUE(std::filesystem::exists(elsewhere / "DSC_4D/keep.map")) << "a link goes as a link";
    EXPECT_EQ(disc->removeGeneratedMaps(maps / "nosuch"), 0u);
}

TEST(LoadMods, EachModHasARecordsFactoryNamedByItsId) {
    Registry table;
    TempFolder mods("qor-mods-records");
    writeMod(mods, "keeper_folder", manifest("keeper"));
    loadMods(mods.path(), table);
    const ModeEntry* keeper = table.find("keeper");
    ASSERT_TRUE(keeper && keeper->openRecords);
    TempFolder where("qor-records-folder");
    where.write("keeper_records.txt", std::string_view("+\ta\tstamp\tn=n1\n"));
    const auto records = std::dynamic_pointer_cast<script::ModRecords>(keeper->openRecords(where.path()));
    ASSERT_TRUE(records);
    EXPECT_EQ(records->file(), where / "keeper_records.txt");
    EXPECT_EQ(records->rows().count("a"), 1u);
}

TEST(RegisterBuiltinModes, RunsOnceFromManyThreads) {
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([] { registerBuiltinModes(); });
    for (auto& t : threads)
        t.join();
    const std::size_t after = registry().list().size();
    registerBuiltinModes();
    EXPECT_EQ(registry().list().size(), after);
    // The co-op campaign is among them, and only once.
    const auto modes = registry().list();
    EXPECT_EQ(std::count_if(modes.begin(), modes.end(), [](const ModeEntry* e) { return e->id == "coop"; }), 1);
}

// A mod's "gen" folder is not the loader's: every such mod loads, and its
// generator modules are read and judged when a host's configure loads the
// mod's scripts, only for a mod with a map prefix (the only mods that
// generate maps).
TEST(LoadMods, GeneratorModulesAreJudgedWhenAHostLoadsTheScripts) {
    Registry table;
    TempFolder mods("qor-mods");
    TempFolder maps("qor-maps");
    const auto mod = [&](const std::string& folder, const std::string& prefix) {
        mods.write(folder + "/mode.json",
                   std::string_view(manifest(folder, prefix.empty() ? "" : ", \"mapPrefix\": \"" + prefix + "\"")));
        mods.write(folder + "/server/main.luau", std::string_view("return {}"));
    };
    struct Case {
        std::string folder, prefix, file, text, configured;
    };
    std::vector<Case> cases = {
        {"a_ok", "AA", "rooms.luau", "return {build = function() end}", ""},
        {"b_bad", "BB", "Rooms.luau", "return {}",
         "b_bad: gen/Rooms.luau: a generator module's name is 1-32 of a-z, 0-9 and _"},
        {"c_builtin", "CC", "layout.luau", "return {}",
         "c_builtin: gen/layout.luau: \"layout\" is a built-in generator module's name"},
        {"d_big", "DD", "huge.luau", std::string(1048577, ' '), "d_big: gen/huge.luau is over 1 MB"},
        // A compile error is kept in the bytecode and met when a build
        // requires the module.
        {"e_broken", "EE", "broken.luau", "return {", ""},
        // Without a map prefix the folder is never read.
        {"h_plain", "", "Rooms.luau", "return {", ""},
    };
    for (const Case& c : cases) {
        mod(c.folder, c.prefix);
        mods.write(c.folder + "/gen/" + c.file, std::string_view(c.text));
    }
    mods.write("a_ok/gen/notes.txt", std::string_view("not a module"));
    mod("f_many", "FF");
    for (int i = 0; i <= static_cast<int>(script::kMaxGenModules); ++i)
        mods.write("f_many/gen/m" + std::to_string(i) + ".luau", std::string_view("return {}"));
    cases.push_back({"f_many", "FF", "", "", "f_many: gen: more than 64 generator modules"});
    mod("g_heavy", "GG");
    for (int i = 0; i < 5; ++i)
        mods.write("g_heavy/gen/m" + std::to_string(i) + ".luau", std::string_view(std::string(1048000, ' ')));
    cases.push_back({"g_heavy", "GG", "", "", "g_heavy: gen: the generator modules are over 4 MB in all"});

    const LoadReport r = loadMods(mods.path(), table);
    EXPECT_TRUE(r.problems.empty()) << lines(r).back();
    EXPECT_EQ(r.loaded.size(), cases.size());
    for (const Case& c : cases) {
        const ModeEntry* entry = table.find(c.folder);
        ASSERT_TRUE(entry && entry->makeServer) << c.folder;
        ServerContext context;
        context.mapsFolder = maps.path();
        const std::unique_ptr<ServerMode> mode = entry->makeServer(context);
        qor::server::GameHost::Options options;
        std::string error;
        try {
            mode->configure(options);
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.configured) << c.folder;
    }
}

} // namespace
} // namespace qor::modes
