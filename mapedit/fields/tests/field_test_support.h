#pragma once

// Small helpers the field tests share: objects of one record kind and the
// field of a list by its key.

#include "mapedit/fields/object_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qor::mapedit::testing {

inline DocObject objectOf(map::XferRecord rec, std::uint16_t version = 60, bool details = false) {
    DocObject o;
    o.typeName = "Thing";
    o.recordVersion = version;
    o.header.version = 64;
    if (details) {
        o.header.detailsFlag = 1;
        o.header.details.emplace();
    } else {
        o.header.detailsFlag = 0;
        o.header.details.reset();
    }
    o.xfer = std::move(rec);
    return o;
}

inline std::vector<std::string> keysOf(const std::vector<FieldDesc>& fields) {
    std::vector<std::string> keys;
    for (const FieldDesc& f : fields)
        keys.push_back(f.key);
    return keys;
}

// The fields after the header's.
inline std::vector<std::string> kindKeysOf(const DocObject& o) {
    std::vector<std::string> keys = keysOf(objectFields(o, {}));
    keys.erase(
        std::remove_if(keys.begin(), keys.end(), [](const std::string& k) { return k.rfind("header.", 0) == 0; }),
        keys.end());
    return keys;
}

inline FieldDesc fieldOf(const DocObject& o, const std::string& key) {
    for (FieldDesc& f : objectFields(o, {}))
        if (f.key == key)
            return f;
    ADD_FAILURE() << "no field " << key;
    return {};
}

inline FieldValue intValue(std::int64_t i) {
    FieldValue v;
    v.i = i;
    return v;
}

inline FieldValue realValue(double f, double g = 0) {
    FieldValue v;
    v.f = f;
    v.g = g;
    return v;
}

inline FieldValue textValue(std::string s) {
    FieldValue v;
    v.s = std::move(s);
    return v;
}

// The object after one set of the field of that key.
inline DocObject afterSet(DocObject o, const std::string& key, const FieldValue& value) {
    const FieldDesc f = fieldOf(o, key);
    if (f.set)
        f.set(o, value);
    return o;
}

} // namespace qor::mapedit::testing
