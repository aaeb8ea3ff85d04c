// A pack folder of random patch files, sound files of random names and links
// out of the pack, loaded over the fixture game folder's stock files, saved
// into a second folder, loaded from there, saved into a third, loaded again
// and saved once more. No crash; the second load has the first one's sounds,
// new types and edit identities (values differ only where the readers'
// trimming and comments cut them); what the tool saved reads back exactly and
// saves the same bytes again; nothing outside the pack folders changes.

#include "qorcontent/packs/pack_editor.h"
#include "qorcontent/packs/pack_stock.h"

#include "qor/content/csf_file.h"
#include "qor/core/ascii_case.h"
#include "qor/core/files.h"
#include "testdata/fixture_game.h"
#include "testdata/fuzz_input.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace videotools::content;

const PackEditor& stockEditor() {
    static const qor::testdata::TempFolder folder("qor-pack-save-fuzz-game");
    static const PackEditor editor = [] {
        qor::testdata::installTestKeyTable();
        qor::testdata::writeFixtureGame(folder.path());
        PackEditor e;
        e.openGame(folder.path());
        if (!e.gameMessages.empty() || !e.stockThings || !e.stockStrings)
            std::abort();
        return e;
    }();
    return editor;
}

struct Input {
    qor::testdata::FuzzInput in;

    std::uint8_t byte() { return in.take<std::uint8_t>(); }
    std::string bytes(std::size_t most) {
        const std::size_t n = std::min<std::size_t>(in.take<std::uint16_t>() % (most + 1), in.size);
        std::string out(reinterpret_cast<const char*>(in.data), n);
        in.data += n;
        in.size -= n;
        return out;
    }
};

// Every file under the folder with its bytes, links as their targets' names.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path path = it->path();
        const std::string key = fs::relative(path, folder, ec).generic_string();
        if (fs::is_symlink(it->symlink_status()))
            out[key] = "-> " + fs::read_symlink(path, ec).string();
        else if (it->is_regular_file()) {
            const std::vector<std::uint8_t> b = qor::readFile(path);
            out[key] = std::string(b.begin(), b.end());
        }
    }
    return out;
}

struct Identities {
    std::vector<std::string> tables, things, strings;
    std::vector<NewType> newTypes;
    std::vector<std::string> sounds;

    explicit Identities(const PackEditor& e) : newTypes(e.newTypes) {
        // A key that is no word of its own ("=", "a b"), or a value the
        // editor would not take as it stands (control bytes, a comment
        // start), reads back as something else: the game misreads such a
        // line in any pack.
        for (const TableEdit& t : e.tableEdits)
            if (isTableKeyWord(t.key) && (!t.value || storedTableValue(t.table, *t.value) == *t.value))
                tables.push_back(std::to_string(t.table) + '\0' + t.qualifier + '\0' + t.record + '\0' + t.key + '\0' +
                                 std::to_string(t.mode) + (t.value ? "=" : "-"));
        std::sort(tables.begin(), tables.end());
        // A type's edits are saved together in one block (a new type's in
        // its NEW block, first): the order holds within a type only.
        std::vector<ThingEdit> byType = e.thingEdits;
        std::stable_sort(byType.begin(), byType.end(), [](const ThingEdit& x, const ThingEdit& y) {
            return qor::lowerAscii(x.type) < qor::lowerAscii(y.type);
        });
        for (const ThingEdit& t : byType)
            things.push_back(t.type + '\0' + t.key + (t.value ? "=" : "-"));
        // Labels the game refuses (empty, with blanks) may be written in a
        // form the reader takes for another label: they stay the pack's
        // problem, reported by the game, not the save's.
        for (const StringEdit& s : e.stringEdits)
            if (qor::content::checkLabelName(s.label).empty())
                strings.push_back(s.label + (s.texts.empty() ? "-" : "="));
        // "x.wav" and "x.WAV" are one sound, saved as one file.
        for (const SoundFile& s : e.soundFiles)
            sounds.push_back(std::to_string(s.kind) + s.name);
        std::sort(sounds.begin(), sounds.end());
        sounds.erase(std::unique(sounds.begin(), sounds.end()), sounds.end());
    }
    // Every edit of `earlier` is here; a table line of a key that is no
    // word of its own may be read back as more keys than it was.
    bool keeps(const Identities& earlier) const {
        return std::includes(tables.begin(), tables.end(), earlier.tables.begin(), earlier.tables.end()) &&
               things == earlier.things && strings == earlier.strings && newTypes == earlier.newTypes &&
               sounds == earlier.sounds;
    }
};

