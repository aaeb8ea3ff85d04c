// Arbitrary bytes as a save slot's character file: the header walk of the
// save list reads them (enciphered, as they lie on disk, plus a partial
// block) and never throws, and a valid entry with a header agrees with the
// container's own reading of the same bytes.

#include "qor/crypto/cipher.h"
#include "qor/player/player_file.h"
#include "qor/player/save_list.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const qor::testdata::TempFolder folder{"qor-save-header-fuzz"};
    static const qor::StockKeys keys(qor::testdata::testKeyTable());
    static const qor::Blowfish cipher = qor::gameFileCipher(qor::kPlayerKey, keys);
    const std::filesystem::path path = folder / "Player.plr";

    std::vector<std::uint8_t> plain(data, data + size);
    const std::size_t whole = size / 8 * 8;
    std::vector<std::uint8_t> onDisk(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(whole));
    cipher.encipher(onDisk.data(), onDisk.size());
    onDisk.insert(onDisk.end(), plain.begin() + whole, plain.end());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(onDisk.data()), static_cast<std::streamsize>(onDisk.size()));

    qor::player::SaveEntry entry;
    qor::player::readSaveHeader(entry, path, keys);
    if (entry.folder != "" || entry.file != path)
        __builtin_trap();
    if (entry.hasFileInfo && entry.info.version > 12)
        __builtin_trap();
    // A file the container reads whole walks to a clean end with the same
    // header (the last FileInfo read, the container's first when alone).
    try {
        const qor::player::PlayerFile file = qor::player::parsePlayerFile(plain.data(), whole);
        std::size_t infos = 0;
        for (const auto& section : file.sections)
            infos += section.id == qor::player::fileInfoSection;
        if (infos == 1) {
            const auto& section = *file.find(qor::player::fileInfoSection);
            bool parsed = true;
            qor::player::FileInfo info;
            try {
                info = qor::player::readFileInfo(section.data.data(), section.data.size());
            } catch (const std::exception&) {
                parsed = false;
            }
            if (parsed && info.version <= 12 && (!entry.valid || !entry.hasFileInfo || !(entry.info == info)))
                __builtin_trap();
            if (!parsed && entry.valid)
                __builtin_trap();
        }
    } catch (const std::exception&) {
    }
    return 0;
}
