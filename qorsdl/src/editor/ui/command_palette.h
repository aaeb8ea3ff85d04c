#pragma once

// How the palette's arrow keys move its highlighted row.

namespace qorsdl::editor {

enum class PaletteKey { Down, Up };

// Down stops at the last result (-1 with none), Up at the first row.
int paletteRowAfter(int row, int results, PaletteKey key);

} // namespace qorsdl::editor
