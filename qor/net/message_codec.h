#pragma once

// The shape shared by every message codec: a record lists its fields once (in a
// .def file, expanded into the record and into its visitFields function), and
// encode, decode and encodedSize all walk that one list, so they cannot drift.

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace qor::net {

// bytes[n]: copied as they are.
template <std::size_t N>
using Bytes = std::array<std::uint8_t, N>;
// text8[n]: 8-bit characters, zero-filled to the end of the field.
template <std::size_t N>
using Text8 = std::array<char, N>;
// text16[n]: n UTF-16 units, little-endian on the wire, zero-filled.
template <std::size_t N>
using Text16 = std::array<char16_t, N>;
// tail: everything to the end of the message.
using Tail = std::vector<std::uint8_t>;

// A last field that one direction leaves out: read only while data remains.
template <class T>
struct Trailing {
    T value{};
    bool present = true;
    friend bool operator==(const Trailing&, const Trailing&) = default;
};

// Trailing fields that an older, shorter form of a message leaves out: read
// only when all of them are there, otherwise none of them. T is a group with
// its own visitFields.
template <class T>
struct IfWhole {
    T value{};
    bool present = true;
    friend bool operator==(const IfWhole&, const IfWhole&) = default;
};

template <class M>
concept MessageRecord = requires(M& m) {
    { M::kCode } -> std::convertible_to<std::uint8_t>;
    visitFields(m, [](auto&) {});
};

namespace codec_detail {

template <class T>
struct IsStdArray : std::false_type {};
template <class E, std::size_t N>
struct IsStdArray<std::array<E, N>> : std::true_type {};
template <class T>
struct IsTrailing : std::false_type {};
template <class T>
struct IsTrailing<Trailing<T>> : std::true_type {};
template <class T>
struct IsIfWhole : std::false_type {};
template <class T>
struct IsIfWhole<IfWhole<T>> : std::true_type {};
template <class T>
concept FieldGroup = requires(T& t) {
    visitFields(t, [](auto&) {});
};

template <class T>
std::size_t wireSize(const T& value);

template <class T>
void put(ByteWriter& w, const T& value) {
    if constexpr (std::is_same_v<T, std::uint8_t>) {
        w.putBytes(&value, 1);
    } else if constexpr (std::is_same_v<T, std::uint16_t>) {
        w.putU16(value);
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
        w.putU32(value);
    } else if constexpr (std::is_same_v<T, float>) {
        w.putF32(value);
    } else if constexpr (std::is_same_v<T, Tail>) {
        w.putBytes(value.data(), value.size());
    } else if constexpr (IsTrailing<T>::value || IsIfWhole<T>::value) {
        if (value.present)
            put(w, value.value);
    } else if constexpr (FieldGroup<T>) {
        visitFields(value, [&](const auto& field) { put(w, field); });
    } else if constexpr (IsStdArray<T>::value) {
        using E = typename T::value_type;
        if constexpr (std::is_same_v<E, char16_t>) {
            std::array<std::uint8_t, std::tuple_size_v<T> * 2> raw{};
            for (std::size_t i = 0; i < value.size(); ++i) {
                raw[2 * i] = static_cast<std::uint8_t>(value[i] & 0xFF);
                raw[2 * i + 1] = static_cast<std::uint8_t>(value[i] >> 8);
            }
            w.putBytes(raw.data(), raw.size());
        } else {
            static_assert(sizeof(E) == 1);
            w.putBytes(value.data(), value.size());
        }
    } else {
        static_assert(sizeof(T) == 0, "no wire form for this field type");
    }
}

template <class T>
void get(ByteReader& r, T& value) {
    if constexpr (std::is_same_v<T, std::uint8_t>) {
        value = r.u8();
    } else if constexpr (std::is_same_v<T, std::uint16_t>) {
        value = r.u16();
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
        value = r.u32();
    } else if constexpr (std::is_same_v<T, float>) {
        value = r.f32();
    } else if constexpr (std::is_same_v<T, Tail>) {
        auto rest = r.take(r.remaining());
        value.assign(rest.begin(), rest.end());
    } else if constexpr (IsTrailing<T>::value) {
        value.present = !r.atEnd();
        value.value = {};
        if (value.present)
            get(r, value.value);
    } else if constexpr (IsIfWhole<T>::value) {
        value.value = {};
        value.present = r.remaining() >= wireSize(value.value);
        if (value.present)
            get(r, value.value);
    } else if constexpr (FieldGroup<T>) {
        visitFields(value, [&](auto& field) { get(r, field); });
    } else if constexpr (IsStdArray<T>::value) {
        using E = typename T::value_type;
        if constexpr (std::is_same_v<E, char16_t>) {
            auto raw = r.take(value.size() * 2);
            for (std::size_t i = 0; i < value.size(); ++i)
                value[i] = static_cast<char16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
        } else {
            auto raw = r.take(value.size());
            std::memcpy(value.data(), raw.data(), raw.size());
        }
    } else {
        static_assert(sizeof(T) == 0, "no wire form for this field type");
    }
}

template <class T>
std::size_t wireSize(const T& value) {
    if constexpr (std::is_same_v<T, Tail>)
        return value.size();
    else if constexpr (IsTrailing<T>::value || IsIfWhole<T>::value)
        return value.present ? wireSize(value.value) : 0;
    else if constexpr (FieldGroup<T>) {
        std::size_t size = 0;
        visitFields(value, [&](const auto& field) { size += wireSize(field); });
        return size;
    } else if constexpr (IsStdArray<T>::value)
        return value.size() * sizeof(typename T::value_type);
    else
        return sizeof(T);
}

} // namespace codec_detail

// Appends the code byte (and sub-code byte), then every field in order.
template <MessageRecord M>
void encode(const M& message, ByteWriter& w) {
    const std::uint8_t code = M::kCode;
    w.putBytes(&code, 1);
    if constexpr (requires { M::kSubCode; }) {
        const std::uint8_t sub = M::kSubCode;
        w.putBytes(&sub, 1);
    }
    visitFields(message, [&](const auto& field) { codec_detail::put(w, field); });
}

// Reads the fields from a reader that stands behind the code (and sub-code) byte.
template <MessageRecord M>
M decode(ByteReader& r) {
    M message{};
    visitFields(message, [&](auto& field) { codec_detail::get(r, field); });
    return message;
}

// The whole message's size, code (and sub-code) byte included.
template <MessageRecord M>
std::size_t encodedSize(const M& message) {
    std::size_t size = 1;
    if constexpr (requires { M::kSubCode; })
        size += 1;
    visitFields(message, [&](const auto& field) { size += codec_detail::wireSize(field); });
    return size;
}

template <MessageRecord M>
std::vector<std::uint8_t> encodeToBytes(const M& message) {
    ByteWriter w;
    w.bytes.reserve(encodedSize(message)); // one allocation, not one per growth
    encode(message, w);
    return std::move(w.bytes);
}

// Text fields: set from text (cut to maxUnits and always zero-filled behind),
// read up to the first zero or the field's end.
template <std::size_t N>
void setText(Text8<N>& field, std::string_view text, std::size_t maxChars = N) {
    field.fill(0);
    const std::size_t n = std::min({text.size(), maxChars, N});
    std::memcpy(field.data(), text.data(), n);
}
template <std::size_t N>
std::string textOf(const Text8<N>& field) {
    const auto end = std::find(field.begin(), field.end(), '\0');
    return std::string(field.begin(), end);
}
template <std::size_t N>
void setText(Text16<N>& field, std::u16string_view text, std::size_t maxUnits = N) {
    field.fill(0);
    const std::size_t n = std::min({text.size(), maxUnits, N});
    std::copy_n(text.begin(), n, field.begin());
}
template <std::size_t N>
std::u16string textOf(const Text16<N>& field) {
    const auto end = std::find(field.begin(), field.end(), u'\0');
    return std::u16string(field.begin(), end);
}

} // namespace qor::net
