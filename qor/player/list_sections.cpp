#include "qor/player/list_sections.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/core/format_error.h"
#include "qor/player/section_codec.h"

#include <string_view>

namespace qor::player {

namespace {

constexpr std::string_view shieldName = "ENCHANT_SHIELD";

Gui::Slot readSlot(ByteReader& r) {
    Gui::Slot slot;
    slot.name = readText(r);
    slot.flag = r.u8();
    return slot;
}

void putSlot(ByteWriter& w, const Gui::Slot& slot) {
    putText(w, slot.name);
    w.putU8(slot.flag);
}

} // namespace

Spellbook readSpellbook(const std::uint8_t* data, std::size_t size) {
    ByteReader r(data, size, "Spellbook");
    Spellbook book;
    book.version = r.u16();
    if (r.u8() != 0) {
        auto& entries = book.entries.emplace();
        const std::uint8_t count = r.u8();
        for (std::uint8_t i = 0; i < count; ++i) {
            Spellbook::Entry& e = entries.emplace_back();
            e.name = readText(r);
            if (book.version > 1)
                e.level = r.u32();
        }
    }
    r.expectEnd();
    return book;
}

std::vector<std::uint8_t> writeSpellbookSection(const Spellbook& book) {
    ByteWriter w;
    w.putU16(book.version);
    w.putU8(book.entries ? 1 : 0);
    if (book.entries) {
        w.putU8(checkCount8(book.entries->size(), "spells"));
        for (const Spellbook::Entry& e : *book.entries) {
            putText(w, e.name);
            if (book.version > 1)
                w.putU32(e.level);
        }
    }
    return std::move(w.bytes);
}

Enchantment::Cooldowns readCooldowns(ByteReader& r) {
    Enchantment::Cooldowns c;
    c.berserkActive = r.u8();
    c.treadLightlyActive = r.u8();
    c.treadLightlyFrames = static_cast<std::int32_t>(r.u32());
    c.cooldowns.assign(c.berserkActive != 0 ? 4 : 5, 0);
    for (auto& v : c.cooldowns)
        v = static_cast<std::int32_t>(r.u32());
    return c;
}

void putCooldowns(ByteWriter& w, const Enchantment::Cooldowns& c) {
    if (c.cooldowns.size() != (c.berserkActive != 0 ? 4u : 5u))
        throw FormatError("Enchantment: cooldown count doesn't match berserkActive");
    w.putU8(c.berserkActive);
    w.putU8(c.treadLightlyActive);
    w.putU32(static_cast<std::uint32_t>(c.treadLightlyFrames));
    for (std::int32_t v : c.cooldowns)
        w.putU32(static_cast<std::uint32_t>(v));
}

Enchantment readEnchantment(const std::uint8_t* data, std::size_t size, bool skipCooldowns) {
    ByteReader r(data, size, "Enchantment");
    Enchantment e;
    e.version = r.u16();
    const bool present = r.u8() != 0;
    if (present) {
        auto& entries = e.entries.emplace();
        const std::uint8_t count = r.u8();
        for (std::uint8_t i = 0; i < count; ++i) {
            Enchantment::Entry& entry = entries.emplace_back();
            entry.name = readText(r);
            entry.framesLeft = r.u16();
            if (e.version > 1)
                entry.power = r.u8();
            if (entry.name == shieldName && e.version > 2)
                entry.shieldValue = r.u32();
        }
    }
    if (!skipCooldowns && (e.version == 4 || (e.version > 4 && present)))
        e.cooldowns = readCooldowns(r);
    r.expectEnd();
    return e;
}

std::vector<std::uint8_t> writeEnchantmentSection(const Enchantment& e) {
    ByteWriter w;
    w.putU16(e.version);
    w.putU8(e.entries ? 1 : 0);
    if (e.entries) {
        w.putU8(checkCount8(e.entries->size(), "enchantments"));
        for (const Enchantment::Entry& entry : *e.entries) {
            putText(w, entry.name);
            w.putU16(entry.framesLeft);
            if (e.version > 1)
                w.putU8(entry.power);
            if (entry.name == shieldName && e.version > 2)
                w.putU32(entry.shieldValue);
        }
    }
    if (e.cooldowns && (e.version == 4 || (e.version > 4 && e.entries)))
        putCooldowns(w, *e.cooldowns);
    return std::move(w.bytes);
}

Gui readGui(const std::uint8_t* data, std::size_t size) {
    ByteReader r(data, size, "GUI");
    Gui gui;
    gui.version = r.u16();
    gui.characterClass = readCharacterClass(r);
    for (auto& set : gui.sets)
        for (auto& slot : set)
            slot = readSlot(r);
    if (gui.characterClass != warriorClass)
        for (auto& set : gui.trapSets)
            for (auto& slot : set)
                slot = readSlot(r);
    if (gui.version > 1) {
        gui.currentSet = r.u8();
        gui.currentTrapSet = r.u8();
    }
    if (gui.version > 2)
        gui.creatureCommand = r.u8();
    r.expectEnd();
    return gui;
}

std::vector<std::uint8_t> writeGuiSection(const Gui& gui) {
    ByteWriter w;
    w.putU16(gui.version);
    w.putU8(gui.characterClass);
    for (const auto& set : gui.sets)
        for (const auto& slot : set)
            putSlot(w, slot);
    if (gui.characterClass != warriorClass)
        for (const auto& set : gui.trapSets)
            for (const auto& slot : set)
                putSlot(w, slot);
    if (gui.version > 1) {
        w.putU8(gui.currentSet);
        w.putU8(gui.currentTrapSet);
    }
    if (gui.version > 2)
        w.putU8(gui.creatureCommand);
    return std::move(w.bytes);
}

FieldGuide readFieldGuide(const std::uint8_t* data, std::size_t size) {
    ByteReader r(data, size, "FieldGuide");
    FieldGuide guide;
    guide.version = r.u16();
    if (r.u8() != 0) {
        auto& names = guide.names.emplace();
        const std::uint8_t count = r.u8();
        for (std::uint8_t i = 0; i < count; ++i)
            names.push_back(readText(r));
    }
    r.expectEnd();
    return guide;
}

std::vector<std::uint8_t> writeFieldGuideSection(const FieldGuide& guide) {
    ByteWriter w;
    w.putU16(guide.version);
    w.putU8(guide.names ? 1 : 0);
    if (guide.names) {
        w.putU8(checkCount8(guide.names->size(), "creatures"));
        for (const std::string& name : *guide.names)
            putText(w, name);
    }
    return std::move(w.bytes);
}

Journal readJournal(const std::uint8_t* data, std::size_t size) {
    ByteReader r(data, size, "Journal");
    Journal journal;
    journal.version = r.u16();
    if (r.u8() != 0) {
        auto& entries = journal.entries.emplace();
        const std::uint16_t count = r.u16();
        for (std::uint16_t i = 0; i < count; ++i) {
            Journal::Entry& e = entries.emplace_back();
            e.name = readText(r);
            e.kind = r.u16();
        }
    }
    r.expectEnd();
    return journal;
}

std::vector<std::uint8_t> writeJournalSection(const Journal& journal) {
    ByteWriter w;
    w.putU16(journal.version);
    w.putU8(journal.entries ? 1 : 0);
    if (journal.entries) {
        w.putU16(checkCount16(journal.entries->size(), "journal entries"));
        for (const Journal::Entry& e : *journal.entries) {
            putText(w, e.name);
            w.putU16(e.kind);
        }
    }
    return std::move(w.bytes);
}

} // namespace qor::player
