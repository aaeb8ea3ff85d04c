// Store files, the mod store with its writer thread, and the client-key
// realm file, on a temporary folder.
#include "modes/store/mod_store.h"
#include "modes/store/realm_file.h"
#include "modes/store/store_files.h"

#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace qor::modes::script;
using Bytes = std::vector<std::uint8_t>;

void writeBytes(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(StoreFiles, ReadingChecksEveryField) {
    qor::testdata::TempFolder folder("qor-store-files");
    const Bytes value{1, 2, 3, 4, 5};
    const Bytes image = buildStoreImage(value);
    ASSERT_EQ(image.size(), 16 + value.size());
    const fs::path path = folder / "k.qxv";
    writeBytes(path, image);
    StoreFileRead read = readStoreFile(path);
    EXPECT_EQ(read.status, StoreFileRead::Present);
    EXPECT_EQ(read.value, value);
    EXPECT_EQ(readStoreFile(folder / "none.qxv").status, StoreFileRead::Absent);

    const std::string notStore = "not a store file (or over 256 KB)";
    struct Case {
        const char* what;
        Bytes bytes;
        std::string reason;
    };
    Bytes otherMagic = image;
    otherMagic[0] = 'X';
    Bytes version2 = image;
    version2[4] = 2;
    Bytes version11 = image;
    version11[5] = 1;
    Bytes spare = image;
    spare[6] = 0xAB;
    spare[7] = 0xCD;
    Bytes shorter = image;
    shorter.pop_back();
    Bytes changed = image;
    changed[17] ^= 1;
    Bytes huge = buildStoreImage(Bytes(262145, 7));
    for (const Case& c : std::initializer_list<Case>{{"15 bytes", Bytes(image.begin(), image.begin() + 15), notStore},
                                                     {"other magic", otherMagic, notStore},
                                                     {"262161 bytes", huge, notStore},
                                                     {"version 2/0", version2, "a store file of another version"},
                                                     {"version 1/1", version11, "a store file of another version"},
                                                     {"one byte short", shorter, "its size is wrong (cut short?)"},
                                                     {"a changed byte", changed, "its CRC is wrong (damaged)"}}) {
        writeBytes(path, c.bytes);
        read = readStoreFile(path);
        EXPECT_EQ(read.status, StoreFileRead::Damaged) << c.what;
        EXPECT_EQ(read.reason, c.reason) << c.what;
    }
    writeBytes(path, spare);
    EXPECT_EQ(readStoreFile(path).status, StoreFileRead::Present);

    // A plain file where a folder of the key should be.
    writeBytes(folder / "plain", {1});
    const fs::path blocked = folder / "plain" / "k.qxv";
    StoreTemporary temporary;
    EXPECT_EQ(writeTemporary(blocked, image, temporary), "can't write " + blocked.string() + ": Not a directory");
    EXPECT_FALSE(temporary);
    EXPECT_FALSE(fs::exists(blocked));

    // Two damaged files of one key in one second are both kept.
    writeBytes(path, changed);
    const std::string first = setAsideDamaged(path);
    writeBytes(path, changed);
    const std::string second = setAsideDamaged(path);
    EXPECT_EQ(first.rfind("; set aside as k.qxv.bad-", 0), 0u) << first;
    EXPECT_NE(first, second);
    int aside = 0;
    for (const std::string& name : namesIn(folder.path()))
        aside += name.rfind("k.qxv.bad-", 0) == 0;
    EXPECT_EQ(aside, 2);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(setAsideDamaged(folder / "gone.qxv"), " (it couldn't be set aside)");
}

TEST(StoreFiles, TwoWritersOfOneKeyNeverTearIt) {
    // Two hosts on one mods folder write one key at once while it is read:
    // every read finds one whole value, never a torn one.
    qor::testdata::TempFolder temp("qor-store-writers");
    const fs::path path = temp.path() / "k.qxv";
    std::atomic<bool> done{false};
    std::atomic<int> damaged{0};
    std::atomic<int> failed{0};
    auto writer = [&](std::uint8_t fill) {
        for (int i = 0; i < 300; ++i) {
            const Bytes image = buildStoreImage(Bytes(20000 + i, fill));
            StoreTemporary temporary;
            std::string error = writeTemporary(path, image, temporary);
            if (error.empty())
                error = replaceFromTemporary(path, temporary);
            failed += error.empty() ? 0 : 1;
        }
    };
    // Two processes, as two hosts would be (made before the reader thread).
    std::vector<pid_t> children;
    for (const std::uint8_t fill : {1, 2}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            writer(fill);
            ::_exit(failed == 0 ? 0 : 1);
        }
        children.push_back(child);
    }
    std::thread reader([&] {
        while (!done)
            damaged += readStoreFile(path).status == StoreFileRead::Damaged ? 1 : 0;
    });
    for (const pid_t child : children) {
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    done = true;
    reader.join();
    EXPECT_EQ(damaged, 0);
    EXPECT_EQ(readStoreFile(path).status, StoreFileRead::Present);
    // Nothing but the key's file is left.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(temp.path()))
        ++files;
    EXPECT_EQ(files, 1);
}

TEST(ModStore, PendingWritesAnswerFirstAndTheWriterCatchesUp) {
    qor::testdata::TempFolder folder("qor-mod-store");
    auto store = ModStore::open(folder.path(), "keeper");
    EXPECT_EQ(store->folder(), folder / "keeper");
    EXPECT_EQ(ModStore::open(folder.path(), "keeper"), store);
    EXPECT_FALSE(store->writerStarted());
    EXPECT_EQ(store->read("a").status, ModStore::ReadResult::Absent);
    EXPECT_TRUE(store->list("", 10).empty());

    EXPECT_EQ(store->put("players/-42ob", {9, 8}), "");
    EXPECT_TRUE(store->writerStarted());
    ModStore::ReadResult r = store->read("players/-42ob");
    EXPECT_EQ(r.status, ModStore::ReadResult::Present);
    EXPECT_EQ(r.value, (Bytes{9, 8}));
    EXPECT_EQ(store->put("players/-42ob", {7}), "");
    EXPECT_EQ(store->read("players/-42ob").value, (Bytes{7}));
    store->flush();
    EXPECT_TRUE(fs::exists(folder / "keeper" / "players" / "-42ob.qxv"));
    EXPECT_EQ(store->read("players/-42ob").value, (Bytes{7}));
    EXPECT_TRUE(store->remove("players/-42ob"));
    EXPECT_FALSE(store->remove("players/-42ob"));
    EXPECT_EQ(store->read("players/-42ob").status, ModStore::ReadResult::Absent);
    store->flush();
    EXPECT_FALSE(fs::exists(folder / "keeper" / "players" / "-42ob.qxv"));
    EXPECT_EQ(store->put("big", Bytes(262145, 0)), "over 256 KB");

    // list: byte order, a plain prefix, a maximum.
    for (const char* key : {"plays", "player/x", "pla", "zed"})
        store->put(key, {1});
    EXPECT_EQ(store->list("play", 10), (std::vector<std::string>{"player/x", "plays"}));
    EXPECT_TRUE(store->list("", 0).empty());
    EXPECT_TRUE(store->list("q", 10).empty());
    EXPECT_EQ(store->list("", 2), (std::vector<std::string>{"pla", "player/x"}));

    // Locks.
    EXPECT_TRUE(store->lock("l", 1));
    EXPECT_TRUE(store->lock("l", 1));
    EXPECT_FALSE(store->lock("l", 2));
    store->unlock("l", 2);
    EXPECT_FALSE(store->lock("l", 2));
    store->unlockAll(1);
    EXPECT_TRUE(store->lock("l", 2));
    EXPECT_TRUE(store->takeProblems().empty());

    // A new store of the folder scans what is on disk.
    store->flush();
    std::weak_ptr<ModStore> weak = store;
    store.reset();
    EXPECT_TRUE(weak.expired());
    store = ModStore::open(folder.path(), "keeper");
    EXPECT_EQ(store->list("", 10), (std::vector<std::string>{"pla", "player/x", "plays", "zed"}));
    EXPECT_FALSE(store->writerStarted());
}

TEST(ModStore, DamagedFilesAndFailedWrites) {
    qor::testdata::TempFolder folder("qor-mod-store-bad");
    Bytes image = buildStoreImage({1, 2, 3});
    image[17] ^= 1;
    writeBytes(folder / "m" / "save" / "one.qxv", image);
    writeBytes(folder / "m" / "Bad.qxv", buildStoreImage({1}));
    writeBytes(folder / "m" / "ok.qxv.tmp", buildStoreImage({1}));
    auto store = ModStore::open(folder.path(), "m");
    EXPECT_EQ(store->list("", 10), (std::vector<std::string>{"save/one"}));
    const ModStore::ReadResult r = store->read("save/one");
    EXPECT_EQ(r.status, ModStore::ReadResult::Damaged);
    EXPECT_EQ(r.message.rfind("save/one: its CRC is wrong (damaged); set aside as one.qxv.bad-", 0), 0u) << r.message;
    const auto problems = store->takeProblems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], "store: " + r.message);
    EXPECT_TRUE(store->list("", 10).empty());
    EXPECT_EQ(store->read("save/one").status, ModStore::ReadResult::Absent);
    EXPECT_FALSE(fs::exists(folder / "m" / "save" / "one.qxv"));

    // A key whose folder can't be made: a problem, no file, and the key goes.
    writeBytes(folder / "m" / "blocked", {0});
    EXPECT_EQ(store->put("blocked/k", {5}), "");
    store->flush();
    const auto failed = store->takeProblems();
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].rfind("store: blocked/k: can't write ", 0), 0u) << failed[0];
    EXPECT_TRUE(store->list("blocked", 10).empty());
    EXPECT_EQ(store->read("blocked/k").status, ModStore::ReadResult::Absent);
    EXPECT_FALSE(store->remove("blocked/k"));
    store->flush();
    EXPECT_TRUE(store->takeProblems().empty());
}

