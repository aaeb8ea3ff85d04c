// Random small game files, each table built by the game's own builders or
// readers from fields taken from the input, then the record tree built over
// them: every record's rows and links, and those of random references, hold
// only valid UTF-8 texts; a link's target is a record of the index; every
// sub-heading's member is a record of its heading, before and after the
// pack's new types are added.

#include "qorcontent/gamefiles/display_text.h"
#include "qorcontent/gamefiles/record_fields.h"
#include "qorcontent/gamefiles/record_index.h"
#include "qorcontent/gamefiles/record_links.h"

#include "testdata/fuzz_input.h"
#include "testdata/sound_bag_writer.h"
#include "testdata/string_table_writer.h"
#include "testdata/temp_folder.h"
#include "testdata/thing_db_builder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace videotools::content;
namespace things = qor::things;
using qor::testdata::FuzzInput;

// Bytes of the input as text: mostly names and words the tables know, so
// that lookups meet, sometimes raw bytes.
std::string text(FuzzInput& in, std::size_t most = 24) {
    static const char* const kWords[] = {"Ogre",
                                         "ogre",
                                         "CLASS = MONSTER",
                                         "PRETTYNAME = a:b",
                                         "AUDIOLOOP = Hit",
                                         "Hit",
                                         "a:b",
                                         "x.wnd:y",
                                         "DESCRIPTION = A:B",
                                         "NULL",
                                         "=",
                                         "hit.wav",
                                         "BarrelBreak",
                                         "HEALTH",
                                         "FLAG"};
    const auto pick = in.take<std::uint8_t>();
    if (pick < 0xA0)
        return kWords[pick % (sizeof kWords / sizeof kWords[0])];
    const std::size_t n = std::min<std::size_t>(pick % (most + 1), in.size);
    std::string out(reinterpret_cast<const char*>(in.data), n);
    in.data += n;
    in.size -= n;
    return out;
}

std::size_t count(FuzzInput& in, std::size_t most) {
    return in.take<std::uint8_t>() % (most + 1);
}

things::ImageRef image(FuzzInput& in) {
    return things::ImageRef{in.take<std::int8_t>(), 0, text(in, 8)};
}

// A table's text: lines of the input's words and bytes.
std::string tableText(FuzzInput& in) {
    std::string out;
    for (std::size_t i = count(in, 12); i > 0; --i)
        out += text(in) + (in.take<std::uint8_t>() & 1 ? " " : "\n");
    return out;
}

things::ThingDb thingDb(FuzzInput& in) {
    qor::testdata::ThingDbBuilder db;
    for (std::size_t i = count(in, 5); i > 0; --i) {
        std::vector<std::string> lines;
        for (std::size_t j = count(in, 4); j > 0; --j)
            lines.push_back(text(in));
        things::ThingType& type = db.addType(text(in), std::move(lines));
        if (in.take<std::uint8_t>() & 1)
            type.menuIcon = image(in);
        if (in.take<std::uint8_t>() & 1)
            type.draw = things::DrawRecord{text(in, 8), std::vector<std::uint8_t>(count(in, 9))};
    }
    for (std::size_t i = count(in, 2); i > 0; --i) {
        things::SpellRecord& spell = db.addSpell(in.take<std::uint8_t>() % 140, in.take<std::uint8_t>());
        spell.title = text(in);
        spell.castSound = text(in);
        spell.offSound = text(in);
        spell.phonemes.resize(count(in, 3), static_cast<things::Phoneme>(in.take<std::uint8_t>() % 9));
    }
    for (std::size_t i = count(in, 2); i > 0; --i)
        db.addAbility(text(in)).icons[1] = image(in);
    for (std::size_t i = count(in, 2); i > 0; --i) {
        things::SoundRecord& sound = db.addSound(text(in), {text(in), text(in)});
        sound.range = in.take<std::int16_t>();
        sound.pitchLow = in.take<std::int8_t>();
    }
    for (std::size_t i = count(in, 2); i > 0; --i) {
        things::SoundOverrideRecord& avnt = db.addSoundOverride(text(in));
        const auto bits = in.take<std::uint8_t>();
        if (bits & 1)
            avnt.volume = in.take<std::uint8_t>();
        if (bits & 2)
            avnt.samples = std::vector<std::string>{text(in)};
        if (bits & 4)
            avnt.hearing = in.take<std::uint16_t>();
        if (bits & 8)
            avnt.pitch = {{in.take<std::uint8_t>(), in.take<std::uint8_t>()}};
    }
    for (std::size_t i = count(in, 2); i > 0; --i)
        db.addFloor(text(in), count(in, 2), count(in, 2), count(in, 2), in.take<std::int8_t>());
    for (std::size_t i = count(in, 1); i > 0; --i)
        db.addEdge(text(in), count(in, 2), count(in, 2), count(in, 2));
    for (std::size_t i = count(in, 2); i > 0; --i) {
        things::WallRecord& wall = db.addWall(text(in), in.take<std::uint8_t>(), in.take<std::uint8_t>());
        wall.debris = {text(in)};
        if (in.take<std::uint8_t>() & 1)
            wall.directions[0].clear();
    }
    for (std::size_t i = count(in, 2); i > 0; --i) {
        if (in.take<std::uint8_t>() & 1) {
            db.addNamedImage(text(in), image(in));
        } else {
            things::Animation animation;
            animation.kindName = text(in, 8);
            animation.frames.resize(count(in, 3));
            db.addNamedAnimation(text(in), std::move(animation));
        }
    }
    db.db.buildIndex();
    return db.db;
}

