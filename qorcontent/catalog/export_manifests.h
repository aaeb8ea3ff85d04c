#pragma once

#include <string_view>

namespace videotools {

struct CatalogEntry;
struct JsonWriter;
struct Sequence;
struct SourceFiles;

inline constexpr std::string_view kExportFormat = "vovavuva-export";
inline constexpr int kExportFormatVersion = 1;

// The members "source", "entry" and "masks" of the export manifests, and the
// sequence members written into the object open in the writer.
void writeSourceJson(JsonWriter& json, const SourceFiles& files);
void writeEntryJson(JsonWriter& json, const CatalogEntry& entry);
void writeSequenceJson(JsonWriter& json, const Sequence& sequence);
void writeMaskLegendJson(JsonWriter& json);

// Whether an info text is written as a bare JSON number: digits with at most
// one "-" in front, and no leading zero unless it is the only digit.
bool isJsonWholeNumber(std::string_view text);

} // namespace videotools
