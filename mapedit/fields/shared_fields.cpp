#include "mapedit/fields/shared_fields.h"

#include "mapedit/fields/object_fields.h"

#include <utility>

namespace qor::mapedit {

namespace {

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

    std::vector<SharedField> entries;
    for (FieldDesc& f : objectFields(base, context)) {
        SharedField entry;
        entry.value = f.get(base);
        entry.field = std::move(f);
        entries.push_back(std::move(entry));
    }
    // One other object's list at a time: a selection of thousands never
    // holds all their lists at once. Every other object is compared with
    // the first, so the order of the comparisons does not matter.
    std::vector<bool> shared(entries.size(), true);
    std::size_t remaining = entries.size();
    for (std::size_t k = 1; k < ids.size() && remaining > 0; ++k) {
        const auto it = doc.objects.find(ids[k]);
        if (it == doc.objects.end())
            continue;
        const DocObject& other = it->second;
        const std::vector<FieldDesc> fields = objectFields(other, context);
        for (std::size_t e = 0; e < entries.size(); ++e) {
            if (!shared[e])
                continue;
            SharedField& entry = entries[e];
            const FieldDesc* g = firstWithKey(fields, entry.field.key);
            if (!g) {
                shared[e] = false;
                --remaining;
                continue;
            }
            const FieldValue v = g->get(other);
            if (!(v == entry.value)) {
                entry.mixed = true;
                if (entry.field.kind == FieldKind::Flags)
                    entry.mixedBits |= static_cast<std::uint64_t>(v.i ^ entry.value.i);
            }
        }
    }

    out.reserve(remaining);
    for (std::size_t e = 0; e < entries.size(); ++e)
        if (shared[e])
            out.push_back(std::move(entries[e]));
    return out;
}

} // namespace qor::mapedit
