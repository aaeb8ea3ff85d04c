#pragma once

#include "qor/json/json_value.h"

#include <string>

namespace qor::json {

// The value in the editor's readable layout: objects one member a line indented
// by two spaces, short arrays of scalars and small objects inside arrays on one
// line (at most 110 columns); UTF-8 written as it is; ends with a line feed.
std::string write(const Value& value);

} // namespace qor::json
