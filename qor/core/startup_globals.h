#pragma once
// Process-wide objects that exist from before main until the process ends.
// Each belongs to the code that uses it; this file only makes sure each is a
// single instance, built in its initial state before its owner first needs it,
// and destroyed at exit. Their owners supply the locking discipline and must be
// done with them before the process exits.
// Kept here, below every library, for their owners: the network's port mapper
// and the map-script host. (The log file stream is the application's own log
// state's.)

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace qor::net {

// Port mappers retired but possibly still removing their router mapping.
struct PortMapperRetirement {
    std::thread worker;
    std::shared_ptr<std::atomic<bool>> done; // set by the worker when it has finished
};

struct PortMapperRetirements {
    std::mutex mutex;                // guards everything below
    int inProgress = 0;              // retirements not yet finished
    std::condition_variable changed; // a retirement finished or a stop was asked
    std::vector<PortMapperRetirement> workers;

    PortMapperRetirements() = default;
    PortMapperRetirements(const PortMapperRetirements&) = delete;
    PortMapperRetirements& operator=(const PortMapperRetirements&) = delete;

    // Takes the whole list under the mutex, then joins every worker in it.
    void joinAll();

    // Joins whatever is still listed: a joinable thread destroyed at exit
    // would end the process abnormally.
    ~PortMapperRetirements();
};

PortMapperRetirements& portMapperRetirements();

} // namespace qor::net

namespace qor::script {

// Receives each script problem the script host logs; none at start-up. The
// front end sets it when it loads content packs and mods.
using ProblemReceiver = std::function<void(std::string_view)>;

// Sets (or, with an empty function, clears) the receiver under its mutex.
void setScriptProblemReceiver(ProblemReceiver receiver);

// Hands `text` to the receiver, under its mutex, when one is set. Returns
// whether a receiver took it. The receiver must not report again from inside.
bool reportScriptProblem(std::string_view text);

// What the script machine gives for a string number outside its pool, and what
// its string-joining operations take for an operand outside the pool.
inline constexpr std::string_view kScriptEmptyText = "";
inline constexpr std::string_view kScriptNullText = "(null)";

} // namespace qor::script
