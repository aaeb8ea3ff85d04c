#pragma once

// The persistent store of one mod: a folder of store files, one per key,
// with in memory the keys that have a value, the writes not yet on disk, an
// advisory lock table and the problems met on the way. One store exists
// per folder in the process, shared by every mode of the mod; its own
// writer thread writes the queued values while reads answer from the
// pending writes first.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace qor::modes::script {

class ModStore {
public:
    static constexpr std::size_t kMaxKeys = 10000;
    static constexpr std::uint64_t kMaxPendingBytes = 33554432;

    struct ReadResult {
        enum Status : std::uint8_t { Absent, Present, Damaged };
        Status status = Absent;
        std::string message;
        std::vector<std::uint8_t> value;
    };

    // The store of the folder root/modId, made on first use; the same one
    // while any holder keeps it.
    static std::shared_ptr<ModStore> open(const std::filesystem::path& root, const std::string& modId);

    explicit ModStore(std::filesystem::path folder);
    ~ModStore();
    ModStore(const ModStore&) = delete;
    ModStore& operator=(const ModStore&) = delete;

    // Empty when queued, else "over 256 KB", "full" or "busy". Keys are
    // valid keys (the natives check them).
    std::string put(const std::string& key, const std::vector<std::uint8_t>& value);
    bool remove(const std::string& key);
    ReadResult read(const std::string& key);
    std::vector<std::string> list(const std::string& prefix, std::size_t max);
    bool lock(const std::string& key, std::uint64_t owner);
    void unlock(const std::string& key, std::uint64_t owner);
    void unlockAll(std::uint64_t owner);
    // Returns once every queued operation is done.
    void flush();
    std::vector<std::string> takeProblems();

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path keyPath(const std::string& key) const;
    // Whether the writer thread was started (for tests).
    bool writerStarted() const;

private:
    struct WriteItem {
        std::string key;
        std::uint64_t seq = 0;
        std::shared_ptr<const std::vector<std::uint8_t>> image;
    };
    struct PendingWrite {
        std::uint64_t seq = 0;
        std::shared_ptr<const std::vector<std::uint8_t>> image;
    };

    void scanOnce();
    void startWriterLocked();
    void queueLocked(const std::string& key, std::shared_ptr<const std::vector<std::uint8_t>> image);
    void writerLoop();

    std::filesystem::path folder_;
    mutable std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable idle_;
    std::deque<WriteItem> queue_;
    std::map<std::string, PendingWrite> pending_;
    std::uint64_t pendingBytes_ = 0;
    std::uint64_t seq_ = 0;
    bool busy_ = false;
    bool stop_ = false;
    std::thread writer_;
    bool scanned_ = false;
    std::set<std::string> keys_;
    std::map<std::string, std::uint64_t> locks_;
    std::vector<std::string> problems_;
};

} // namespace qor::modes::script
