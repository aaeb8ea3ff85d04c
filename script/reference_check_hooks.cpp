#include "script/reference_check_hooks.h"

#include <atomic>

namespace qor::script {

namespace {
std::atomic<decltype(NameReferenceHooks::argumentKind)> gArgumentKind{nullptr};
std::atomic<decltype(NameReferenceHooks::check)> gCheck{nullptr};
} // namespace

void setNameReferenceHooks(const NameReferenceHooks& hooks) {
    gArgumentKind.store(hooks.argumentKind);
    gCheck.store(hooks.check);
}

NameReferenceHooks nameReferenceHooks() {
    NameReferenceHooks hooks;
    hooks.argumentKind = gArgumentKind.load();
    hooks.check = gCheck.load();
    return hooks;
}

} // namespace qor::script
