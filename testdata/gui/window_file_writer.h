#pragma once

// Writes a window description as window-file text that reads back to the
// same description: the root's colours and font as the file-wide defaults,
// then the window blocks, each key written only where it differs from what
// the reader would give without it, children in CHILD blocks.

#include "qorsdl/src/gui/window_file.h"

#include <filesystem>
#include <string>

namespace qor::testdata {

// std::invalid_argument for what the format cannot hold: a value with a
// semicolon, a line break, runs of spaces or more than 255 characters; an
// image named "NULL"; a type word that does not give the type; data of
// another type; flags without a name; a colour with a fourth byte other than
// the transparent one; the number -2147483648.
std::string writeWindowFile(const qorsdl::gui::WindowDesc& desc);

// Writes the text to folder / name (replacing the file) and returns the path.
std::filesystem::path writeWindowFileTo(const std::filesystem::path& folder, const std::string& name,
                                        const qorsdl::gui::WindowDesc& desc);

// The chat entry's window file: a USER window holding the entry field 9201.
qorsdl::gui::WindowDesc chatEntryWindow();

} // namespace qor::testdata
