#pragma once

// Checks a mod's Luau scripts on one worker thread against the API each
// sees: the server toolbox for server scripts, the UI API for "ui/...".
// Requests coalesce: a request still waiting when a newer one comes is
// dropped; a check under way is finished and delivered.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qor::mapedit {

// "ui/..." scripts see the UI API; every other file the server toolbox.
bool isUiScript(std::string_view name);

class ModAnalysis {
public:
    struct Problem {
        std::string file;
        std::int32_t line = 1;
        std::int32_t column = 1;
        bool error = true;
        std::string text;
        bool operator==(const Problem&) const = default;
    };
    struct Pending {
        std::uint64_t serial = 0;
        std::map<std::string, std::string> files;
    };
    struct Result {
        std::uint64_t serial = 0;
        std::vector<Problem> problems;
        double milliseconds = 0;
    };

    ModAnalysis() = default;
    ~ModAnalysis();
    ModAnalysis(const ModAnalysis&) = delete;
    ModAnalysis& operator=(const ModAnalysis&) = delete;

    // Module name ('/'-separated path in the mod) to source; gives the
    // request's serial (the first is 1).
    std::uint64_t request(std::map<std::string, std::string> files);
    // The finished result, once.
    std::optional<Result> take();
    // A request waits or is being checked.
    bool busy() const;

    // The problems of one request's ".luau" files, in name order; `stop`
    // true ends the check of the file under way as its time limit would.
    static std::vector<Problem> analyse(const std::map<std::string, std::string>& files,
                                        const std::function<bool()>& stop = {});
    // Uses of qor members the side's declarations don't list (side 1 the UI API).
    static void unknownMembers(const std::string& name, std::string_view text, int side,
                               std::vector<Problem>& problems);

private:
    void work();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Pending> pending_;
    std::optional<Result> result_;
    std::uint64_t lastSerial_ = 0;
    bool busy_ = false;
    bool stop_ = false;
    std::atomic<bool> stopping_{false};
    std::thread worker_;
};

} // namespace qor::mapedit
