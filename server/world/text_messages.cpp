#include "server/world/text_messages.h"

#include "server/world/world.h"

#include "qor/core/byte_writer.h"
#include "qor/core/float_to_int.h"
#include "qor/core/random.h"
#include "qor/net/game_messages.h"
#include "qor/strings/string_table.h"
#include "qor/strings/text_conversion.h"

namespace qor::server {

namespace {

constexpr std::size_t maxCharacters = 254;

// A text message's fields but its characters: sender 0, no place (0, 0),
// duration 0, 8-bit characters when all fit. `text` is cut to what is sent.
net::TextMessage textFields(std::u16string_view& text, std::uint8_t flags, bool& narrow) {
    if (text.size() > maxCharacters)
        text = text.substr(0, maxCharacters);
    narrow = true;
    for (char16_t c : text)
        narrow &= c <= 0xFF;
    net::TextMessage m;
    m.flags = static_cast<std::uint8_t>(flags | (narrow ? 0x02 : 0x04));
    m.count = static_cast<std::uint8_t>(text.size() + 1);
    return m;
}

std::size_t textBytes(std::u16string_view text, bool narrow) {
    return (text.size() + 1) * (narrow ? 1 : 2);
}

// The characters, then a zero character.
void appendText(std::vector<std::uint8_t>& out, std::u16string_view text, bool narrow) {
    for (char16_t c : text) {
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        if (!narrow)
            out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    out.insert(out.end(), narrow ? 1 : 2, 0);
}

net::TextMessage textRecord(std::u16string_view text, std::uint8_t flags) {
    bool narrow = true;
    net::TextMessage m = textFields(text, flags, narrow);
    m.text.reserve(textBytes(text, narrow));
    appendText(m.text, text, narrow);
    return m;
}

// The line picked for a key from the string table (one of its variants at
// random), or null when there is no table or no such key.
const qor::strings::StringTable::Entry* pickLine(World& world, std::string_view key) {
    if (!world.strings)
        return nullptr;
    const auto* label = world.strings->find(key);
    if (!label || label->strings.empty())
        return nullptr;
    std::size_t pick = 0;
    if (label->strings.size() > 1 && world.rng)
        pick = static_cast<std::size_t>(qor::uniformInt(*world.rng, 0, static_cast<int>(label->strings.size()) - 1));
    return &label->strings[pick];
}

void appendUtf16(std::u16string& out, std::string_view text) {
    bool ascii = true;
    for (char c : text)
        ascii &= static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
        for (char c : text) // widened in place: a range append would build a temporary
            out.push_back(static_cast<char16_t>(c));
    } else {
        out += qor::strings::toUtf16(text);
    }
}

// What a key reads as with no line for it: the key itself with no table,
// else "MISSING:'key'".
void lineWithout(const World& world, std::string_view key, std::u16string& out) {
    out.clear();
    if (world.strings)
        out += u"MISSING:'";
    appendUtf16(out, key);
    if (world.strings)
        out += u"'";
}

} // namespace

static bool isPlaceholderLetter(char16_t c) {
    return c == u'S' || c == u's' || c == u'd' || c == u'i';
}

// The text with its first placeholder replaced, written into `out`.
void replaceFirstPlaceholderInto(std::u16string_view text, std::u16string_view argument, std::u16string& out) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'%')
            continue;
        std::size_t length = 0;
        if (isPlaceholderLetter(text[i + 1]))
            length = 2;
        else if (text[i + 1] == u'l' && i + 2 < text.size() && isPlaceholderLetter(text[i + 2]))
            length = 3;
        if (length == 0)
            continue;
        out.assign(text.substr(0, i));
        out.append(argument);
        out.append(text.substr(i + length));
        return;
    }
    out.assign(text);
}

std::vector<std::uint8_t> packText16(std::u16string_view text, std::uint8_t flags) {
    // Written straight into the message's bytes, sized once: one allocation.
    bool narrow = true;
    const net::TextMessage fields = textFields(text, flags, narrow);
    ByteWriter w;
    w.bytes.reserve(net::encodedSize(fields) + textBytes(text, narrow));
    net::encode(fields, w);
    appendText(w.bytes, text, narrow);
    return std::move(w.bytes);
}

LookedUpText lookupText(World& world, std::string_view key) {
    if (const auto* entry = pickLine(world, key))
        return {entry->text, entry->extra};
    LookedUpText out;
    lineWithout(world, key, out.text);
    return out;
}

void World::textToAll(std::u16string_view text, std::uint8_t textFlags) {
    queueMessage(packText16(text, textFlags), 1, 0);
}

void World::informText(const ServerObject& player, std::string_view key, std::optional<std::u16string_view> argument) {
    if (!player.playerData)
        return;
    // Lines written here are kept from call to call, so that a text costs no
    // allocation beyond its message's own bytes once warm.
    thread_local std::u16string line, withArgument;
    std::u16string_view text;
    if (const auto* entry = pickLine(*this, key)) {
        text = entry->text;
    } else {
        lineWithout(*this, key, line);
        text = line;
    }
    if (argument && text.size() > 1) {
        replaceFirstPlaceholderInto(text, *argument, withArgument);
        text = withArgument;
    }
    queueMessage(packText16(text, 0), 1, player.id);
}

void World::say(const ServerObject& speaker, std::u16string_view text, std::uint16_t frames) {
    net::TextMessage m = textRecord(text, 0);
    m.speaker = speaker.networkNumber();
    m.x = static_cast<std::uint16_t>(qor::floatToInt32(speaker.x));
    m.y = static_cast<std::uint16_t>(qor::floatToInt32(speaker.y));
    m.duration = frames;
    queueMessage(net::encodeToBytes(m), 1, 0);
}

void World::endSpeech(const ServerObject* speaker) {
    const std::uint16_t id = speaker ? speaker->networkNumber() : 0xDEAD;
    queueMessage(net::encodeToBytes(net::ChatKill{id}), 1, 0);
}

} // namespace qor::server
