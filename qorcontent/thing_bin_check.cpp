#include "qorcontent/thing_bin_check.h"

#include "qorcontent/thing_bin_records.h"
#include "qorcontent/thing_bin_writer.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/core/format_error.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

namespace videotools::content {

namespace {

namespace things = qor::things;

std::string shortText(qor::ByteReader& in) {
    std::uint8_t n = in.u8();
    return in.string(n);
}

void readAvntKeys(qor::ByteReader& in, std::vector<std::uint8_t>& keys) {
    shortText(in); // name
    for (;;) {
        std::uint8_t key = in.u8();
        if (key == 0)
            return;
        keys.push_back(key);
        switch (key) {
            case 6:
            case 9:
            case 10:
                in.take(2);
                break;
            case 8:
                in.take(8);
                break;
            case 7:
                while (!shortText(in).empty()) {
                }
                break;
            default:
                in.take(1);
                break;
        }
    }
}

std::vector<TypePart> readTypeParts(qor::ByteReader& in) {
    std::vector<TypePart> parts;
    shortText(in); // name
    std::uint64_t lines = 0;
    for (;;) {
        std::string line = shortText(in);
        if (line.empty())
            break;
        int kind = typeMarkerKind(line);
        if (kind < 0) {
            ++lines;
            continue;
        }
        TypePart part;
        part.position = lines;
        part.line = std::move(line);
        part.kind = static_cast<std::uint8_t>(kind);
        if (kind == kDrawPart) {
            things::DrawRecord draw;
            draw.kindName = shortText(in);
            in.align(8);
            std::uint64_t n = in.u64();
            auto bytes = in.take(n);
            draw.bytes.assign(bytes.begin(), bytes.end());
            part.ownDraw = std::move(draw);
        } else {
            part.ownImage = things::readImageRef(in);
        }
        parts.push_back(std::move(part));
    }
    // The last sub-record of each kind holds the database's data.
    for (std::uint8_t kind = kDrawPart; kind <= kPrettyImagePart; ++kind) {
        auto last = std::find_if(parts.rbegin(), parts.rend(), [&](const TypePart& p) { return p.kind == kind; });
        if (last != parts.rend()) {
            last->ownDraw.reset();
            last->ownImage.reset();
        }
    }
    return parts;
}

std::string hexDump(const std::uint8_t* bytes, std::uint64_t n) {
    std::string text;
    for (std::uint64_t i = 0; i < n; ++i)
        text += fmt::format("{:02x} ", bytes[i]);
    return text;
}

[[noreturn]] void failWriteBack(const std::string& tag, std::uint64_t s, const std::uint8_t* data, std::uint64_t size,
                                const std::vector<std::uint8_t>& out) {
    const std::uint64_t w = out.size();
    const std::uint64_t end = std::min(w, size);
    std::uint64_t j = s;
    while (j < end && data[j] == out[j])
        ++j;
    const std::uint64_t off = std::max<std::uint64_t>(j, 8) - 8;
    const std::uint64_t len = std::min<std::uint64_t>({24, w - off, size - off});
    throw qor::FormatError(fmt::format(
        "thing.bin: section {} at {} doesn't write back as it was read (from byte {} of it; file {}/ written {})", tag,
        s, j - s, hexDump(data + off, len), hexDump(out.data() + off, len)));
}

} // namespace

ThingBinLayout checkThingBin(const std::uint8_t* data, std::uint64_t size, const things::ThingDb& db) {
    qor::ByteReader in(data, size, "thing.bin");
    qor::ByteWriter out;
    ThingBinLayout layout;
    std::uint64_t floors = 0, edges = 0, walls = 0, sounds = 0, overrides = 0, spells = 0, abilities = 0, images = 0,
                  types = 0;

    while (in.remaining() >= 4) {
        const std::uint64_t s = in.position;
        auto raw = in.take(4);
        if (raw[0] == 0 && raw[1] == 0 && raw[2] == 0 && raw[3] == 0) {
            layout.complete = true;
            return layout;
        }
        const std::string tag{char(raw[3]), char(raw[2]), char(raw[1]), char(raw[0])};

        ThingBinSection entry;
        std::uint64_t typeIndex = 0;
        if (tag == "FLOR") {
            entry = {kFloorSection, floors++, 1};
        } else if (tag == "EDGE") {
            entry = {kEdgeSection, edges++, 1};
        } else if (tag == "WALL") {
            entry = {kWallSection, walls++, 1};
        } else if (tag == "AUD ") {
            // A reader takes a negative count as none; the writer then writes 0,
            // so such a section fails the comparison below.
            auto count = static_cast<std::int32_t>(in.u32());
            std::uint64_t c = count < 0 ? 0 : std::uint64_t(count);
            entry = {kSoundSection, sounds, c};
            sounds += c;
        } else if (tag == "AVNT") {
            layout.avntKeys.resize(overrides + 1);
            readAvntKeys(in, layout.avntKeys[overrides]);
            entry = {kSoundOverrideSection, overrides++, 1};
        } else if (tag == "SPEL") {
            std::uint64_t c = in.u32();
            entry = {kSpellSection, spells, c};
            spells += c;
        } else if (tag == "ABIL") {
            std::uint64_t c = in.u32();
            entry = {kAbilitySection, abilities, c};
            abilities += c;
        } else if (tag == "IMAG") {
            std::uint64_t c = in.u32();
            entry = {kImageSection, images, c};
            images += c;
        } else if (tag == "THNG") {
            layout.typeParts.push_back(readTypeParts(in));
            typeIndex = types;
            entry = {kTypeSection, types++, 1};
        } else {
            in.fail("unknown section tag");
        }

        putThingBinSection(out, db, layout.typeParts, layout.avntKeys, entry, typeIndex);
        const std::uint64_t w = out.bytes.size();
        if (w > size || !std::equal(data + s, data + w, out.bytes.begin() + s))
            failWriteBack(tag, s, data, size, out.bytes);
        in.take(w - in.position);
        layout.sections.push_back(entry);
    }
    in.fail("no end tag");
}

} // namespace videotools::content
