#include "mapedit/script/script_sidecar.h"

#include <new>

namespace qor::mapedit {
namespace {

constexpr const char* kSourceKey = "scriptSource";
constexpr const char* kDebugKey = "scriptDebug";

} // namespace

void writeScriptToSidecar(Sidecar& sidecar, const std::optional<std::string_view>& source,
                          const script::DebugInfo* debugInfo) {
    if (source)
        sidecar.setText(kSourceKey, *source);
    else
        sidecar.extra.erase(kSourceKey);
    if (debugInfo != nullptr)
        sidecar.extra.insert_or_assign(kDebugKey, script::writeDebugInfo(*debugInfo));
    else
        sidecar.extra.erase(kDebugKey);
}

std::optional<std::string> sidecarScriptSource(const Sidecar& sidecar) {
    return sidecar.text(kSourceKey);
}

std::optional<script::DebugInfo> sidecarScriptDebug(const Sidecar& sidecar) {
    const auto it = sidecar.extra.find(kDebugKey);
    if (it == sidecar.extra.end())
        return std::nullopt;
    try {
        return script::readDebugInfo(it->second);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace qor::mapedit
