// The mod a session carries: carried or not at the start, members' saves
// and deletions checked and handed on, the mod publish into the folder, the
// single files' locks and the streaming room.
#include "director_fixture.h"

#include "mapedit/mod_access/mod_folder.h"
#include "mapedit/session/session_packets.h"

namespace qor::server::testing {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

Bytes bytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

class ModTest : public DirectorTest {
protected:
    testdata::TempFolder temp{"qor-session-mod"};
    fs::path folder;

    void SetUp() override {}
    void carry(const Files& files, const std::string& name = "sample") {
        folder = temp / "mods" / name;
        fs::create_directories(folder);
        for (const auto& [path, text] : files)
            temp.write(fs::path("mods") / name / path, text);
        EditSessionDirector::Config c = workshopConfig();
        c.modFolder = folder;
        make(c);
    }
    void joinMod(std::uint8_t id, const std::string& name, std::uint8_t role, bool capable = true) {
        if (role == EditSessionDirector::Host)
            host.localPlayer = id;
        host.add(id, name);
        step();
        say(id, SessionKind::Join, mapedit::encodeSessionJoin({capable ? 1u : 0u}));
        step();
        if (role == EditSessionDirector::Editor)
            director->grant(host, id, false);
        step();
        take(id);
    }
    void save(std::uint8_t id, const std::string& path, const std::string& text, std::uint32_t base) {
        mapedit::SessionModFile f;
        f.path = path;
        f.version = base;
        f.data = bytesOf(text);
        say(id, SessionKind::ModFile, mapedit::encodeSessionModFile(f));
    }
    void remove(std::uint8_t id, const std::string& path, std::uint32_t base) {
        mapedit::SessionModFile f;
        f.path = path;
        f.version = base;
        f.deleted = true;
        say(id, SessionKind::ModFile, mapedit::encodeSessionModFile(f));
    }
    void lock(std::uint8_t id, const std::string& path, bool take, bool force = false) {
        say(id, SessionKind::ModLock,
            mapedit::encodeSessionModLock({path, static_cast<std::uint8_t>((take ? 1 : 0) | (force ? 2 : 0))}));
    }
    // The texts, the projects and the files a member was sent since the last look.
    struct Sent {
        std::vector<std::string> texts;
        std::vector<mapedit::SessionModProject> projects;
        std::vector<mapedit::SessionModFile> files;
    };
    Sent sent(std::uint8_t id) {
        Sent s;
        for (const auto& m : take(id)) {
            if (m.kind == k(SessionKind::Text))
                s.texts.push_back(mapedit::decodeSessionText(m.payload.data(), m.payload.size()));
            else if (m.kind == k(SessionKind::ModProject))
                s.projects.push_back(mapedit::decodeSessionModProject(m.payload.data(), m.payload.size()));
            else if (m.kind == k(SessionKind::ModFile))
                s.files.push_back(mapedit::decodeSessionModFile(m.payload.data(), m.payload.size()));
        }
        return s;
    }
    const EditSessionDirector::ModFile& file(const std::string& path) { return director->modFiles().at(path); }
    std::uint8_t holder(const std::string& path) { return file(path).holder; }
};

const Files kSample = {{"mode.json", R"({"api": 1, "id": "sample", "name": "The Sample"})"},
                       {"server/main.luau", "return {}\n"}};

TEST_F(ModTest, CarriedOnlyFromAFolderNamedLikeAnId) {
    struct Case {
        std::string folder;
        Files files;
        std::string line;
    };
    const std::string id32(32, 'a');
    const std::vector<Case> cases = {
        {"sample", kSample, "the mod sample carried (2 files)"},
        {"Sample", kSample, "the mod isn't carried: the folder's name isn't a mod's id"},
        {id32 + "b", kSample, "the mod isn't carried: the folder's name isn't a mod's id"},
        {id32, {{"a.luau", "x"}}, "the mod " + id32 + " carried (1 files)"},
        {"huge", {{"big.bin", std::string((4u << 20) + 1, 'x')}}, "the mod isn't carried: big.bin is over 4 MB"},
        {"empty", {}, "the mod empty carried (0 files)"},
    };
    for (const Case& c : cases) {
        logLines.clear();
        carry(c.files, c.folder);
        EXPECT_TRUE(logged(c.line)) << c.folder << ": " << (logLines.empty() ? "" : logLines.back());
        EXPECT_EQ(director->carriesMod(), c.line.starts_with("the mod " + c.folder)) << c.folder;
    }
}

TEST_F(ModTest, TheDisplayNameComesFromModeJson) {
    struct Case {
        std::string json;
        std::string name;
    };
    const std::vector<Case> cases = {
        {R"({"name": "The Sample"})", "The Sample"},
        {R"({"name": ")" + std::string(40, 'n') + "\"}", std::string(32, 'n')},
        // A two-byte letter across the 32nd byte is left out whole.
        {R"({"name": ")" + std::string(31, 'n') + "\xC3\xA9\"}", std::string(31, 'n')},
        {R"({"name": ""})", "sample"},
        {R"({"name": )", "sample"},
    };
    for (const Case& c : cases) {
        carry({{"mode.json", c.json}});
        EXPECT_EQ(director->modName(), c.name) << c.json;
        EXPECT_EQ(director->modId(), "sample");
    }
}

