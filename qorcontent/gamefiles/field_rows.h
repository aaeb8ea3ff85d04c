#pragma once
// The rows of a record form (a label and a value, an optional note, and what
// the view may play), and the value texts every record kind's form shares.

#include "qor/strings/string_table.h"
#include "qor/tables/monster_db.h"
#include "qor/things/images.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace videotools::content {

struct FieldRow {
    enum Kind : std::uint8_t {
        Plain = 0,
        Sound = 1, // the value names a sound the view offers to play
        Files = 2, // `files` holds the stems the view offers to play
    };
    std::string label;
    std::string value;
    std::string note;
    Kind kind = Plain;
    std::vector<std::string> files;
};

// Appends rows to a list it does not own.
class FieldRowWriter {
public:
    explicit FieldRowWriter(std::vector<FieldRow>& rows) : rows_(rows) {}

    void add(std::string label, std::string value, std::string note = {});
    void addSound(std::string label, std::string soundName);
    // A "Files" row: the names joined with ", ", each name's stem to play.
    void addFiles(const std::vector<std::string>& names);
    // A row only when the value is set.
    void addIfSet(std::string label, std::optional<std::int16_t> value);
    void addIfSet(std::string label, std::optional<std::uint8_t> value);

private:
    std::vector<FieldRow>& rows_;
};

// The items with `separator` before each one once the text is not empty.
std::string joinText(const std::vector<std::string>& items, std::string_view separator);
// Each value in its shortest form that reads back the same, joined with ", ".
std::string joinNumbers(const std::vector<float>& values);
// The shortest text that reads back as the same float, fixed or scientific
// (whichever is shorter; fixed on a tie).
std::string floatText(float value);
// "none" for 0, the stock name of the id, else "#" and the id unsigned.
std::string soundText(std::int32_t id);
// "#" and the index, else the name, else "none".
std::string imageText(const qor::things::ImageRef& image);
// The string table's text for the key; the key itself without a table or
// when the table lacks it; empty for an empty key.
std::string stringText(const qor::strings::StringTable* table, std::string_view key);

// The 29 rows of a monster record, in the monster table's key order.
void monsterRows(std::vector<FieldRow>& rows, const qor::things::MonsterRecord* solo,
                 const qor::things::MonsterRecord* arena);

// Rows of values read from the solo and the arena monster tables (either
// record may be absent): one text when both sides agree, else both.
class SoloArenaRows {
public:
    SoloArenaRows(const qor::things::MonsterRecord* solo, const qor::things::MonsterRecord* arena,
                  std::vector<FieldRow>& rows)
        : solo_(solo), arena_(arena), rows_(rows) {}

    void addInt(std::string label, std::int32_t qor::things::MonsterRecord::*field);
    void addFloat(std::string label, float qor::things::MonsterRecord::*field);

private:
    friend void monsterRows(std::vector<FieldRow>&, const qor::things::MonsterRecord*,
                            const qor::things::MonsterRecord*);

    // One row of any field: `text` writes one side's value.
    template <class Text>
    void addText(std::string label, Text&& text) {
        addSides(std::move(label), solo_ ? text(*solo_) : std::string("-"), arena_ ? text(*arena_) : std::string("-"));
    }

    void addSides(std::string label, std::string solo, std::string arena);

    const qor::things::MonsterRecord* solo_;
    const qor::things::MonsterRecord* arena_;
    std::vector<FieldRow>& rows_;
};

} // namespace videotools::content
