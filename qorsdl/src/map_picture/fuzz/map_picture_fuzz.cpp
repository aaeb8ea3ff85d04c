// Mutated map files drawn over the fixture game folder. The input's first
// byte picks whether the rest is a whole map container or patches over
// Arena2's bytes (four bytes each: offset in three, then the value); the
// result is enciphered as a map file is. Every picture is square and whole,
// or the empty picture; nothing escapes.

#include "qorsdl/src/map_picture/map_picture.h"

#include "testdata/fixture_game.h"
#include "testdata/test_key_table.h"

#include "qor/map/map_file.h"
#include "qor/map/map_writer.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Folder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("qor-map-picture-fuzz-" + std::to_string(getpid()));
    qor::things::ThingDb things;
    std::vector<std::uint8_t> arena;
    Folder() {
        qor::testdata::installTestKeyTable();
        qor::testdata::writeFixtureGame(path);
        things = qor::things::loadThingDb(path / "thing.bin", qor::testdata::testKeyTable());
        arena = qor::map::MapFile::load(path / "maps" / "Arena2" / "Arena2.map", qor::testdata::testKeyTable()).bytes();
    }
};

Folder& folder() {
    static Folder f;
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    Folder& f = folder();
    std::vector<std::uint8_t> bytes;
    if (data[0] & 1) {
        bytes.assign(data + 1, data + size);
    } else {
        bytes = f.arena;
        for (std::size_t i = 1; i + 4 <= size; i += 4) {
            const std::size_t at = static_cast<std::size_t>(data[i] | data[i + 1] << 8 | data[i + 2] << 16);
            if (at < bytes.size())
                bytes[at] = data[i + 3];
        }
    }
    bytes.resize((bytes.size() + 7) / 8 * 8, 0);
    const auto images = qor::map::packMapImages(std::move(bytes), qor::testdata::testKeyTable());
    const std::filesystem::path map = f.path / "fuzzed.map";
    std::ofstream(map, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(images.map.data()), static_cast<std::streamsize>(images.map.size()));
    const qorsdl::MapPicture picture = qorsdl::drawMapPicture(map, f.things, f.path, 64);
    if (picture.width != picture.height || picture.width < 0 || picture.width > 64 ||
        picture.rgba.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.width) * 4)
        __builtin_trap();
    return 0;
}
