#pragma once
// The string file ("qor.csf") as the content packs and the content tool read
// and write it: a faithful model of every label and entry, whose texts stay
// stored as in the file (inverted kinds still inverted), so that a file read
// and written back without changes comes out byte for byte the same.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qor::content {

inline constexpr std::uint32_t kCsfMagic = 0x43534620;          // " FSC"
inline constexpr std::uint32_t kCsfLabelTag = 0x4C424C20;       // " LBL"
inline constexpr std::uint32_t kCsfPlain = 0x53545220;          // " RTS"
inline constexpr std::uint32_t kCsfPlainSpeech = 0x53545257;    // "WRTS"
inline constexpr std::uint32_t kCsfInverted = 0x53747220;       // " rtS"
inline constexpr std::uint32_t kCsfInvertedSpeech = 0x53747257; // "WrtS"

// Limits a patch is held to (the stock game's buffers).
inline constexpr std::size_t kCsfMaxLabelLength = 48;
inline constexpr std::size_t kCsfMaxTextUnits = 10239;
inline constexpr std::size_t kCsfMaxEntries = 255;

struct CsfEntry {
    std::uint32_t kind = kCsfPlain;
    std::vector<std::uint16_t> units; // as stored, without a terminator
    std::string speech;               // only for the kinds that carry one

    bool operator==(const CsfEntry&) const = default;
};

struct CsfLabel {
    std::string name; // exactly as stored
    std::vector<CsfEntry> entries;

    bool operator==(const CsfLabel&) const = default;
};

struct CsfFile {
    std::uint32_t version = 0;
    std::uint32_t labelCount = 0;  // as the header declares
    std::uint32_t stringCount = 0; // as the header declares
    std::uint32_t reserved = 0;
    std::uint32_t language = 0; // read only when version > 1
    std::uint64_t labelsRead = 0;
    std::uint64_t entriesRead = 0;
    std::vector<CsfLabel> labels;

    bool operator==(const CsfFile&) const = default;
};

// Throws qor::FormatError ("csf: ... at offset N") on malformed data.
CsfFile readCsf(const std::uint8_t* data, std::size_t size);
// The header's counts keep whatever difference they had from the contents.
std::vector<std::uint8_t> writeCsf(const CsfFile& file);

bool isInvertedEntry(const CsfEntry& entry);
bool hasSpeechFile(const CsfEntry& entry);

// The decoded text, up to the first unit that is 0 as stored or decoded.
std::u16string csfText(const CsfEntry& entry);
// The text with leading blanks, runs of blanks and blanks before a tab, a
// line feed or the end removed.
std::u16string tidyCsfText(const CsfEntry& entry);
// Stores the text up to its end or its first 0 unit; kind and speech stay.
void setCsfText(CsfEntry& entry, std::u16string_view text);

// The first label of that name, ASCII letter case ignored; null when none.
CsfLabel* findCsfLabel(CsfFile& file, std::string_view name);
const CsfLabel* findCsfLabel(const CsfFile& file, std::string_view name);
// Appends a label with one plain entry holding the text.
CsfLabel& addCsfLabel(CsfFile& file, std::string_view name, std::u16string_view text);

// What is wrong with a label name or a text; empty when nothing is.
std::string checkLabelName(std::string_view name);
std::string checkEntryText(std::u16string_view text, bool inverted);
// A speech file's name is printable ASCII, the space included.
std::string checkSpeechName(std::string_view name);

// The printf conversions of a text, in order ("%d", "%-5.2f"); "%%" is none.
std::vector<std::string> printfConversions(std::u16string_view text);

} // namespace qor::content
