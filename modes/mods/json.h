#pragma once

// The reading of mode.json: the one JSON document model (qor/json) read by
// mode.json's rules. Vertical tabs and form feeds are white space, a
// repeated key's later value wins, and every fault is one ParseError naming
// the fault and its line.

#include "qor/json/json_reader.h"
#include "qor/json/json_value.h"

#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace qor::modes::script::json {

// "{message} (line N)".
class ParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using Value = qor::json::Value;
using Kind = qor::json::Kind;

// At most this many arrays and objects enclose a value.
inline constexpr int kMaxDepth = 64;

Value parse(const char* bytes, std::size_t size);
Value parse(std::string_view text);

} // namespace qor::modes::script::json
