#include "qor/player/player_file.h"

#include "qor/core/byte_reader.h"
#include "qor/core/endian.h"
#include "qor/core/files.h"
#include "qor/core/format_error.h"
#include "qor/crypto/cipher.h"

#include <algorithm>
#include <system_error>

namespace qor::player {

namespace fs = std::filesystem;

namespace {

std::string tooLarge(std::uint64_t size) {
    return "character file of " + std::to_string(size) + " bytes is larger than the " +
           std::to_string(maxPlayerFileBytes >> 20) + " MiB a character file may have";
}

void appendLe(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void padTo8(std::vector<std::uint8_t>& out) {
    out.resize((out.size() + 7) / 8 * 8, 0);
}

} // namespace

const PlayerFile::Section* PlayerFile::find(std::uint32_t id) const {
    for (const Section& s : sections)
        if (s.id == id)
            return &s;
    return nullptr;
}

PlayerFile::Section* PlayerFile::find(std::uint32_t id) {
    for (Section& s : sections)
        if (s.id == id)
            return &s;
    return nullptr;
}

bool PlayerFile::stripCarriedSections() {
    const bool noGameData = std::none_of(sections.begin(), sections.end(),
                                         [](const Section& s) { return s.id == gameDataSection && !s.data.empty(); });
    std::erase_if(sections, [noGameData](const Section& s) {
        return s.id == gameDataSection || (noGameData && (s.id == spellbookSection || s.id == fieldGuideSection));
    });
    return noGameData;
}

std::vector<std::uint8_t> PlayerFile::encode() const {
    std::vector<std::uint8_t> out;
    for (const Section& s : sections) {
        if (s.id == 0)
            throw FormatError(".plr: section id 0");
        appendLe(out, s.id, 4);
        padTo8(out);
        appendLe(out, s.data.size(), 8);
        out.insert(out.end(), s.data.begin(), s.data.end());
    }
    padTo8(out);
    out.resize(out.size() + std::size_t{trailingBlocks} * 8, 0);
    return out;
}

PlayerFile parsePlayerFile(const std::uint8_t* data, std::size_t size) {
    if (size > maxPlayerFileBytes)
        throw FormatError(".plr: " + tooLarge(size), ".plr", std::nullopt);
    ByteReader r(data, size, ".plr");
    PlayerFile file;
    while (!r.atEnd()) {
        const std::uint8_t* rest = data + r.position;
        const bool moreData = std::any_of(rest, data + size, [](std::uint8_t b) { return b != 0; });
        if (!moreData) {
            const std::uint64_t left = r.remaining();
            const std::uint64_t pad = (8 - r.position % 8) % 8;
            if (left < pad || (left - pad) % 8 != 0 || left - pad > 2047)
                r.fail("unexpected trailing bytes");
            file.trailingBlocks = static_cast<std::uint8_t>((left - pad) / 8);
            return file;
        }
        const std::uint32_t id = r.u32();
        if (id == 0) {
            r.position -= 4;
            r.fail("section id 0 before non-zero data");
        }
        if (r.position % 8 != 0) {
            auto padding = r.take(8 - r.position % 8);
            if (std::any_of(padding.begin(), padding.end(), [](std::uint8_t b) { return b != 0; }))
                r.fail("non-zero padding after section id");
        }
        const std::uint64_t length = r.u64();
        if (length > r.remaining())
            r.fail("section larger than the file");
        auto bytes = r.take(length);
        file.sections.push_back({id, {bytes.begin(), bytes.end()}});
    }
    return file;
}

std::vector<std::uint8_t> readPlayerFileBytes(const fs::path& path) {
    std::error_code ec;
    fs::path found = path;
    if (!fs::exists(found, ec))
        found = resolveIgnoringCase(path);
    const std::uintmax_t size = fs::file_size(found, ec);
    if (!ec && size > maxPlayerFileBytes)
        throw FormatError(path.string() + ": " + tooLarge(size));
    // The read itself is bounded too: the file may have grown since it was
    // measured (or been no regular file to measure).
    try {
        return readFile(path, maxPlayerFileBytes);
    } catch (const std::system_error& e) {
        if (e.code() != std::errc::file_too_large)
            throw;
        throw FormatError(path.string() + ": character file larger than the " +
                          std::to_string(maxPlayerFileBytes >> 20) + " MiB a character file may have");
    }
}

void encipherPlayerBytes(std::vector<std::uint8_t>& bytes, const StockKeys& keys) {
    gameFileCipher(kPlayerKey, keys).encipher(bytes.data(), bytes.size());
}

void decipherPlayerBytes(std::vector<std::uint8_t>& bytes, const StockKeys& keys) {
    gameFileCipher(kPlayerKey, keys).decipher(bytes.data(), bytes.size());
}

PlayerFile loadPlayerFile(const fs::path& path, const StockKeys& keys) {
    std::vector<std::uint8_t> bytes = readPlayerFileBytes(path);
    if (bytes.size() % 8 != 0)
        throw FormatError(path.string() + ": size is not a multiple of the cipher block");
    decipherPlayerBytes(bytes, keys);
    return parsePlayerFile(bytes.data(), bytes.size());
}

void writePlayerFile(const fs::path& path, const PlayerFile& file, const StockKeys& keys) {
    std::vector<std::uint8_t> bytes = file.encode();
    if (bytes.size() > maxPlayerFileBytes)
        throw FormatError(".plr: " + tooLarge(bytes.size()));
    encipherPlayerBytes(bytes, keys);
    writeFile(path, bytes.data(), bytes.size());
}

} // namespace qor::player
