#pragma once

// The strict JSON reader of mode.json: one value, every fault one ParseError
// naming the fault and its line, arrays and objects in shared containers.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qor::modes::script::json {

// "{message} (line N)".
class ParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Value {
    enum Kind : std::uint8_t { Null = 0, Bool = 1, Number = 2, String = 3, Array = 4, Object = 5 };
    using Members = std::map<std::string, Value, std::less<>>;

    Kind kind = Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::shared_ptr<std::vector<Value>> array;
    std::shared_ptr<Members> object;

    // The member's value; null when absent or when this is no object.
    const Value* find(std::string_view key) const;
};

// At most this many arrays and objects enclose a value.
inline constexpr int kMaxDepth = 64;

Value parse(const char* bytes, std::size_t size);
Value parse(std::string_view text);

} // namespace qor::modes::script::json
