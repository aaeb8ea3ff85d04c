#include "qor/map/xfer_type_info.h"

#include "qor/things/thing_type.h"

namespace qor::things {

map::XferTypeInfo xferName(const ThingType& type) {
    map::XferTypeInfo info;
    auto kind = type.field("XFER");
    info.kind = kind ? std::string(*kind) : std::string("DefaultXfer");
    info.classBits = type.classBits();
    info.subclassBits = type.subclassBits();
    return info;
}

} // namespace qor::things
