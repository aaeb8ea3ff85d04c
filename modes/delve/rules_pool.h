#pragma once

// The spare rules objects that work away from the director borrows (level
// builds on workers, static planning): one process-wide list under one
// mutex, last in first out, never freed. An object is used by one borrower
// at a time.

#include "modes/delve/delve_rules.h"

#include <memory>

namespace qor::server {

std::unique_ptr<DelveRules> takeSpareRules();
void giveBackRules(std::unique_ptr<DelveRules> rules);
// The rules in the slot, made (no things, no set-up, no sources) when empty.
DelveRules& ensureRules(std::unique_ptr<DelveRules>& slot);

// A borrowed rules object, given back on every way out of its scope.
class BorrowedRules {
public:
    BorrowedRules();
    ~BorrowedRules();
    BorrowedRules(const BorrowedRules&) = delete;
    BorrowedRules& operator=(const BorrowedRules&) = delete;

    DelveRules& operator*() { return *rules_; }
    DelveRules* operator->() { return rules_.get(); }

private:
    std::unique_ptr<DelveRules> rules_;
};

} // namespace qor::server
