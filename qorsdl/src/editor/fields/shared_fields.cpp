#include "qorsdl/src/editor/fields/shared_fields.h"

#include "qorsdl/src/editor/fields/object_fields.h"

#include <utility>

namespace qor::mapedit {

namespace {

struct OtherObject {
    const DocObject* object;
    std::vector<FieldDesc> fields;
};

const FieldDesc* firstWithKey(const std::vector<FieldDesc>& fields, const std::string& key) {
    for (const FieldDesc& f : fields)
        if (f.key == key)
            return &f;
    return nullptr;
}

} // namespace

std::vector<SharedField> sharedFields(const MapDocument& doc, const std::vector<std::uint32_t>& ids,
                                      const FieldContext& context) {
    std::vector<SharedField> out;
    if (ids.empty())
        return out;
    const auto first = doc.objects.find(ids.front());
    if (first == doc.objects.end())
        return out;
    const DocObject& base = first->second;
    std::vector<FieldDesc> baseFields = objectFields(base, context);

    std::vector<OtherObject> others;
    others.reserve(ids.size() - 1);
    for (std::size_t k = 1; k < ids.size(); ++k) {
        const auto it = doc.objects.find(ids[k]);
        if (it != doc.objects.end())
            others.push_back({&it->second, objectFields(it->second, context)});
    }

    out.reserve(baseFields.size());
    for (FieldDesc& f : baseFields) {
        SharedField entry;
        entry.value = f.get(base);
        bool shared = true;
        for (const OtherObject& other : others) {
            const FieldDesc* g = firstWithKey(other.fields, f.key);
            if (!g) {
                shared = false;
                break;
            }
            const FieldValue v = g->get(*other.object);
            if (!(v == entry.value)) {
                entry.mixed = true;
                if (f.kind == FieldKind::Flags)
                    entry.mixedBits |= static_cast<std::uint64_t>(v.i ^ entry.value.i);
            }
        }
        if (!shared)
            continue;
        entry.field = std::move(f);
        out.push_back(std::move(entry));
    }
    return out;
}

} // namespace qor::mapedit
