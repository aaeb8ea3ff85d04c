#pragma once

// The typed field model: one member of an object record as the property
// panel, the selection-wide apply and the automation steps see it, and the
// makers that bind a description to a member of one record kind.

#include "mapedit/document/map_document.h"
#include "qor/map/script_handler.h"
#include "qor/map/xfer_forms.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace qor::things {
class ThingDb;
class ModifierDb;
class SoundSetDb;
} // namespace qor::things

namespace qor::mapedit {

enum class FieldKind : std::uint8_t {
    Int = 0,
    Real = 1,
    Bool = 2,
    Flags = 3,
    Enum = 4,
    Text = 5,
    Handler = 6,
    TypeName = 7,
    Spell = 8,
    Ability = 9,
    GuideCreature = 10,
    Modifier = 11,
    Action = 12,
    SoundSet = 13,
    MapName = 14,
    StringKey = 15,
    Colour = 16,
    Extent = 17,
    Waypoint = 18,
    Point = 19,
    Angle = 20,
    Direction = 21,
};

// Every member present at once; a field uses only its kind's.
struct FieldValue {
    std::int64_t i = 0;
    double f = 0;
    double g = 0;
    std::string s;
    std::array<std::uint8_t, 3> rgb{};
    bool operator==(const FieldValue&) const = default;
};

struct NamedValue {
    std::int64_t value = 0;
    std::string name;
    std::string help;
    bool operator==(const NamedValue&) const = default;
};

struct FieldDesc {
    using Getter = std::function<FieldValue(const DocObject&)>;
    using Setter = std::function<void(DocObject&, const FieldValue&)>;

    std::string key;
    std::string group;
    std::string label;
    std::string help;
    FieldKind kind = FieldKind::Int;
    double min = 0;
    double max = 0;
    std::vector<NamedValue> options;
    std::int32_t list = -1;
    bool runtime = false;
    bool readOnly = false;
    // 0 through set; 1 type change, 2 extent change, 3 header-details switch.
    std::uint8_t applyAs = 0;
    Getter get;
    Setter set;

    FieldDesc() = default;
    // The kind stands between the label and the help text.
    FieldDesc(std::string key_, std::string group_, std::string label_, FieldKind kind_, std::string help_,
              double min_ = 0, double max_ = 0)
        : key(std::move(key_)),
          group(std::move(group_)),
          label(std::move(label_)),
          help(std::move(help_)),
          kind(kind_),
          min(min_),
          max(max_) {}
};

// What the field lists need besides the object; a null table counts as a
// failed look-up (the modifier table's loading is optional).
struct FieldContext {
    const things::ThingDb* things = nullptr;
    const things::ModifierDb* modifiers = nullptr;
    const things::SoundSetDb* soundSets = nullptr;
};

// Value clamps every maker and own callback shares: they never fail.
namespace fieldclamp {

inline std::int64_t clampInt(std::int64_t v, std::int64_t lo, std::int64_t hi) {
    if (v < lo)
        v = lo;
    if (v > hi)
        v = hi;
    return v;
}

// Bounds truncated toward zero, computed without overflow for any double.
inline std::int64_t boundOf(double b) {
    if (std::isnan(b))
        return 0;
    if (b >= 9.2e18)
        return std::numeric_limits<std::int64_t>::max();
    if (b <= -9.2e18)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(b);
}

// The value clamped to the bounds as a float; false for a NaN, which leaves
// the member as it was (the game would run on it).
inline bool clampReal(double v, double lo, double hi, float& out) {
    if (std::isnan(v))
        return false;
    if (v < lo)
        v = lo;
    if (v > hi)
        v = hi;
    // Past the float range, nearest would give an infinity.
    constexpr double top = std::numeric_limits<float>::max();
    if (v > top)
        v = top;
    if (v < -top)
        v = -top;
    out = static_cast<float>(v);
    return true;
}

// A finite float for an own point field: NaN is refused, infinities and
// values past the float range saturate.
inline bool finiteFloat(double v, float& out) {
    return clampReal(v, -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), out);
}

inline std::string cut(const std::string& s, std::size_t most) {
    return s.size() > most ? s.substr(0, most) : s;
}

} // namespace fieldclamp

// Binds a description to record kind X: on an object of another kind the
// getter gives the empty value and the setter does nothing.
template <class X, class G, class S>
FieldDesc on(FieldDesc d, G getter, S setter) {
    d.get = [getter](const DocObject& o) -> FieldValue {
        if (const X* rec = std::get_if<X>(&o.xfer))
            return getter(*rec);
        return {};
    };
    d.set = [setter](DocObject& o, const FieldValue& v) {
        if (X* rec = std::get_if<X>(&o.xfer))
            setter(*rec, v);
    };
    return d;
}