TEST(ModStore, TheScanTakesStoreFilesOnlyAndNoLinkedFolders) {
    qor::testdata::TempFolder folder("qor-mod-store-scan");
    qor::testdata::TempFolder outside("qor-mod-store-outside");
    const Bytes image = buildStoreImage({1});
    writeBytes(outside / "far.qxv", image);
    writeBytes(outside / "inner" / "x.qxv", image);
    writeBytes(folder / "m" / "a" / "b" / "c" / "d" / "e" / "f" / "g" / "h.qxv", image);       // 8 parts
    writeBytes(folder / "m" / "a" / "b" / "c" / "d" / "e" / "f" / "g" / "h" / "i.qxv", image); // 9 parts
    writeBytes(folder / "m" / "note.txt", image);
    fs::create_directories(folder / "m" / "dir.qxv");
    fs::create_directory_symlink(outside / "inner", folder / "m" / "linked");
    fs::create_symlink(outside / "far.qxv", folder / "m" / "near.qxv");
    ModStore store(folder / "m");
    EXPECT_EQ(store.list("", 10), (std::vector<std::string>{"a/b/c/d/e/f/g/h", "near"}));
    EXPECT_EQ(store.read("near").value, (Bytes{1}));
}

TEST(ModStore, TenThousandKeys) {
    qor::testdata::TempFolder folder("qor-mod-store-full");
    auto store = std::make_shared<ModStore>(folder / "full");
    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ(store->put("k" + std::to_string(i), {1}), "");
    EXPECT_EQ(store->put("new", {1}), "full");
    EXPECT_EQ(store->put("k5", {2}), "");
    EXPECT_TRUE(store->remove("k7"));
    EXPECT_EQ(store->put("new", {1}), "");
    store->flush();
    EXPECT_EQ(store->list("", 20000).size(), 10000u);
}