void strings(GameFiles& files, FuzzInput& in) {
    const std::size_t labels = count(in, 5);
    std::vector<std::vector<std::pair<std::u16string, std::string>>> texts(labels);
    std::uint32_t total = 0;
    for (auto& list : texts) {
        for (std::size_t j = count(in, 3); j > 0; --j) {
            std::u16string units;
            for (std::size_t k = count(in, 70); k > 0; --k)
                units.push_back(in.take<std::uint8_t>() & 1 ? in.take<char16_t>() : u'a');
            list.emplace_back(std::move(units), in.take<std::uint8_t>() & 1 ? text(in) : std::string());
        }
        total += static_cast<std::uint32_t>(list.size());
    }
    qor::testdata::CsfWriter csf(3, static_cast<std::uint32_t>(labels), total);
    for (const auto& list : texts) {
        csf.label(text(in), static_cast<std::uint32_t>(list.size()));
        for (const auto& [units, speech] : list) {
            if (speech.empty())
                csf.text(units);
            else
                csf.units(qor::testdata::kCsfPlainExtraTag, std::vector<std::uint16_t>(units.begin(), units.end()))
                    .extra(speech);
        }
    }
    try {
        files.strings.emplace(csf.out.b.data(), csf.out.b.size());
    } catch (const std::exception&) {
        files.strings.reset();
    }
}

