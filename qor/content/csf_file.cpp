#include "qor/content/csf_file.h"

#include "qor/core/ascii_case.h"
#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

namespace qor::content {
namespace {

bool isKnownKind(std::uint32_t kind) {
    return kind == kCsfPlain || kind == kCsfPlainSpeech || kind == kCsfInverted || kind == kCsfInvertedSpeech;
}

// A header count adjusted by what was added or taken away since reading.
std::uint32_t adjustedCount(std::uint64_t now, std::uint32_t declared, std::uint64_t read) {
    const std::int64_t value =
        static_cast<std::int64_t>(now) + static_cast<std::int64_t>(declared) - static_cast<std::int64_t>(read);
    return value < 0 ? 0u : static_cast<std::uint32_t>(static_cast<std::uint64_t>(value));
}

// Each entry record holds at least its kind and its unit count.
constexpr std::uint64_t kMinEntryBytes = 8;

} // namespace

CsfFile readCsf(const std::uint8_t* data, std::size_t size) {
    ByteReader reader(data, size, "csf");
    CsfFile file;
    if (reader.u32() != kCsfMagic)
        reader.fail("not a CSF file");
    file.version = reader.u32();
    file.labelCount = reader.u32();
    file.stringCount = reader.u32();
    file.reserved = reader.u32();
    if (file.version > 1)
        file.language = reader.u32();
    while (!reader.atEnd()) {
        if (reader.u32() != kCsfLabelTag)
            reader.fail("expected LBL");
        CsfLabel label;
        const std::uint64_t entryCount = reader.u32();
        const std::uint32_t nameLength = reader.u32();
        label.name = reader.string(nameLength);
        // Checked before the entries are read, so that a declared count the
        // data cannot hold fails at once instead of after a long loop.
        reader.checkCount(entryCount, kMinEntryBytes);
        for (std::uint64_t i = 0; i < entryCount; ++i) {
            CsfEntry entry;
            entry.kind = reader.u32();
            if (!isKnownKind(entry.kind))
                reader.fail("unknown string tag");
            const std::uint64_t unitCount = reader.checkCount(reader.u32(), 2);
            entry.units.resize(unitCount);
            for (std::uint64_t u = 0; u < unitCount; ++u)
                entry.units[u] = reader.u16();
            if (hasSpeechFile(entry))
                entry.speech = reader.string(reader.u32());
            label.entries.push_back(std::move(entry));
        }
        file.entriesRead += label.entries.size();
        file.labels.push_back(std::move(label));
    }
    file.labelsRead = file.labels.size();
    return file;
}

std::vector<std::uint8_t> writeCsf(const CsfFile& file) {
    ByteWriter writer;
    writer.putU32(kCsfMagic);
    writer.putU32(file.version);
    std::uint64_t entries = 0;
    for (const CsfLabel& label : file.labels)
        entries += label.entries.size();
    writer.putU32(adjustedCount(file.labels.size(), file.labelCount, file.labelsRead));
    writer.putU32(adjustedCount(entries, file.stringCount, file.entriesRead));
    writer.putU32(file.reserved);
    if (file.version > 1)
        writer.putU32(file.language);
    for (const CsfLabel& label : file.labels) {
        writer.putU32(kCsfLabelTag);
        writer.putU32(static_cast<std::uint32_t>(label.entries.size()));
        writer.putU32(static_cast<std::uint32_t>(label.name.size()));
        writer.putBytes(label.name.data(), label.name.size());
        for (const CsfEntry& entry : label.entries) {
            writer.putU32(entry.kind);
            writer.putU32(static_cast<std::uint32_t>(entry.units.size()));
            for (std::uint16_t unit : entry.units)
                writer.putU16(unit);
            if (hasSpeechFile(entry)) {
                writer.putU32(static_cast<std::uint32_t>(entry.speech.size()));
                writer.putBytes(entry.speech.data(), entry.speech.size());
            }
        }
    }
    return std::move(writer.bytes);
}

bool isInvertedEntry(const CsfEntry& entry) {
    return entry.kind == kCsfInverted || entry.kind == kCsfInvertedSpeech;
}

bool hasSpeechFile(const CsfEntry& entry) {
    return entry.kind == kCsfPlainSpeech || entry.kind == kCsfInvertedSpeech;
}

std::u16string csfText(const CsfEntry& entry) {
    const bool inverted = isInvertedEntry(entry);
    std::u16string text;
    text.reserve(entry.units.size());
    for (std::uint16_t stored : entry.units) {
        const std::uint16_t unit = inverted ? static_cast<std::uint16_t>(~stored) : stored;
        if (stored == 0 || unit == 0)
            break;
        text.push_back(static_cast<char16_t>(unit));
    }
    return text;
}

std::u16string tidyCsfText(const CsfEntry& entry) {
    std::u16string out;
    bool lineStart = true;
    for (char16_t unit : csfText(entry)) {
        if (unit == u' ') {
            if (lineStart || (!out.empty() && out.back() == u' '))
                continue;
            out.push_back(unit);
            lineStart = false;
        } else if (unit == u'\t' || unit == u'\n') {
            if (!out.empty() && out.back() == u' ')
                out.pop_back();
            out.push_back(unit);
            lineStart = true;
        } else {
            out.push_back(unit);
            lineStart = false;
        }
    }
    if (!out.empty() && out.back() == u' ')
        out.pop_back();
    return out;
}

void setCsfText(CsfEntry& entry, std::u16string_view text) {
    const bool inverted = isInvertedEntry(entry);
    entry.units.clear();
    for (char16_t unit : text) {
        if (unit == 0)
            break;
        entry.units.push_back(inverted ? static_cast<std::uint16_t>(~unit) : static_cast<std::uint16_t>(unit));
    }
}

CsfLabel* findCsfLabel(CsfFile& file, std::string_view name) {
    for (CsfLabel& label : file.labels)
        if (equalsIgnoringCase(label.name, name))
            return &label;
    return nullptr;
}

const CsfLabel* findCsfLabel(const CsfFile& file, std::string_view name) {
    return findCsfLabel(const_cast<CsfFile&>(file), name);
}

CsfLabel& addCsfLabel(CsfFile& file, std::string_view name, std::u16string_view text) {
    CsfLabel& label = file.labels.emplace_back();
    label.name = std::string(name);
    CsfEntry& entry = label.entries.emplace_back();
    entry.kind = kCsfPlain;
    setCsfText(entry, text);
    return label;
}

std::string checkLabelName(std::string_view name) {
    if (name.empty())
        return "no label";
    if (name.size() > kCsfMaxLabelLength)
        return fmt::format("a label is at most {} characters (this one is {})", kCsfMaxLabelLength, name.size());
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x21 || byte > 0x7E)
            return "a label is printable ASCII without blanks";
    }
    return {};
}

std::string checkEntryText(std::u16string_view text, bool inverted) {
    if (text.size() > kCsfMaxTextUnits)
        return fmt::format("a text is at most 10,239 characters (this one is {})", text.size());
    if (inverted && text.find(u'\xFFFF') != std::u16string_view::npos)
        return "this label's texts are stored inverted: U+FFFF would become the end of the text";
    return {};
}

std::string checkSpeechName(std::string_view name) {
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E)
            return "a speech file's name is plain ASCII";
    }
    return {};
}

std::vector<std::string> printfConversions(std::u16string_view text) {
    static constexpr std::string_view modifiers = "-+ #0123456789.*hlLIwz";
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != u'%') {
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == u'%') {
            i += 2;
            continue;
        }
        std::string conversion = "%";
        ++i;
        while (i < text.size() && text[i] < 128 && text[i] != 0 &&
               modifiers.find(static_cast<char>(text[i])) != std::string_view::npos)
            conversion.push_back(static_cast<char>(text[i++]));
        if (i < text.size()) {
            if (text[i] < 128)
                conversion.push_back(static_cast<char>(text[i]));
            ++i;
        }
        out.push_back(std::move(conversion));
    }
    return out;
}

} // namespace qor::content
