#include "full_map.h"

#include "qor/map/map_writer.h"
#include "testdata/fixture_game.h"
#include "testdata/map_builder.h"
#include "testdata/test_key_table.h"

namespace qor::bench {

FullMap::FullMap() : things(testdata::fixtureThingDb()), keys(testdata::testKeyTable()) {
    testdata::MapBuilder b;
    b.info = map::MapInfo{};
    for (std::uint8_t y = 0; y < 128; ++y)
        for (std::uint8_t x = 0; x < 128; ++x) {
            map::FloorTile t;
            t.tile = static_cast<std::uint8_t>((x + y) % 2);
            // Both tiles at (127, 127) would be stored as the list's end word.
            b.floor.pairs.push_back({x, y, t, x == 127 && y == 127 ? std::nullopt : std::optional(t)});
        }
    for (int i = 0; i < 5000; ++i)
        b.addWall(static_cast<std::uint8_t>(i % 250), static_cast<std::uint8_t>(i / 250));
    for (int i = 0; i < 5000; ++i)
        b.addObject(i % 2 ? "Barrel" : "Crate", static_cast<std::uint32_t>(i + 1), 23.0f * (i % 200), 23.0f * (i / 200))
            .version = 60;
    for (std::uint32_t i = 1; i <= 300; ++i)
        b.addWaypoint(i, 10.0f * i, 20.0f);
    const auto images = map::packMapImages(map::encodeMap(b.build(), things), keys);
    path = map::saveMapFiles(folder.path(), "Full", images, "bench");
}

const FullMap& fullMap() {
    static const FullMap map;
    return map;
}

std::filesystem::path mapsFolderWithFullMap(const std::string& folder, const std::string& name) {
    const FullMap& m = fullMap();
    const auto maps = m.folder / folder;
    std::filesystem::create_directories(maps / name);
    std::filesystem::copy_file(m.path, maps / name / (name + ".map"),
                               std::filesystem::copy_options::overwrite_existing);
    // Its compressed copy too, as a saved map has: what a host sends a
    // player who downloads it.
    const auto packed = std::filesystem::path(m.path).replace_extension(".qxz");
    if (std::filesystem::exists(packed))
        std::filesystem::copy_file(packed, maps / name / (name + ".qxz"),
                                   std::filesystem::copy_options::overwrite_existing);
    return maps;
}

} // namespace qor::bench
