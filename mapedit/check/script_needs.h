#pragma once

// Whether a map's compiled script needs this engine's server: scripts that
// use object variables crash the stock game.

#include <optional>
#include <string>

namespace qor::mapedit {

class MapDocument;
struct Sidecar;

// The reason when the document's compiled script parses and uses object
// variables; none otherwise, also when it doesn't parse.
std::optional<std::string> needsQorCoreReason(const MapDocument& doc);

// Sets the sidecar's "needsQorCore" field to that reason, or removes it.
void noteScriptNeeds(Sidecar& sidecar, const MapDocument& doc);

} // namespace qor::mapedit
