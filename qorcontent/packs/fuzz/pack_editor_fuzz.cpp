// Random edits of a pack over the fixture game folder's stock files: table
// values and removals, UTF-16 texts, sounds, type keys, new types and reverts
// by any index, with the working copies queried between them. No crash, and
// after every step the change lists hold one edit per identity and every
// list that changed has its working copy marked stale.

#include "qorcontent/packs/pack_editor.h"

#include "qor/core/ascii_case.h"
#include "testdata/fixture_game.h"
#include "testdata/fuzz_input.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace videotools::content;

const PackEditor& stockEditor() {
    static const PackEditor editor = [] {
        qor::testdata::installTestKeyTable();
        const qor::testdata::TempFolder folder("qor-pack-fuzz");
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
    std::string text() {
        const std::size_t n = std::min<std::size_t>(byte() % 80, in.size);
        std::string out(reinterpret_cast<const char*>(in.data), n);
        in.data += n;
        in.size -= n;
        return out;
    }
    std::u16string units() {
        const std::size_t n = std::min<std::size_t>(byte() % 40, in.size / 2);
        std::u16string out;
        for (std::size_t i = 0; i < n; ++i)
            out.push_back(static_cast<char16_t>(in.take<std::uint16_t>()));
        return out;
    }
    // One of a few names the stock data has, or any text.
    std::string pick(const std::vector<std::string>& names) {
        const std::uint8_t choice = byte();
        if (choice < 192 && !names.empty())
            return names[choice % names.size()];
        return text();
    }
};

std::vector<std::string> typeNames(const PackEditor& e) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < e.stockThings->types.size(); i += 7)
        out.push_back(e.stockThings->types[i].name);
    for (const NewType& t : e.newTypes)
        out.push_back(t.name);
    out.push_back("Ogre");
    return out;
}

const std::vector<std::string> kRecords = {"Ogre", "ogre", "Bat", "", "Nobody", "Keeper"};
const std::vector<std::string> kTableKeys = {"HEALTH", "health", "SPEED", "BaseHealth", "DAMAGE", "DIE_SOUND"};
const std::vector<std::string> kSections = {"", "WEAPON_DEFINITIONS", "MATERIAL"};
const std::vector<std::string> kThingKeys = {"HEALTH", "MENUICON", "CLASS", "WEIGHT", "SPEED", "DRAW", " extent "};
const std::vector<std::string> kLabels = {"GUI:Ok", "gui:ok", "New:Label", "Msg:Gold"};

template <typename T, typename Same>
void oneEach(const std::vector<T>& list, Same same) {
    for (std::size_t i = 0; i < list.size(); ++i)
        for (std::size_t j = i + 1; j < list.size(); ++j)
            if (same(list[i], list[j]))
                std::abort();
}

void checkInvariants(const PackEditor& e) {
    oneEach(e.tableEdits, [](const TableEdit& a, const TableEdit& b) {
        return a.table == b.table && a.qualifier == b.qualifier && a.record == b.record && a.key == b.key &&
               a.mode == b.mode;
    });
    oneEach(e.thingEdits, [](const ThingEdit& a, const ThingEdit& b) {
        return a.type == b.type && qor::equalsIgnoringCase(a.key, b.key);
    });
    oneEach(e.stringEdits,
            [](const StringEdit& a, const StringEdit& b) { return qor::equalsIgnoringCase(a.label, b.label); });
    oneEach(e.soundFiles, [](const SoundFile& a, const SoundFile& b) {
        return a.kind == b.kind && qor::equalsIgnoringCase(a.name, b.name);
    });
    for (const TableEdit& edit : e.tableEdits)
        if (edit.table >= kPackTableCount || edit.mode > 2)
            std::abort();
}

// The change lists of an editor, without its stock data.
struct Lists {
    std::vector<TableEdit> tableEdits;
    std::array<std::string, kPackTableCount> tableExtraText;
    std::vector<ThingEdit> thingEdits;
    std::vector<NewType> newTypes;
    std::vector<StringEdit> stringEdits;

    explicit Lists(const PackEditor& e)
        : tableEdits(e.tableEdits),
          tableExtraText(e.tableExtraText),
          thingEdits(e.thingEdits),
          newTypes(e.newTypes),
          stringEdits(e.stringEdits) {}
};