TEST(RealmFile, MadeOnceAndReadBack) {
    qor::testdata::TempFolder folder("qor-realm");
    std::string error;
    const std::uint64_t realm = readOrMakeRealm(folder / "moddata", "keeper", error);
    EXPECT_NE(realm, 0u);
    EXPECT_EQ(error, "");
    const fs::path file = folder / "moddata" / "keeper.realm";
    EXPECT_EQ(fs::file_size(file), 17u);
    EXPECT_EQ(readOrMakeRealm(folder / "moddata", "keeper", error), realm);
    char text[18];
    std::snprintf(text, sizeof text, "%016llx\n", static_cast<unsigned long long>(realm));
    EXPECT_EQ(readText(file), text);

    // Two at once agree.
    auto a = std::async(std::launch::async, [&] {
        std::string e;
        return readOrMakeRealm(folder / "two", "m", e);
    });
    auto b = std::async(std::launch::async, [&] {
        std::string e;
        return readOrMakeRealm(folder / "two", "m", e);
    });
    EXPECT_EQ(a.get(), b.get());

    // Extra characters after 16 good digits still read.
    std::ofstream(folder / "moddata" / "extra.realm") << "00000000000000ffgarbage\n";
    EXPECT_EQ(readOrMakeRealm(folder / "moddata", "extra", error), 0xFFu);
    for (const char* bad : {"0000000000000000\n", "12ab\n", "00000000000000FF\n"}) {
        std::ofstream(folder / "moddata" / "bad.realm", std::ios::trunc) << bad;
        EXPECT_EQ(readOrMakeRealm(folder / "moddata", "bad", error), 0u) << bad;
        EXPECT_EQ(error, (folder / "moddata" / "bad.realm").string() +
                             ": the client key realm can't be made or read (a damaged file is set aside by hand)");
        EXPECT_EQ(readText(folder / "moddata" / "bad.realm"), bad);
    }
}

} // namespace