TEST_F(ModTest, AMemberJoiningGetsTheProjectAndEveryFile) {
    carry(kSample);
    host.add(2, "Ann");
    step();
    say(2, SessionKind::Join, mapedit::encodeSessionJoin({1}));
    step();
    const Sent s = sent(2);
    ASSERT_EQ(s.projects.size(), 1u);
    EXPECT_EQ(s.projects[0].id, "sample");
    EXPECT_EQ(s.projects[0].name, "The Sample");
    ASSERT_EQ(s.projects[0].files.size(), 2u);
    EXPECT_EQ(s.projects[0].files[1].path, "server/main.luau");
    EXPECT_EQ(s.projects[0].files[1].size, 10u);
    EXPECT_EQ(s.projects[0].files[1].version, s.projects[0].files[1].publishedVersion);
    ASSERT_EQ(s.files.size(), 2u);
    EXPECT_EQ(s.files[1].data, bytesOf("return {}\n"));

    // Without the mod bit nothing of the mod comes.
    host.add(3, "Bob");
    step();
    say(3, SessionKind::Join, mapedit::encodeSessionJoin({0}));
    step();
    const Sent none = sent(3);
    EXPECT_TRUE(none.projects.empty());
    EXPECT_TRUE(none.files.empty());
}

TEST_F(ModTest, SavesAreStoredAndHandedOnToEveryModMember) {
    carry(kSample);
    joinMod(1, "Host", EditSessionDirector::Host);
    joinMod(2, "Ann", EditSessionDirector::Editor);
    joinMod(3, "Vee", EditSessionDirector::Viewer);
    const std::uint32_t r = file("server/main.luau").revision;
    save(2, "server/main.luau", "return 1\n", r);
    step();
    EXPECT_EQ(file("server/main.luau").current, bytesOf("return 1\n"));
    EXPECT_GT(file("server/main.luau").revision, r);
    EXPECT_EQ(file("server/main.luau").writer, 2u);
    EXPECT_TRUE(logged("Ann saved the mod's server/main.luau"));
    for (std::uint8_t id : {1, 2, 3}) {
        const Sent s = sent(id);
        ASSERT_EQ(s.files.size(), 1u) << int(id);
        EXPECT_EQ(s.files[0].data, bytesOf("return 1\n"));
        ASSERT_EQ(s.projects.size(), 1u) << int(id);
    }

    // A viewer's save changes nothing and brings nothing back.
    save(3, "server/main.luau", "mine", file("server/main.luau").revision);
    step();
    const Sent v = sent(3);
    EXPECT_EQ(v.texts, (std::vector<std::string>{"server/main.luau: not saved: you can't edit (ask the host)"}));
    EXPECT_TRUE(v.files.empty());
    EXPECT_EQ(file("server/main.luau").current, bytesOf("return 1\n"));
}

