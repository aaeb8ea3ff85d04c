#pragma once

// The user's own object categories and the "categories.xml" file that keeps
// them: named lists of include and exclude rules over the palette's types.
// The file's form is the XML an older community map editor wrote, read by a
// tolerant tag scanner so that such files load unchanged.

#include "mapedit/placing/type_palette.h"

#include <string>
#include <string_view>
#include <vector>

namespace qor::mapedit {

struct CategoryRule {
    bool include = true;
    std::string kind; // upper case when read from a file
    std::string value;

    bool operator==(const CategoryRule&) const = default;
};

struct Category {
    std::string name;
    std::vector<CategoryRule> rules;

    bool operator==(const Category&) const = default;
};

// The categories of a file's whole text, in file order. FormatError
// "categories.xml: no ThemeCategories element" when it has no root element.
std::vector<Category> readCategories(std::string_view text);
// The file's whole text for these categories.
std::string writeCategories(const std::vector<Category>& categories);
// The names of the palette types the category's rules select, each once, in
// byte order.
std::vector<std::string> categoryMembers(const Category& category, const TypePalette& palette);
// Whether one palette entry matches a rule's kind and value.
bool ruleMatches(std::string_view kind, std::string_view value, const TypePalette::Entry& entry);

std::string xmlEscape(std::string_view text);
std::string xmlUnescape(std::string_view text);
// The value of the attribute in a tag's text (names without regard to
// case); empty when it is absent.
std::string xmlAttribute(std::string_view tag, std::string_view name);

} // namespace qor::mapedit
