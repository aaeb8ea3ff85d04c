// The process-wide spare rules objects.

#include "modes/delve/rules_pool.h"

#include <mutex>
#include <vector>

namespace qor::server {

namespace {

// Made on first use and never destroyed: borrowers may run while the
// program exits.
struct Pool {
    std::mutex mutex;
    std::vector<std::unique_ptr<DelveRules>> spare;
};

Pool& pool() {
    static Pool* const p = new Pool;
    return *p;
}

} // namespace

std::unique_ptr<DelveRules> takeSpareRules() {
    Pool& p = pool();
    const std::lock_guard lock(p.mutex);
    if (p.spare.empty())
        return nullptr;
    std::unique_ptr<DelveRules> rules = std::move(p.spare.back());
    p.spare.pop_back();
    return rules;
}

void giveBackRules(std::unique_ptr<DelveRules> rules) {
    if (!rules)
        return;
    Pool& p = pool();
    const std::lock_guard lock(p.mutex);
    p.spare.push_back(std::move(rules));
}

DelveRules& ensureRules(std::unique_ptr<DelveRules>& slot) {
    if (!slot)
        slot = std::make_unique<DelveRules>(makeScript(nullptr, {}, {}));
    return *slot;
}

BorrowedRules::BorrowedRules() : rules_(takeSpareRules()) {
    ensureRules(rules_);
}

BorrowedRules::~BorrowedRules() {
    giveBackRules(std::move(rules_));
}

} // namespace qor::server
