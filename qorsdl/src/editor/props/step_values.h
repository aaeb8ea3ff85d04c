#pragma once

// What the property steps and the number boxes read and write, apart from
// Dear ImGui: a typed value from a step's text, the number a box commits,
// and the line a field dump logs. Every reader saturates instead of
// overflowing, and a value that is not a finite number makes no change.

#include "mapedit/fields/shared_fields.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorsdl::props {

struct StepValue {
    qor::mapedit::FieldValue value;
    std::uint64_t mask = ~std::uint64_t{0};
};

// VALUE of "prop:NAME=VALUE" read by the field's kind over its common
// value; none when a number in it is not finite.
std::optional<StepValue> readStepValue(const qor::mapedit::SharedField& field, std::string_view text);

// A decimal or "0x"/leading-0 integer, saturating at the 64-bit bounds; 0
// when no digit starts the text.
std::int64_t readInteger(std::string_view text, int base = 0);
std::uint64_t readUnsigned(std::string_view text, int base = 0);
// An int of a scanf-like list, saturating at the 32-bit bounds; none when no
// number starts there. `next` gets the text after the number.
std::optional<std::int32_t> readInt32(std::string_view text, std::string_view* next = nullptr);

// A decimal number typed into a box, blanks around it allowed; none when the
// text is empty, hexadecimal, holds anything else, or is not a finite number.
std::optional<double> readNumber(std::string_view text);
// A box's committed number: whole numbers rounded half away from zero, then
// clamped with min(max, max(min, v)); none for a value that is not finite.
std::optional<double> committedNumber(double v, bool whole, double min, double max);
// What the status bar says when a typed number was past the field's bounds
// and the box stored the bound instead; none when it was within them.
std::optional<std::string> clampedNote(const std::string& label, double typed, bool whole, double min, double max);

// What Enter in a name list's filter picks: of the names shown (indexes into
// `names`), the only one, or the one that is the filter itself (`needle`,
// lower case) in any case; none otherwise.
std::optional<int> enteredChoice(const std::vector<std::string>& names, const std::vector<int>& shown,
                                 const std::string& needle);

// "i %lld f %.6f g %.6f rgb %d,%d,%d", cut to 95 characters.
std::string valueText(const qor::mapedit::FieldValue& value);
// The whole dump line after "prop-dump: ".
std::string dumpLine(const std::string& objectLabel, const std::string& name, const qor::mapedit::FieldValue& value);

} // namespace qorsdl::props
