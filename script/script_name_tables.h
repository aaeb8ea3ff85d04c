#pragma once
// The name tables some builtins take text from: the effects Effect sends
// (named after the message table's MSG_FX_ rows), the subclass flag names of
// HasSubclass and the dialog types of SetDialog. The builtins and the name
// references read the same tables, so both sides always agree.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qor::script {

enum class EffectKind : std::uint8_t {
    none = 0,
    point = 1,
    ray = 2,
    burst = 3,
    screenShake = 4,
};

// None outside the codes 129 to 154.
EffectKind effectKindOf(std::uint8_t code) noexcept;

struct FxEffect {
    std::string_view name; // without "MSG_FX_"
    std::uint8_t code = 0;
    EffectKind kind = EffectKind::none;
};

// The effects of the codes 126 to 154, in code order.
std::span<const FxEffect> fxEffects();
// The code of the effect so named, ignoring ASCII case; 0 when none.
std::uint8_t effectCodeByName(std::string_view name);

struct SubclassTable {
    std::string_view kind;
    std::vector<std::string_view> flags; // bit 0 first
};
const std::vector<SubclassTable>& subclassTables();

struct DialogType {
    std::string_view name;
    std::uint8_t value = 0;
    std::string_view description;
};
std::span<const DialogType> dialogTypes() noexcept;
// Case counts; the name is cut at its first NUL; 0 when none.
std::uint8_t dialogTypeByName(std::string_view name) noexcept;

} // namespace qor::script
