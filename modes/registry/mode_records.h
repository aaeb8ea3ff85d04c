#pragma once

namespace qor::modes {

// The records a mode keeps of its finished runs, as the registry's records
// slot carries them between a mode's records hook and its server part. Each
// mode derives its own kind and takes it back with std::dynamic_pointer_cast;
// another mode's kind reads as none.
class ModeRecords {
public:
    ModeRecords() = default;
    ModeRecords(const ModeRecords&) = delete;
    ModeRecords& operator=(const ModeRecords&) = delete;
    virtual ~ModeRecords() = default;
};

} // namespace qor::modes
