#pragma once
// The forms of the records that come from the text tables, the string table
// and the sound bag; recordFields (record_fields.h) dispatches to them. Each
// adds nothing when its table is not loaded or the id lies outside it (the
// monster form excepted: it shows what each side lacks as "-").

#include "qorcontent/gamefiles/field_rows.h"
#include "qorcontent/gamefiles/game_files.h"

#include <cstdint>
#include <string>
#include <vector>

namespace videotools::content {

// A sample stored in more bytes than this is not decoded for its form: its
// loudness is not measured.
inline constexpr std::uint32_t kMaxMeasuredSampleBytes = std::uint32_t{16} << 20;

// A weapon (armour false) or armour definition of modifier.bin.
void itemDefinitionRows(std::vector<FieldRow>& rows, const GameFiles& files, bool armour, std::uint32_t id);
void modifierRows(std::vector<FieldRow>& rows, const GameFiles& files, std::uint32_t id);
void tuningRows(std::vector<FieldRow>& rows, const GameFiles& files, std::uint32_t id);
// The solo reading's monster `id` beside the arena reading's of its name.
void monsterRecordRows(std::vector<FieldRow>& rows, const GameFiles& files, std::uint32_t id);
void soundSetRows(std::vector<FieldRow>& rows, const GameFiles& files, std::uint32_t id);
void stringRows(std::vector<FieldRow>& rows, const GameFiles& files, std::uint32_t id);
// Decodes the sample (unless stored in more than kMaxMeasuredSampleBytes)
// for its length and loudness; a decode failure becomes the loudness row.
void sampleRows(std::vector<FieldRow>& rows, const GameFiles& files, std::uint32_t id);

// "peak {:.1f} dB, RMS {:.1f} dB" of interleaved 16-bit samples, full scale
// being 0 dB and silence -120.0 dB.
std::string loudnessText(const std::vector<std::int16_t>& samples);

} // namespace videotools::content
