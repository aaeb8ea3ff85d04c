#include "qorsdl/src/ingame/item_names.h"

#include "qorsdl/src/draw/thing_art.h"

#include "client/world.h"
#include "qor/strings/string_table.h"
#include "qor/strings/text_conversion.h"
#include "qor/tables/modifier_db.h"
#include "qor/things/spells.h"
#include "qor/things/thing_db.h"

#include <fmt/format.h>

#include <cctype>

namespace qorsdl {
namespace {

constexpr std::uint32_t kWand = 0x1000, kWeapon = 0x1000000, kArmor = 0x2000000, kFlag = 0x10000000, kInfoBook = 0x100;
constexpr std::uint32_t kOblivionStaffs = 0x7800000;

std::string lookUp(const qor::strings::StringTable* strings, std::string_view key) {
    if (!strings || key.empty())
        return {};
    if (auto text = strings->text(key))
        return qor::strings::toUtf8(*text);
    return {};
}

// A decimal integer after leading spaces and an optional sign; no digits: 0.
long weightNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        if (value < 100000000)
            value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

} // namespace

ItemNames::ItemNames(const qor::things::ThingDb& things, ThingArt& art, const qor::things::ModifierDb& modifiers,
                     const qor::strings::StringTable* strings)
    : things_(things), art_(art), modifiers_(modifiers), strings_(strings) {}

std::string ItemNames::text(std::string_view key, const char* section) const {
    if (!strings_ || key.empty())
        return {};
    if (auto found = strings_->text(key))
        return qor::strings::toUtf8(*found);
    if (section) {
        std::string full = section;
        full += ':';
        full += key;
        if (auto found = strings_->text(full))
            return qor::strings::toUtf8(*found);
    }
    return {};
}

std::string prettyName(const qor::things::ThingType& type, const qor::strings::StringTable* strings) {
    std::string key;
    if (auto pretty = type.field("PRETTYNAME")) {
        key = std::string(*pretty);
    } else if (auto weight = type.field("WEIGHT"); weight && weightNumber(*weight) != 0) {
        key = "thing.db:" + type.name + "PrettyName";
    }
    return lookUp(strings, key);
}

std::string fillPlaceholders(std::string format, const std::string* arguments, std::size_t count) {
    std::size_t from = 0, used = 0;
    while (used < count) {
        const std::size_t percent = format.find('%', from);
        if (percent == std::string::npos || percent + 1 >= format.size())
            break;
        std::size_t end = percent + 1;
        while (end < format.size() && !std::isalpha(static_cast<unsigned char>(format[end])))
            ++end;
        if (end >= format.size())
            break;
        // A length modifier belongs to its conversion: "%ls" is one of three.
        if (format[end] == 'l' && end + 1 < format.size() && std::isalpha(static_cast<unsigned char>(format[end + 1])))
            ++end;
        const std::string& argument = arguments[used++];
        format.replace(percent, end - percent + 1, argument);
        from = percent + argument.size();
        if (from >= format.size())
            break;
    }
    return format;
}

std::string formatHundredths(float value) {
    return fmt::format("{:.2f}", static_cast<double>(value));
}

std::string ItemNames::tooltip(std::uint16_t id, std::uint16_t type, const std::array<std::uint8_t, 4>& modifiers,
                               const qor::client::World& world, const Request& request) {
    if (type == 0 || type > things_.types.size())
        return {};
    const TypeArt* art = art_.byType(type);
    if (!art)
        return {};
    const std::uint32_t classes = art->classes, subclasses = art->subclasses;
    const qor::things::ThingType& record = things_.types[type - 1u];

    if (classes & (kWand | kWeapon | kArmor | kFlag)) {
        const qor::things::ItemDef* def =
            (classes & (kWand | kWeapon | kFlag)) ? modifiers_.weapon(record.name) : modifiers_.armor(record.name);
        if (!def) {
            std::string format = text("NoArmsInfo", "ToolTip.c");
            if (format.size() < 2)
                return format;
            std::size_t at = format.find("%S");
            if (at == std::string::npos)
                at = format.find("%s");
            if (at != std::string::npos)
                format.replace(at, 2, record.name);
            return format;
        }
        const bool words = !((classes & kWeapon) && (subclasses & kOblivionStaffs));
        auto word = [&](int slot, bool secondary) -> std::string {
            const qor::things::Modifier* m = modifiers_.byId(modifiers[static_cast<std::size_t>(slot)]);
            if (!m)
                return {};
            return text(secondary ? m->secondaryDesc : m->primaryDesc);
        };
        std::string out;
        if (words)
            for (int slot = 0; slot < 2; ++slot)
                if (std::string w = word(slot, false); !w.empty())
                    out += w + ' ';
        out += text(def->description);
        if (words) {
            if (std::string w = word(2, false); !w.empty())
                out += ' ' + w;
            if (std::string w = word(3, true); !w.empty())
                out += ' ' + w;
        }
        return out;
    }

    if (classes & kInfoBook) {
        std::uint8_t kind = 0;
        if (subclasses & 0x1)
            kind = SpellBook;
        else if (subclasses & 0x2)
            kind = FieldGuide;
        else if (subclasses & 0x4)
            kind = AbilityBook;
        if (kind != 0) {
            const auto content = world.infoBook.find(id);
            if (content == world.infoBook.end()) {
                // Only a caller that can ask enters the book: the identify
                // page's silent look must not keep the title from ever coming.
                if (request && requested_.insert(id).second)
                    request(id, kind);
                return {};
            }
            const std::uint8_t c = content->second;
            if (kind == FieldGuide) {
                if (c < 1 || c > qor::things::guideEntryCount)
                    return {};
                const std::string creature = text("creature:" + std::string(qor::things::guideNames[c - 1u]));
                return creature + ' ' + text("LoreScroll", "ToolTip.c");
            }
            std::string subject;
            if (kind == SpellBook) {
                if (const auto* spell = things_.spell(c))
                    subject = text(spell->title);
            } else {
                if (c == 0 || c > things_.abilities.size())
                    return {};
                subject = text(things_.abilities[c - 1u].title);
            }
            if (subject.empty())
                return {};
            return text("BookOf", "ToolTip.c") + ' ' + subject;
        }
    }
    return prettyName(record, strings_);
}

} // namespace qorsdl
