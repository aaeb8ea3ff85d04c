#pragma once

// The refusal that the application of a character file raises from inside
// a section when the world will not take what the file holds; caught where
// the file is applied and never let out of it.

namespace qor::server {

struct ApplyRefused {};

} // namespace qor::server
