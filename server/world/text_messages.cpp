#include "server/world/text_messages.h"

#include "server/world/world.h"

#include "qor/core/float_to_int.h"
#include "qor/core/random.h"
#include "qor/net/game_messages.h"
#include "qor/strings/string_table.h"
#include "qor/strings/text_conversion.h"

namespace qor::server {

namespace {

constexpr std::size_t maxCharacters = 254;

// Sender 0, no place (0, 0), duration 0; 8-bit characters when all fit.
net::TextMessage textRecord(std::u16string_view text, std::uint8_t flags) {
    if (text.size() > maxCharacters)
        text = text.substr(0, maxCharacters);
    bool narrow = true;
    for (char16_t c : text)
        narrow &= c <= 0xFF;
    net::TextMessage m;
    m.flags = static_cast<std::uint8_t>(flags | (narrow ? 0x02 : 0x04));
    m.count = static_cast<std::uint8_t>(text.size() + 1);
    for (char16_t c : text) {
        m.text.push_back(static_cast<std::uint8_t>(c & 0xFF));
        if (!narrow)
            m.text.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    m.text.insert(m.text.end(), narrow ? 1 : 2, 0);
    return m;
}

bool isPlaceholderLetter(char16_t c) {
    return c == u'S' || c == u's' || c == u'd' || c == u'i';
}

} // namespace

std::vector<std::uint8_t> packText16(std::u16string_view text, std::uint8_t flags) {
    return net::encodeToBytes(textRecord(text, flags));
}

LookedUpText lookupText(World& world, std::string_view key) {
    if (!world.strings)
        return {qor::strings::toUtf16(key), {}};
    if (const auto* label = world.strings->find(key); label && !label->strings.empty()) {
        std::size_t pick = 0;
        if (label->strings.size() > 1 && world.rng)
            pick =
                static_cast<std::size_t>(qor::uniformInt(*world.rng, 0, static_cast<int>(label->strings.size()) - 1));
        const auto& entry = label->strings[pick];
        return {entry.text, entry.extra};
    }
    return {u"MISSING:'" + qor::strings::toUtf16(key) + u"'", {}};
}

std::u16string replaceFirstPlaceholder(std::u16string_view text, std::u16string_view argument) {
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
        std::u16string out(text.substr(0, i));
        out.append(argument);
        out.append(text.substr(i + length));
        return out;
    }
    return std::u16string(text);
}

void World::textToAll(std::u16string_view text, std::uint8_t textFlags) {
    queueMessage(packText16(text, textFlags), 1, 0);
}

void World::informText(const ServerObject& player, std::string_view key, std::optional<std::u16string_view> argument) {
    if (!player.playerData)
        return;
    std::u16string text = lookupText(*this, key).text;
    if (argument && text.size() > 1)
        text = replaceFirstPlaceholder(text, *argument);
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