TEST_F(ModTest, RefusalsSendTheHostsVersionBack) {
    carry(kSample);
    joinMod(1, "Host", EditSessionDirector::Host);
    joinMod(2, "Ann", EditSessionDirector::Editor);
    joinMod(4, "Cid", EditSessionDirector::Editor);
    const std::uint32_t r = file("server/main.luau").revision;
    // Both start from the same revision: the second is refused.
    save(2, "server/main.luau", "ann's", r);
    save(4, "server/main.luau", "cid's", r);
    step();
    EXPECT_EQ(file("server/main.luau").current, bytesOf("ann's"));
    const Sent c = sent(4);
    EXPECT_EQ(c.texts, (std::vector<std::string>{"server/main.luau: not saved: it changed since (Ann)"}));
    ASSERT_FALSE(c.files.empty());
    EXPECT_EQ(c.files.back().data, bytesOf("ann's"));

    // Held by another editor.
    sent(2);
    lock(2, "server/main.luau", true);
    step();
    save(4, "server/main.luau", "again", file("server/main.luau").revision);
    step();
    EXPECT_EQ(sent(4).texts, (std::vector<std::string>{"server/main.luau: not saved: Ann is editing it"}));

    // The host's reading is "the host" as writer.
    carry(kSample);
    joinMod(1, "Host", EditSessionDirector::Host);
    joinMod(2, "Ann", EditSessionDirector::Editor);
    save(2, "server/main.luau", "stale", file("server/main.luau").revision + 7);
    step();
    EXPECT_EQ(sent(2).texts, (std::vector<std::string>{"server/main.luau: not saved: it changed since (the host)"}));
}

TEST_F(ModTest, NewFilesMustNotClashOrLeaveTheFolder) {
    carry(kSample);
    joinMod(2, "Ann", EditSessionDirector::Editor);
    struct Case {
        std::string path;
        std::string text;
    };
    for (const Case& c : {Case{"Server/Main.luau", "Server/Main.luau: not saved: it clashes with server/main.luau"},
                          Case{"server", "server: not saved: it clashes with server/main.luau"},
                          Case{"MODE.JSON/x", "MODE.JSON/x: not saved: it clashes with mode.json"}}) {
        save(2, c.path, "x", 0);
        step();
        const Sent s = sent(2);
        EXPECT_EQ(s.texts, std::vector<std::string>{c.text});
        EXPECT_TRUE(s.files.empty());
        EXPECT_FALSE(director->modFiles().contains(c.path));
    }
    // A name every member's reader throws on is refused at once, not taken in.
    for (const std::string path : {"../outside.luau", "con.luau", "a//b"}) {
        Bytes payload = {static_cast<std::uint8_t>(path.size()), 0};
        payload.insert(payload.end(), path.begin(), path.end());
        const Bytes rest = mapedit::encodeSessionModFile({"x", 0, false, bytesOf("evil")});
        payload.insert(payload.end(), rest.begin() + 3, rest.end());
        say(2, SessionKind::ModFile, payload);
        step();
        const Sent s = sent(2);
        EXPECT_EQ(s.texts, std::vector<std::string>{path + ": not saved: a path outside the mod's folder"});
        EXPECT_TRUE(s.files.empty());
        EXPECT_EQ(director->modFiles().size(), 2u);
    }
    for (const std::string& line : logLines)
        EXPECT_FALSE(line.starts_with("a message dropped")) << line;
}

TEST_F(ModTest, TheCapsHoldExactly) {
    const std::size_t mib = 1u << 20;
    Files big;
    for (int i = 0; i < 5; ++i)
        big["f" + std::to_string(i)] = std::string(4 * mib, 'x');
    big["g"] = std::string(3 * mib, 'y');
    carry(big);
    ASSERT_TRUE(director->carriesMod());
    joinMod(2, "Ann", EditSessionDirector::Editor);
    save(2, "two.bin", std::string(2 * mib, 'z'), 0);
    step();
    EXPECT_EQ(sent(2).texts, (std::vector<std::string>{"two.bin: not saved: the mod would be over 24 MB"}));
    save(2, "one.bin", std::string(mib, 'z'), 0);
    step();
    EXPECT_TRUE(director->modFiles().contains("one.bin"));
    std::uint64_t total = 0;
    for (const auto& [p, f] : director->modFiles())
        total += f.current ? f.current->size() : 0;
    EXPECT_EQ(total, 25165824u);

    Files many;
    for (int i = 0; i < 320; ++i)
        many["f" + std::to_string(i)] = "x";
    carry(many, "many");
    joinMod(2, "Ann", EditSessionDirector::Editor);
    save(2, "one-more", "x", 0);
    step();
    EXPECT_EQ(sent(2).texts, (std::vector<std::string>{"one-more: not saved: the mod has 320 files already"}));
}

