#pragma once

#include "qor/core/format_error.h"
#include "qor/json/json_value.h"

#include <string_view>

namespace qor::json {

// A reading problem: "line <n>: <problem>", labelled "json", with the line
// and the byte offset of the problem in the text as fields.
class ParseError : public qor::FormatError {
public:
    using qor::FormatError::FormatError;
    ~ParseError() override;
};

// Reads one JSON value (a leading UTF-8 byte order mark is skipped). Strict:
// standard literals and numbers only, no duplicate keys, no control bytes in
// strings, nesting at most 64 levels inside the top-level value.
Value parse(std::string_view text);

} // namespace qor::json
