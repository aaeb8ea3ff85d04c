#pragma once
// A plain data value as the engine reads it from a script's data table: nil, a
// boolean, a number, a string, or a table of named fields kept in byte order of
// their names. Every value knows its path from the root for messages: a field's
// path is its parent's path, a full stop and its name (the name alone under the
// root, whose own path is empty).

#include <map>
#include <string>
#include <string_view>
#include <type_traits>

namespace qor {

class ValueTree {
public:
    enum class Kind : unsigned char { Nil, Boolean, Number, String, Table };
    using Fields = std::map<std::string, ValueTree, std::less<>>;

    ValueTree() = default; // nil
    explicit ValueTree(bool value) : kind_(Kind::Boolean), boolean_(value) {}
    template <typename T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>, int> = 0>
    explicit ValueTree(T value) : kind_(Kind::Number), number_(static_cast<double>(value)) {}
    explicit ValueTree(std::string value) : kind_(Kind::String), string_(std::move(value)) {}
    explicit ValueTree(std::string_view value) : ValueTree(std::string(value)) {}
    explicit ValueTree(const char* value) : ValueTree(std::string(value)) {}

    static ValueTree table() {
        ValueTree t;
        t.kind_ = Kind::Table;
        return t;
    }

    Kind kind() const noexcept { return kind_; }
    const std::string& path() const noexcept { return path_; }

    // Adds or replaces a field of a table (throws std::runtime_error when this is
    // no table) and gives the stored value, and everything under it, its path.
    ValueTree& set(std::string_view name, ValueTree value);

    // A field by name, or null (also when this is no table).
    const ValueTree* find(std::string_view name) const noexcept;

    // These throw std::runtime_error naming the path: field: path, " has no "
    // and the name; the others: path, " is ", the kind held, ", not " and the
    // kind asked ("a table", "a string", ...).
    const ValueTree& field(std::string_view name) const;
    const Fields& fields() const;
    bool asBool() const;
    double asNumber() const;
    const std::string& asString() const;

private:
    void expect(Kind kind) const;
    void setPath(std::string path);

    Kind kind_ = Kind::Nil;
    bool boolean_ = false;
    double number_ = 0;
    std::string string_;
    Fields fields_;
    std::string path_;
};

// "nil", "a boolean", "a number", "a string" or "a table".
std::string_view describeKind(ValueTree::Kind kind) noexcept;

} // namespace qor
