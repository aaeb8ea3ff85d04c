#pragma once

// The shipped rules behind DeviceSeams.

#include "server/world/seams/device_seams.h"

namespace qor::server {

class DeviceRules : public DeviceSeams {
public:
    void runUpdateHandler(Fight&, ServerObject&) override;
    void verticalStep(Fight& ctx, ServerObject& object) override;
    void objectDies(Fight&, ServerObject& object) override;
};

} // namespace qor::server
