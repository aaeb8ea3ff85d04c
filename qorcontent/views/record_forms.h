#pragma once
// The rules behind the record panel's editing forms that need no frame: the
// rows of the table and thing forms, a record's text as the game will read
// it, the length note of a string-table text, and the sound form's reading
// of a chosen .wav.

#include "qorcontent/packs/field_docs.h"
#include "qorcontent/packs/pack_editor.h"
#include "qorcontent/views/field_values.h"

#include "qor/audio/decoders.h"
#include "qor/audio/pcm.h"
#include "qor/content/table_text.h"
#include "qor/things/thing_db.h"
#include "qorcontent/gamefiles/bitmap_font.h"
#include "qorcontent/gamefiles/character_file.h"
#include "qorcontent/gamefiles/palette.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace videotools::gui {

// One row of the table form: a key with its description, or none.
struct TableRow {
    std::string key;
    const content::FieldDoc* doc = nullptr;
};
// gamedata.bin: the one entry key `entryKey`. The others: every field the
// documentation lists for the table and section, then each key of the
// working record that it does not describe, once (ASCII case ignored).
std::vector<TableRow> tableFormRows(const TableRef& ref, std::string_view entryKey,
                                    const qor::content::TableRecord& working);

// The hover text of a documented table field: its help, where the engine
// reads it, and its reach.
std::string tableFieldTooltip(const content::FieldDoc& doc);

// The thing form's keys: each line's key once (ASCII case ignored, in line
// order), then MENUICON and PRETTYIMAGE, then keys the pack's changes of
// this type take away.
std::vector<std::string> thingFormKeys(const qor::things::ThingType& type, std::span<const content::ThingEdit> edits);

// The keys "Add a line..." offers: the thing fields the rows lack, never
// DRAW, and the fixed type keys only for a new type.
std::vector<std::string_view> addableKeys(std::span<const std::string> rowKeys, bool isNewType);

// The image an image key of a type shows: its number, or the named image
// of that name in the database; -1 for none.
std::int32_t shownImage(const qor::things::ThingDb& db, const std::optional<qor::things::ImageRef>& ref);

// A type's lines as the "Text" tab shows them.
std::string thingTypeText(const qor::things::ThingType& type);
// A table record's text from the working table; empty when it has none.
std::string tableRecordText(const qor::content::TableText& table, const TableRef& ref, std::string_view entryKey);

// Whether a text of `length` UTF-16 units is noted as longer than the
// game's own of `own` units: above 0, it allows 8 more up to 35, else a
// quarter more.
bool lengthNoted(std::size_t own, std::size_t length);

// The stem a dialog file's sound goes by: the name without its last
// extension (a leading dot alone is no extension).
std::string dialogSoundName(std::string_view fileName);
// The most bytes a chosen sound file may have.
inline constexpr std::uint64_t kMaxWaveBytes = qor::audio::kMaxSoundFileBytes;
// The chosen sound file decoded; throws with the reason (larger than
// kMaxWaveBytes, not a RIFF/WAVE file, or what the decoder says).
qor::audio::Pcm readWave(const std::filesystem::path& path);
// The status line after a sound was taken: "name: 2.0 s, 22050 Hz".
std::string soundTakenText(std::string_view fileName, const qor::audio::Pcm& sound);

// An RGBA picture; none (0 x 0) when it would pass kMaxPicture a side.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};
inline constexpr std::uint64_t kMaxPicture = 8192;
// Every glyph on a sheet of 16 cells a row, a cell the widest glyph plus 2
// wide and the height plus 2 high, ink white on clear; 48 x 1 for a font
// without glyph bytes. The size it would have, when too large, in `wanted`.
Picture glyphSheet(const content::BitmapFont& font, std::uint64_t* wantedWidth = nullptr,
                   std::uint64_t* wantedHeight = nullptr);
// The text in the font, left to right, each glyph its width plus 1 apart;
// units without a glyph are skipped (at least 1 pixel wide).
Picture fontSample(const content::BitmapFont& font, std::u16string_view text);
// Colour y at its 32 light levels in row y; each pair's mix at (x, y).
Picture shadeMapPicture(const content::Palette& palette);
Picture blendTablePicture(const content::Palette& palette);
// The cell of the 16 x 16 colour grid under a point `cell` wide cells from
// its corner; none outside.
std::optional<int> colourUnder(float x, float y, float cell);

// One image of the doll at its offset.
struct DollPiece {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};
inline constexpr std::int64_t kMaxDoll = 2048;
// The pieces laid in order over a clear canvas spanning them all; none
// without pieces, for an empty span or one above kMaxDoll a side. The
// canvas's corner in `x`, `y`.
Picture composePieces(const std::vector<DollPiece>& pieces);

// The body colour rules of the character form: a part is off when it has the
// skin's colour; ticked on it takes the first hair colour (a face part the
// hair's, when the hair is on); an edited colour equal to the skin's gets
// one more red (255: one less), so that no edit turns a part off.
bool partOn(const content::CharacterFile& character, int part);
content::CharacterColour tickedOnColour(const content::CharacterFile& character, int part);
content::CharacterColour editedColour(const content::CharacterFile& character, int part,
                                      content::CharacterColour colour);
// A colour editor's channel (0 to 1) as a byte.
std::uint8_t channelByte(float value);
// The character creator's colours: 32 of skin, 32 of hair.
const std::array<content::CharacterColour, 32>& skinSwatches();
const std::array<content::CharacterColour, 32>& hairSwatches();
// The name as the field shows it: 24 UTF-16 units' UTF-8 at most, cut on a
// character.
std::string nameFieldText(std::u16string_view name);

// 32 colour buttons in four rows of eight, the current one framed; the
// index clicked.
std::optional<int> swatchGrid(const char* label, std::span<const content::CharacterColour, 32> colours, int current,
                              float size);

} // namespace videotools::gui