template <class X, class T>
FieldDesc num(std::string key, std::string group, std::string label, std::string help, T X::*member, double min,
              double max) {
    static_assert(std::is_integral_v<T> && sizeof(T) <= 4);
    FieldDesc d(std::move(key), std::move(group), std::move(label), FieldKind::Int, std::move(help), min, max);
    const std::int64_t lo = fieldclamp::boundOf(min);
    const std::int64_t hi = fieldclamp::boundOf(max);
    return on<X>(
        std::move(d),
        [member](const X& r) {
            FieldValue v;
            v.i = static_cast<std::int64_t>(r.*member);
            return v;
        },
        [member, lo, hi](X& r, const FieldValue& v) {
            // Then into the member's own range, so bounds wider than the
            // member never wrap.
            const std::int64_t c = fieldclamp::clampInt(v.i, lo, hi);
            r.*member = static_cast<T>(fieldclamp::clampInt(c, std::numeric_limits<T>::min(),
                                                            static_cast<std::int64_t>(std::numeric_limits<T>::max())));
        });
}

template <class X, class T>
FieldDesc snum16(std::string key, std::string group, std::string label, std::string help, T X::*member) {
    static_assert(std::is_integral_v<T> && sizeof(T) == 2);
    FieldDesc d(std::move(key), std::move(group), std::move(label), FieldKind::Int, std::move(help), -32768, 32767);
    return on<X>(
        std::move(d),
        [member](const X& r) {
            FieldValue v;
            v.i = static_cast<std::int16_t>(r.*member);
            return v;
        },
        [member](X& r, const FieldValue& v) {
            r.*member = static_cast<T>(static_cast<std::uint16_t>(fieldclamp::clampInt(v.i, -32768, 32767)));
        });
}

template <class X>
FieldDesc flt(std::string key, std::string group, std::string label, std::string help, float X::*member, double min,
              double max) {
    FieldDesc d(std::move(key), std::move(group), std::move(label), FieldKind::Real, std::move(help), min, max);
    return on<X>(
        std::move(d),
        [member](const X& r) {
            FieldValue v;
            v.f = r.*member;
            return v;
        },
        [member, min, max](X& r, const FieldValue& v) {
            float out = 0;
            if (fieldclamp::clampReal(v.f, min, max, out))
                r.*member = out;
        });
}

namespace fielddetail {
template <class X, class T>
FieldDesc bitsField(FieldDesc d, T X::*member, std::vector<NamedValue> options) {
    static_assert(std::is_unsigned_v<T> && sizeof(T) <= 4);
    d.min = 0;
    d.max = static_cast<double>(std::numeric_limits<T>::max());
    d.options = std::move(options);
    return on<X>(
        std::move(d),
        [member](const X& r) {
            FieldValue v;
            v.i = static_cast<std::int64_t>(r.*member);
            return v;
        },
        [member](X& r, const FieldValue& v) { r.*member = static_cast<T>(static_cast<std::uint64_t>(v.i)); });
}
} // namespace fielddetail

template <class X, class T>
FieldDesc flags(std::string key, std::string group, std::string label, std::string help, T X::*member,
                std::vector<NamedValue> bits) {
    return fielddetail::bitsField(
        FieldDesc(std::move(key), std::move(group), std::move(label), FieldKind::Flags, std::move(help)), member,
        std::move(bits));
}

template <class X, class T>
FieldDesc enumf(std::string key, std::string group, std::string label, std::string help, T X::*member,
                std::vector<NamedValue> choices) {
    return fielddetail::bitsField(
        FieldDesc(std::move(key), std::move(group), std::move(label), FieldKind::Enum, std::move(help)), member,
        std::move(choices));
}

template <class X>
FieldDesc str(std::string key, std::string group, std::string label, FieldKind kind, std::string help,
              std::string X::*member, std::size_t most) {
    FieldDesc d(std::move(key), std::move(group), std::move(label), kind, std::move(help), 0,
                static_cast<double>(most));
    return on<X>(
        std::move(d),
        [member](const X& r) {
            FieldValue v;
            v.s = r.*member;
            return v;
        },
        [member, most](X& r, const FieldValue& v) { r.*member = fieldclamp::cut(v.s, most); });
}

template <class X>
FieldDesc color(std::string key, std::string group, std::string label, std::string help, map::xfer::Colour X::*member) {
    FieldDesc d(std::move(key), std::move(group), std::move(label), FieldKind::Colour, std::move(help));
    return on<X>(
        std::move(d),
        [member](const X& r) {
            FieldValue v;
            const map::xfer::Colour& c = r.*member;
            v.rgb = {c.red, c.green, c.blue};
            return v;
        },
        [member](X& r, const FieldValue& v) {
            r.*member = {v.rgb[0], v.rgb[1], v.rgb[2]};
        });
}

// `select` gives, for a record, the handler whose function name is edited; it
// takes the record as `auto&` so that the getter may pass it read-only.
template <class X, class Select>
FieldDesc handler(std::string key, std::string group, std::string label, std::string help, Select select) {
    FieldDesc d(std::move(key), std::move(group), std::move(label), FieldKind::Handler, std::move(help), 0,
                map::maxScriptHandlerName);
    return on<X>(
        std::move(d),
        [select](const X& r) {
            FieldValue v;
            v.s = select(r).name;
            return v;
        },
        [select](X& r, const FieldValue& v) { select(r).name = fieldclamp::cut(v.s, map::maxScriptHandlerName); });
}

} // namespace qor::mapedit