TEST_F(ModTest, DeletionsAndThePublish) {
    carry(kSample);
    joinMod(1, "Host", EditSessionDirector::Host);
    joinMod(2, "Ann", EditSessionDirector::Editor);
    say(1, SessionKind::PublishMod, {});
    step();
    EXPECT_TRUE(logged("Published the mod sample (0 files)"));

    // A file only the session has goes at once; a published one waits.
    save(2, "ui/new.luau", "new", 0);
    step();
    ASSERT_TRUE(director->modFiles().contains("ui/new.luau"));
    remove(2, "ui/new.luau", file("ui/new.luau").revision);
    remove(2, "server/main.luau", file("server/main.luau").revision);
    step();
    EXPECT_FALSE(director->modFiles().contains("ui/new.luau"));
    ASSERT_TRUE(director->modFiles().contains("server/main.luau"));
    EXPECT_FALSE(file("server/main.luau").current);
    EXPECT_TRUE(logged("Ann deleted the mod's server/main.luau"));
    EXPECT_TRUE(fs::exists(folder / "server" / "main.luau"));

    // Only the host publishes.
    say(2, SessionKind::PublishMod, {});
    step();
    EXPECT_TRUE(fs::exists(folder / "server" / "main.luau"));
    save(2, "mode.json", R"({"api": 1, "id": "sample"})", file("mode.json").revision);
    step();
    sent(2);
    say(1, SessionKind::PublishMod, {});
    step();
    EXPECT_TRUE(logged("Published the mod sample (2 files)"));
    EXPECT_FALSE(fs::exists(folder / "server" / "main.luau"));
    EXPECT_FALSE(director->modFiles().contains("server/main.luau"));
    EXPECT_EQ(*mapedit::readModFolder(folder).files.find("mode.json"),
              (std::pair<const std::string, Bytes>{"mode.json", bytesOf(R"({"api": 1, "id": "sample"})")}));
    EXPECT_EQ(sent(2).texts, std::vector<std::string>{"Published the mod sample (2 files)"});

    save(2, "mode.json", "{}", file("mode.json").revision);
    step();
    EXPECT_TRUE(director->publishMod(host));
    EXPECT_TRUE(logged("Published the mod sample (1 file)"));
}

TEST_F(ModTest, AFailedPublishKeepsTheFileChanged) {
    carry(kSample);
    joinMod(1, "Host", EditSessionDirector::Host);
    save(1, "ui/main.luau", "ui", 0);
    save(1, "zz.luau", "z", 0);
    step();
    fs::create_directories(folder / "ui" / "main.luau" / "in-the-way");
    sent(1);
    EXPECT_FALSE(director->publishMod(host));
    const Sent s = sent(1);
    ASSERT_EQ(s.texts.size(), 2u);
    EXPECT_TRUE(s.texts[0].starts_with("Mod publish: ui/main.luau: can't write ui/main.luau: ")) << s.texts[0];
    EXPECT_EQ(s.texts[1], "Published the mod sample (1 file)");
    EXPECT_FALSE(file("ui/main.luau").published);
    EXPECT_TRUE(file("zz.luau").published);
}

