#pragma once

#include "qorsdl/src/editor/json/json_value.h"

#include <stdexcept>
#include <string_view>

namespace qorsdl::editor::json {

// A reading problem: "line <n>: <problem>".
class ParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    ~ParseError() override;
};

// Reads one JSON value (a leading UTF-8 byte order mark is skipped). Strict:
// standard literals and numbers only, no duplicate keys, no control bytes in
// strings, nesting at most 64 levels inside the top-level value.
Value parse(std::string_view text);

} // namespace qorsdl::editor::json