void checkStale(const Lists& before, const PackEditor& after) {
    for (std::uint8_t k = 0; k < kPackTableCount; ++k) {
        std::vector<TableEdit> a, b;
        for (const TableEdit& edit : before.tableEdits)
            if (edit.table == k)
                a.push_back(edit);
        for (const TableEdit& edit : after.tableEdits)
            if (edit.table == k)
                b.push_back(edit);
        if ((a != b || before.tableExtraText[k] != after.tableExtraText[k]) && !after.tableStale[k])
            std::abort();
    }
    if ((before.thingEdits != after.thingEdits || before.newTypes != after.newTypes) && !after.thingsStale)
        std::abort();
    if (before.stringEdits != after.stringEdits && !after.stringsStale)
        std::abort();
}

void query(PackEditor& e, Input& in) {
    const std::uint8_t kind = in.byte();
    const qor::content::TableText* table = e.tableFor(kind);
    if ((table != nullptr) != (kind < kPackTableCount && e.stockTables[kind].has_value()))
        std::abort();
    const qor::things::ThingDb* things = e.workingContent();
    if (!things || things->types.size() < e.stockThings->types.size())
        std::abort();
    if (!e.workingStringTable())
        std::abort();
    (void)e.scope();
    (void)e.findTableEdit(kind, "", "Ogre", "health", 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PackEditor e = stockEditor();
    Input in{{data, size}};
    for (int step = 0; step < 64 && in.in.size > 0; ++step) {
        const Lists before(e);
        switch (in.byte() % 14) {
            case 0: {
                const std::uint8_t table = in.byte() % 6;
                const std::string section = in.pick(kSections);
                const std::string record = in.pick(kRecords);
                const std::string key = in.pick(kTableKeys);
                const std::uint8_t mode = in.byte() % 4;
                const bool ok = e.setTableValue(table, section, record, key, mode, in.text());
                if (!ok && e.tableEdits != before.tableEdits)
                    std::abort();
                break;
            }
            case 1: {
                const std::uint8_t table = in.byte() % 6;
                const std::string section = in.pick(kSections);
                const std::string record = in.pick(kRecords);
                e.removeTableKey(table, section, record, in.pick(kTableKeys), in.byte() % 4);
                break;
            }
            case 2: {
                const std::string label = in.pick(kLabels);
                std::vector<std::u16string> texts(in.byte() % 4);
                for (std::u16string& t : texts)
                    t = in.units();
                std::optional<std::string> speech;
                if (in.byte() & 1)
                    speech = in.text();
                if (!e.setTexts(label, texts, speech).empty() && e.stringEdits != before.stringEdits)
                    std::abort();
                break;
            }
            case 3:
                e.takeAwayLabel(in.pick(kLabels));
                break;
            case 4: {
                const std::uint8_t kind = in.byte() % 3;
                const std::string sound = in.pick({"Swing", "swing", "Intro"});
                e.setSoundFile(kind, sound, in.byte() & 1 ? std::filesystem::path(in.text()) : std::filesystem::path());
                break;
            }
            case 5: {
                const std::string type = in.pick(typeNames(e));
                const std::string key = in.pick(kThingKeys);
                if (!e.setThingValue(type, key, in.text()).empty() && e.thingEdits != before.thingEdits)
                    std::abort();
                break;
            }
            case 6: {
                const std::string type = in.pick(typeNames(e));
                if (!e.removeThingKey(type, in.pick(kThingKeys)).empty() && e.thingEdits != before.thingEdits)
                    std::abort();
                break;
            }
            case 7: {
                const std::string name = in.pick({"BigOgre", "bigogre", "Child", "NEW"});
                if (!e.addNewType(name, in.pick(typeNames(e))).empty() && e.newTypes != before.newTypes)
                    std::abort();
                break;
            }
            case 8:
                if (!e.removeNewType(in.pick(typeNames(e))).empty() && e.newTypes != before.newTypes)
                    std::abort();
                break;
            case 9:
                e.removeTableEdit(in.byte());
                break;
            case 10:
                e.removeThingEdit(in.byte() % 8);
                break;
            case 11:
                e.removeStringEdit(in.byte() % 8);
                e.removeSoundFile(in.byte() % 8);
                break;
            case 12:
                if (in.byte() & 1)
                    e.revert();
                else
                    e.reset();
                break;
            default:
                query(e, in);
                continue;
        }
        checkInvariants(e);
        checkStale(before, e);
        if (in.byte() & 1)
            query(e, in);
    }
    return 0;
}
