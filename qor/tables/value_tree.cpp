#include "qor/tables/value_tree.h"

#include <stdexcept>

namespace qor {

std::string_view describeKind(ValueTree::Kind kind) noexcept {
    switch (kind) {
        case ValueTree::Kind::Nil:
            return "nil";
        case ValueTree::Kind::Boolean:
            return "a boolean";
        case ValueTree::Kind::Number:
            return "a number";
        case ValueTree::Kind::String:
            return "a string";
        case ValueTree::Kind::Table:
            return "a table";
    }
    return "?";
}

void ValueTree::expect(Kind kind) const {
    if (kind_ != kind) {
        std::string message = path_;
        message += " is ";
        message += describeKind(kind_);
        message += ", not ";
        message += describeKind(kind);
        throw std::runtime_error(message);
    }
}

void ValueTree::setPath(std::string path) {
    path_ = std::move(path);
    for (auto& [name, child] : fields_)
        child.setPath(path_.empty() ? name : path_ + "." + name);
}

ValueTree& ValueTree::set(std::string_view name, ValueTree value) {
    expect(Kind::Table);
    auto it = fields_.find(name);
    if (it == fields_.end())
        it = fields_.emplace(std::string(name), ValueTree()).first;
    it->second = std::move(value);
    it->second.setPath(path_.empty() ? std::string(name) : path_ + "." + std::string(name));
    return it->second;
}

const ValueTree* ValueTree::find(std::string_view name) const noexcept {
    if (kind_ != Kind::Table)
        return nullptr;
    const auto it = fields_.find(name);
    return it == fields_.end() ? nullptr : &it->second;
}

const ValueTree& ValueTree::field(std::string_view name) const {
    expect(Kind::Table);
    if (const ValueTree* v = find(name))
        return *v;
    std::string message = path_;
    message += " has no ";
    message += name;
    throw std::runtime_error(message);
}

const ValueTree::Fields& ValueTree::fields() const {
    expect(Kind::Table);
    return fields_;
}

bool ValueTree::asBool() const {
    expect(Kind::Boolean);
    return boolean_;
}

double ValueTree::asNumber() const {
    expect(Kind::Number);
    return number_;
}

const std::string& ValueTree::asString() const {
    expect(Kind::String);
    return string_;
}

} // namespace qor
