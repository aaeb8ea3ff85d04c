// Two processes filing into one records file at the same time: the lock held
// from each filing's merge to its rename keeps every run of both.

#include "modes/records/delve_records.h"
#include "modes/records/tide_records.h"
#include "records_folder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace qor::server {
namespace {

constexpr int kRuns = 30;

// Runs file(side, i) kRuns times in this process and in a forked one at once.
template <class File>
void fileFromTwoProcesses(File file) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (int i = 0; i < kRuns; ++i)
            file(1, i);
        ::_exit(0);
    }
    for (int i = 0; i < kRuns; ++i)
        file(0, i);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(SharedRecordsFile, TwoProcessesFilingTideRunsAtOnceKeepThemAll) {
    testing::RecordsFolder folder;
    const auto path = folder / "tide_records.txt";
    fileFromTwoProcesses([&](int side, int i) {
        // Each filing from a fresh object, as slots made one after another do.
        TideRecords records(path);
        TideRecord r;
        r.seconds = 100 + i;
        r.party.push_back({"side" + std::to_string(side) + "-" + std::to_string(i), 0, 1, i});
        records.add(std::move(r));
    });
    std::set<std::string> names;
    for (const TideRecord& r : TideRecords(path).top(1000))
        names.insert(r.party[0].name);
    EXPECT_EQ(names.size(), 2u * kRuns);
}

TEST(SharedRecordsFile, TwoProcessesFilingDelvesAtOnceKeepThemAll) {
    testing::RecordsFolder folder;
    const auto path = folder / "delve_records.txt";
    fileFromTwoProcesses([&](int side, int i) {
        DelveRecords records(path);
        DelveRecord r;
        r.depth = 1 + i;
        r.party.push_back({"side" + std::to_string(side) + "-" + std::to_string(i), 1});
        records.add(std::move(r));
    });
    EXPECT_EQ(DelveRecords(path).top(1000).size(), 2u * kRuns);
}

} // namespace
} // namespace qor::server