// Rewrites a file in place: a new file every run would cost far more than
// the run itself.
void overwrite(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void audio(GameFiles& files, FuzzInput& in, const qor::testdata::TempFolder& folder) {
    std::vector<std::uint8_t> bag;
    std::vector<qor::testdata::SoundIndexEntry> entries;
    for (std::size_t i = count(in, 3); i > 0; --i) {
        qor::testdata::SoundIndexEntry e;
        e.nameBytes = text(in, 15);
        e.offset = static_cast<std::uint32_t>(bag.size());
        const std::size_t n = count(in, 64);
        for (std::size_t k = 0; k < n; ++k)
            bag.push_back(in.take<std::uint8_t>());
        // Now and then a size far past the bag, beyond the measured limit.
        const auto claim = in.take<std::uint8_t>();
        e.size = claim < 0xF0 ? static_cast<std::uint32_t>(n) : (claim & 1 ? 0x01000001u : 0x00FFFFFFu);
        e.sampleRate = in.take<std::uint8_t>() & 1 ? 22050 : in.take<std::uint16_t>();
        e.flags = in.take<std::uint8_t>() & 0xF;
        e.blockSize = count(in, 40);
        entries.push_back(std::move(e));
    }
    overwrite(folder / "Audio.bag", bag);
    overwrite(folder / "Audio.idx", qor::testdata::soundIndexOf(0, 2, entries));
    try {
        files.audio = std::make_shared<qor::audio::AudioBag>(qor::audio::openAudioBag(folder.path()));
    } catch (const std::exception&) {
        files.audio.reset();
    }
}

void check(bool ok) {
    if (!ok)
        std::abort();
}

void checkRows(const std::vector<FieldRow>& rows) {
    for (const FieldRow& row : rows) {
        check(isValidUtf8(row.label) && isValidUtf8(row.value) && isValidUtf8(row.note));
        for (const std::string& file : row.files)
            check(isValidUtf8(file));
    }
}

void checkLinks(const RecordIndex& index, const std::vector<RecordLink>& links) {
    for (const RecordLink& link : links) {
        check(isValidUtf8(link.text));
        check(!link.target || index.record(*link.target) != nullptr);
    }
}

void checkTree(const RecordIndex& index) {
    for (const RecordTable& table : index.tables) {
        for (const Record& record : table.records)
            check(isValidUtf8(record.detail));
        for (const RecordGroup& group : table.groups)
            for (const std::uint32_t member : group.members)
                check(member < table.records.size());
    }
}

void visit(const GameFiles& files, const GameFiles& other, const RecordIndex& index) {
    checkTree(index);
    for (const RecordTable& table : index.tables)
        for (const Record& record : table.records) {
            checkRows(recordFields(files, record.ref()));
            checkLinks(index, recordLinks(files, index, record.ref()));
            // The same index over files it was not built from.
            checkLinks(index, recordLinks(other, index, record.ref()));
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const qor::testdata::TempFolder folder("qor-fuzz-records");
    FuzzInput in{data, size};
    GameFiles files;
    const auto present = in.take<std::uint8_t>();
    if (present & 1)
        files.things = thingDb(in);
    if (present & 2) {
        try {
            files.modifiers.emplace(tableText(in));
        } catch (const std::exception&) {
            files.modifiers.reset();
        }
    }
    if (present & 4)
        files.gameData.emplace(tableText(in));
    if (present & 8) {
        const std::string monsters = tableText(in);
        files.soloMonsters.emplace(monsters.data(), monsters.size(), true);
        files.arenaMonsters.emplace(monsters.data(), monsters.size(), false);
    }
    if (present & 16) {
        const std::string sets = tableText(in);
        files.soundSets.emplace(sets.data(), sets.size());
    }
    if (present & 32)
        strings(files, in);
    if (present & 64)
        audio(files, in, folder);
    for (std::size_t i = count(in, 2); i > 0; --i)
        files.dialogFiles.push_back(folder / "Dialog" / (text(in, 12) + ".wav"));

    RecordIndex index = RecordIndex::build(files);
    GameFiles other;
    if (present & 128)
        other.things.emplace();
    visit(files, other, index);

    // Random references, of kinds and ids the index may not hold.
    for (std::size_t i = count(in, 8); i > 0; --i) {
        const RecordRef ref{static_cast<TableType>(in.take<std::uint8_t>() % 18),
                            static_cast<RecordKind>(in.take<std::uint8_t>() % 20), in.take<std::uint8_t>() % 8u};
        checkRows(recordFields(files, ref));
        checkLinks(index, recordLinks(files, index, ref));
    }

    // The pack's new types over any stock count, twice.
    if (files.things) {
        things::ThingDb working = *files.things;
        for (std::size_t i = count(in, 3); i > 0; --i)
            working.types.push_back(things::ThingType{text(in), {text(in)}, {}, {}, {}, 0, 0, 0, false});
        const std::size_t stock = count(in, 8);
        index.addPackTypes(working, stock);
        index.addPackTypes(working, stock);
        checkTree(index);
        for (const Record& record : index.tables.front().records)
            checkLinks(index, recordLinks(files, index, record.ref()));
    }
    return 0;
}
