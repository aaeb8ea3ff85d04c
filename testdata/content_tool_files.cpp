#include "testdata/content_tool_files.h"

#include "testdata/font_file_builder.h"
#include "testdata/palette_file_builder.h"
#include "testdata/player_file_builder.h"

#include "qor/core/files.h"

#include <string>

namespace qor::testdata {

namespace fs = std::filesystem;

namespace {

void put(std::vector<fs::path>& written, const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    qor::writeFile(path, bytes.data(), bytes.size());
    written.push_back(path);
}

// The letters A to Z and the digits, each a box of its width with a cross
// of ink, so that a sheet and a sample show every glyph.
FontSpec zorbaFont(bool newLayout) {
    FontSpec font;
    font.newLayout = newLayout;
    font.lineSpacing = 12;
    font.bytesPerRow = 1;
    font.height = 10;
    font.ranges = {{0, ' ', ' '}, {1, '0', '9'}, {11, 'A', 'Z'}};
    font.glyphs.push_back({3, {}});
    for (int i = 0; i < 36; ++i) {
        const int width = 4 + i % 4;
        FontGlyphSpec glyph{static_cast<std::uint8_t>(width), {}};
        for (int row = 0; row < 10; ++row) {
            std::string line(static_cast<std::size_t>(width), '.');
            if (row == 0 || row == 9)
                line.assign(static_cast<std::size_t>(width), '#');
            line.front() = line.back() = '#';
            if (row > 0 && row < 9)
                line[static_cast<std::size_t>(row * (width - 1) / 9)] = '#';
            glyph.rows.push_back(line);
        }
        font.glyphs.push_back(std::move(glyph));
    }
    return font;
}

} // namespace

std::vector<fs::path> writeContentToolFiles(const fs::path& folder) {
    std::vector<fs::path> written;
    const qor::player::FileInfo info = sampleFileInfo(u"Zorbatester", 1, qor::player::soloCharacter,
                                                      qor::player::SaveTime{2004, 5, 0, 6, 12, 30, 0, 0});
    written.push_back(writeCharacter(folder / "Save" / "Zorbatester.plr", fullCharacterFile(info)));

    put(written, folder / "zorbanew.fnt", bitmapFontBytes(zorbaFont(true)));
    put(written, folder / "zorbaold.fnt", bitmapFontBytes(zorbaFont(false)));

    PaletteSectionSpec colours{"PALETTE", {}};
    for (int i = 0; i < 256; ++i)
        colours.data.insert(colours.data.end(),
                            {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), std::uint8_t{128}});
    put(written, folder / "default.pal",
        paletteFileBytes({colours, paletteSection("SHADEMAP", 3), paletteSection("TRANSMAP", 5)}));

    const std::string motd = std::string("Welcome to the fixture's arena.\r\n\0Never read.\r\n", 48);
    put(written, folder / "motd.txt", std::vector<std::uint8_t>(motd.begin(), motd.end()));
    return written;
}

} // namespace qor::testdata