TEST_F(ModTest, LocksFollowTheirTable) {
    carry(kSample);
    joinMod(1, "Host", EditSessionDirector::Host);
    joinMod(2, "Ann", EditSessionDirector::Editor);
    joinMod(3, "Bob", EditSessionDirector::Editor);
    joinMod(4, "Vee", EditSessionDirector::Viewer);
    const std::string p = "server/main.luau";
    for (std::uint8_t id : {1, 2, 3, 4})
        sent(id);

    // Two takes in one frame: the first wins, the second sees it.
    lock(2, p, true);
    lock(3, p, true);
    step();
    EXPECT_EQ(holder(p), 2u);
    EXPECT_EQ(EditSessionDirectorTestAccess::lockedModFiles(*director), 1u);
    const Sent b = sent(3);
    ASSERT_FALSE(b.projects.empty());
    EXPECT_EQ(b.projects.back().files[1].holder, 2u);

    struct Row {
        const char* what;
        std::uint8_t who;
        bool take;
        bool force;
        std::uint8_t holderAfter;
        std::size_t locked;
    };
    const std::vector<Row> rows = {
        {"a viewer's take", 4, true, false, 2, 1},           {"another's release", 3, false, false, 2, 1},
        {"a forced take of an editor", 3, true, true, 2, 1}, {"the host forcing", 1, true, true, 1, 1},
        {"the old holder's release", 2, false, false, 1, 1}, {"the holder's release", 1, false, false, 0, 0},
        {"a release of a free file", 1, false, false, 0, 0}, {"a take of a missing file", 2, true, false, 0, 0},
    };
    for (const Row& r : rows) {
        lock(r.who, std::string(r.what) == "a take of a missing file" ? "missing.luau" : p, r.take, r.force);
        step();
        EXPECT_EQ(holder(p), r.holderAfter) << r.what;
        EXPECT_EQ(EditSessionDirectorTestAccess::lockedModFiles(*director), r.locked) << r.what;
    }

    // Refreshing moves only the time; the lock goes after the timeout.
    lock(2, p, true);
    stepAt(100000);
    const std::uint32_t at = file(p).lockedAt;
    stepAt(100000 + 30000);
    lock(2, p, true);
    stepAt(100000 + 30000);
    EXPECT_EQ(file(p).lockedAt, 130000u);
    EXPECT_NE(file(p).lockedAt, at);
    stepAt(130000 + 59999);
    EXPECT_EQ(holder(p), 2u);
    stepAt(130000 + 60000);
    EXPECT_EQ(holder(p), 0u);
    EXPECT_EQ(EditSessionDirectorTestAccess::lockedModFiles(*director), 0u);
}

TEST_F(ModTest, ALockNeedsAMemberTheModIsStreamedTo) {
    carry(kSample);
    joinMod(2, "Ann", EditSessionDirector::Editor, false);
    director->setModLock(host, 2, {"server/main.luau", true, false});
    EXPECT_EQ(holder("server/main.luau"), 0u);
    EXPECT_EQ(EditSessionDirectorTestAccess::lockedModFiles(*director), 0u);
}

TEST_F(ModTest, ALeavingHolderFreesEveryLockAtOnce) {
    carry(kSample);
    joinMod(1, "Host", EditSessionDirector::Host);
    joinMod(2, "Ann", EditSessionDirector::Editor);
    lock(2, "mode.json", true);
    lock(2, "server/main.luau", true);
    save(2, "server/main.luau", "mine", file("server/main.luau").revision);
    step();
    EXPECT_EQ(EditSessionDirectorTestAccess::lockedModFiles(*director), 2u);
    sent(1);
    host.remove(2);
    step();
    EXPECT_EQ(EditSessionDirectorTestAccess::lockedModFiles(*director), 0u);
    EXPECT_EQ(file("server/main.luau").writer, 0u);
    const Sent s = sent(1);
    ASSERT_EQ(s.projects.size(), 1u);
    for (const auto& f : s.projects[0].files) {
        EXPECT_EQ(f.holder, 0u);
        EXPECT_EQ(f.savedBy, 0u);
    }
}

TEST_F(ModTest, StreamingKeepsRoomForTheSessionsOwnMessages) {
    Files files;
    for (int i = 0; i < 8; ++i)
        files["f" + std::to_string(i)] = std::string(100, 'a' + i);
    carry(files);
    joinMod(2, "Ann", EditSessionDirector::Editor);
    auto count = [&](std::size_t backlog, std::size_t live) {
        host.backlogs[2] = backlog;
        EditSessionDirectorTestAccess::noteLiveMessages(*director, live);
        director->queueModFile("f3", 2);
        take(2);
        step();
        return takeKind(2, SessionKind::ModFile).size();
    };
    struct Case {
        std::size_t backlog;
        std::size_t live;
        std::size_t files;
    };
    for (const Case& c : {Case{20, 0, 0}, Case{19, 0, 1}, Case{18, 2, 0}, Case{17, 2, 1}, Case{0, 2, 1}, Case{23, 0, 0},
                          Case{24, 0, 0}}) {
        EXPECT_EQ(count(c.backlog, c.live), c.files) << c.backlog << " " << c.live;
        host.backlogs[2] = 0;
        EditSessionDirectorTestAccess::noteLiveMessages(*director, 0);
        step();
        take(2);
    }
    // The live view off keeps no room.
    director->applySettings(host, true, 0x01);
    EXPECT_EQ(count(18, 2), 1u);
}

} // namespace
} // namespace qor::server::testing
