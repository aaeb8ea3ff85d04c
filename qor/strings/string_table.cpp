#include "qor/strings/string_table.h"

#include "qor/core/byte_reader.h"
#include "qor/core/endian.h"
#include "qor/core/files.h"

#include <algorithm>

namespace qor::strings {

namespace {

constexpr std::uint32_t kMagic = 0x43534620;         // " FSC"
constexpr std::uint32_t kLabelTag = 0x4C424C20;      // " LBL"
constexpr std::uint32_t kPlain = 0x53545220;         // " RTS"
constexpr std::uint32_t kPlainExtra = 0x53545257;    // "WRTS"
constexpr std::uint32_t kInverted = 0x53747220;      // " rtS"
constexpr std::uint32_t kInvertedExtra = 0x53747257; // "WrtS"

// Leading spaces and spaces after a tab or line feed go, runs of spaces become
// one, and a space before a tab, a line feed or the end goes. Tabs and line
// feeds themselves stay.
std::u16string tidySpaces(const std::uint8_t* units, std::size_t count, bool inverted) {
    std::u16string out;
    bool lineStart = true;
    for (std::size_t i = 0; i < count; ++i) {
        const auto stored = static_cast<char16_t>(loadLe16(units + 2 * i));
        const auto u = inverted ? static_cast<char16_t>(~stored) : stored;
        // The text ends at a unit that is 0 as stored or as decoded; the units
        // after it were read all the same.
        if (stored == 0 || u == 0)
            break;
        if (u == u' ') {
            // A space never ends the start of a line: leading runs all go.
            if (!lineStart && out.back() != u' ')
                out += u;
        } else if (u == u'\t' || u == u'\n') {
            if (!out.empty() && out.back() == u' ')
                out.pop_back();
            out += u;
            lineStart = true;
        } else {
            out += u;
            lineStart = false;
        }
    }
    if (!out.empty() && out.back() == u' ')
        out.pop_back();
    return out;
}

} // namespace

StringTable::StringTable(const std::uint8_t* data, std::size_t size) {
    ByteReader r(data, size, "csf");
    if (r.u32() != kMagic)
        r.fail("not a CSF file");
    version = r.u32();
    const std::uint32_t statedLabels = r.u32();
    const std::uint32_t statedStrings = r.u32();
    r.u32(); // reserved
    if (version > 1)
        language = r.u32();

    while (!r.atEnd()) {
        if (r.u32() != kLabelTag)
            r.fail("expected LBL");
        const std::uint32_t n = r.u32();
        const std::uint32_t nameLength = r.u32();
        Label label;
        label.name = r.string(nameLength);
        // Each string record takes at least eight bytes: never reserve more
        // than the data can hold.
        label.strings.reserve(std::min<std::uint64_t>(n, r.remaining() / 8));
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::uint32_t tag = r.u32();
            if (tag != kPlain && tag != kPlainExtra && tag != kInverted && tag != kInvertedExtra)
                r.fail("unknown string tag");
            const std::uint32_t units = r.u32();
            const auto stored = r.take(std::uint64_t{units} * 2);
            Entry entry;
            entry.text = tidySpaces(stored.data(), units, tag == kInverted || tag == kInvertedExtra);
            if (tag == kPlainExtra || tag == kInvertedExtra)
                entry.extra = r.string(r.u32());
            label.strings.push_back(std::move(entry));
        }
        stringsRead += n;
        labels.push_back(std::move(label));
    }
    labelCount = statedLabels;
    stringCount = statedStrings;
    buildIndex();
}

void StringTable::buildIndex() {
    index.clear();
    index.reserve(labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i)
        index.emplace(std::string_view(labels[i].name), static_cast<std::uint32_t>(i));
    indexedCount_ = labels.size();
}

StringTable StringTable::load(const std::filesystem::path& path, const BytePatch& patch) {
    std::vector<std::uint8_t> bytes = readFile(path, kMaxGameFileBytes);
    if (patch)
        patch(bytes);
    return StringTable(bytes.data(), bytes.size());
}

const StringTable::Label* StringTable::find(std::string_view label) const noexcept {
    if (indexedCount_ == labels.size()) {
        auto it = index.find(label);
        return it == index.end() ? nullptr : &labels[it->second];
    }
    for (const Label& l : labels)
        if (LabelNameEqual{}(l.name, label))
            return &l;
    return nullptr;
}

std::optional<std::u16string_view> StringTable::text(std::string_view label) const noexcept {
    const Label* l = find(label);
    if (!l || l->strings.empty())
        return std::nullopt;
    return std::u16string_view(l->strings.front().text);
}

} // namespace qor::strings