std::vector<std::string> soundNames(const PackEditor& e) {
    std::vector<std::string> out;
    for (const SoundFile& s : e.soundFiles)
        out.push_back(std::to_string(s.kind) + s.name + "|" + s.file.filename().string());
    return out;
}

// The change lists as a whole.
bool sameLists(const PackEditor& a, const PackEditor& b) {
    std::vector<TableEdit> ta = a.tableEdits, tb = b.tableEdits;
    auto order = [](const TableEdit& x, const TableEdit& y) {
        return std::tie(x.table, x.qualifier, x.record, x.key, x.mode, x.value) <
               std::tie(y.table, y.qualifier, y.record, y.key, y.mode, y.value);
    };
    std::sort(ta.begin(), ta.end(), order);
    std::sort(tb.begin(), tb.end(), order);
    return ta == tb && a.tableExtraText == b.tableExtraText && a.thingEdits == b.thingEdits &&
           a.newTypes == b.newTypes && a.stringEdits == b.stringEdits && soundNames(a) == soundNames(b);
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

const char* const kPatchFiles[] = {"gamedata.patch", "Monster.patch", "soundset.patch",
                                   "modifier.patch", "STRINGS.patch", "thing.patch"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const PackEditor& stock = stockEditor();
    Input in{{data, size}};
    const qor::testdata::TempFolder root("qor-pack-save-fuzz");
    const fs::path a = root / "a", b = root / "b", c = root / "c", outside = root / "outside";
    fs::create_directories(a);
    root.write("outside/secret.wav", "the user's own");
    root.write("outside/notes.patch", "BaseHealth = 1;\n");

    for (const char* file : kPatchFiles)
        if (in.byte() & 1)
            root.write(fs::path("a") / file, in.bytes(600));
    const std::size_t sounds = in.byte() % 5;
    for (std::size_t i = 0; i < sounds; ++i) {
        const std::uint8_t how = in.byte();
        std::string name = in.bytes(12);
        std::erase_if(name, [](char ch) { return ch == '\0'; });
        const fs::path dir = a / ((how & 1) ? "Dialog" : "audio");
        const std::string file = name + ((how & 2) ? ".WAV" : ".wav");
        if (!qor::isPlainFileName(file))
            continue;
        fs::create_directories(dir);
        std::error_code ec;
        if (how & 4)
            fs::create_symlink(outside / "secret.wav", dir / file, ec);
        else
            root.write(dir.lexically_relative(root.path()) / file, in.bytes(64));
    }
    if (in.byte() % 4 == 0) {
        std::error_code ec;
        fs::remove(a / "thing.patch", ec);
        fs::create_symlink(outside / "notes.patch", a / "thing.patch", ec);
    }
    const std::string name = in.bytes(10);
    const std::map<std::string, std::string> outsideBefore = snapshot(outside);

    PackEditor first = stock;
    first.load(a, name);
    first.folder = b;
    first.save();
    PackEditor second = stock;
    second.load(b, name);
    if (!Identities(second).keeps(Identities(first)))
        fail("the saved pack read back with other edits");
    second.folder = c;
    second.save();
    PackEditor third = stock;
    third.load(c, name);
    if (!sameLists(second, third))
        fail("the lists of a pack the tool saved changed when read back");
    third.folder = root / "d";
    third.save();
    if (snapshot(c) != snapshot(root / "d"))
        fail("saving what was read back wrote other bytes");
    if (snapshot(outside) != outsideBefore)
        fail("a file outside the pack folders changed");
    return 0;
}
