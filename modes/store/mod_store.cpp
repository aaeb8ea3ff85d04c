#include "modes/store/mod_store.h"

#include "modes/store/store_files.h"
#include "modes/store/store_keys.h"

#include <fmt/format.h>

#include <unordered_map>
#include <utility>

namespace qor::modes::script {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxScanDepth = 7;

struct Registry {
    std::mutex mutex;
    std::unordered_map<std::string, std::weak_ptr<ModStore>> stores;
};

Registry& registry() {
    static Registry r;
    return r;
}

} // namespace

std::shared_ptr<ModStore> ModStore::open(const fs::path& root, const std::string& modId) {
    const fs::path folder = (root / modId).lexically_normal();
    const std::string name = folder.generic_string();
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::erase_if(r.stores, [](const auto& entry) { return entry.second.expired(); });
    if (auto it = r.stores.find(name); it != r.stores.end())
        if (std::shared_ptr<ModStore> store = it->second.lock())
            return store;
    auto store = std::make_shared<ModStore>(folder);
    r.stores[name] = store;
    return store;
}

ModStore::ModStore(fs::path folder) : folder_(std::move(folder)) {}

ModStore::~ModStore() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    work_.notify_all();
    if (writer_.joinable())
        writer_.join();
}

fs::path ModStore::keyPath(const std::string& key) const {
    return folder_ / (key + ".qxv");
}

bool ModStore::writerStarted() const {
    std::lock_guard lock(mutex_);
    return writer_.joinable();
}

void ModStore::scanOnce() {
    if (scanned_)
        return;
    scanned_ = true;
    std::error_code ec;
    if (!fs::is_directory(folder_, ec))
        return;
    fs::recursive_directory_iterator it(folder_, fs::directory_options::skip_permission_denied, ec);
    const fs::recursive_directory_iterator end;
    for (; !ec && it != end; it.increment(ec)) {
        if (it.depth() > kMaxScanDepth) {
            it.disable_recursion_pending();
            continue;
        }
        const fs::directory_entry& entry = *it;
        std::error_code typeError;
        if (entry.is_symlink(typeError) || it.depth() == kMaxScanDepth)
            it.disable_recursion_pending();
        if (!entry.is_regular_file(typeError) || entry.path().extension() != ".qxv")
            continue;
        std::string key = entry.path().lexically_relative(folder_).generic_string();
        if (key.size() < 4)
            continue;
        key.resize(key.size() - 4);
        if (keyProblem(key).empty())
            keys_.insert(std::move(key));
    }
}

void ModStore::startWriterLocked() {
    writer_ = std::thread([this] { writerLoop(); });
}

void ModStore::queueLocked(const std::string& key, std::shared_ptr<const std::vector<std::uint8_t>> image) {
    ++seq_;
    pending_[key] = PendingWrite{seq_, image};
    queue_.push_back(WriteItem{key, seq_, std::move(image)});
    if (!writer_.joinable())
        startWriterLocked();
    work_.notify_one();
}

std::string ModStore::put(const std::string& key, const std::vector<std::uint8_t>& value) {
    if (value.size() > kMaxStoreValueBytes)
        return fmt::format("over {} KB", kMaxStoreValueBytes / 1024);
    auto image = std::make_shared<const std::vector<std::uint8_t>>(buildStoreImage(value));
    std::lock_guard lock(mutex_);
    scanOnce();
    if (!keys_.count(key) && keys_.size() >= kMaxKeys)
        return "full";
    if (pendingBytes_ + image->size() > kMaxPendingBytes)
        return "busy";
    pendingBytes_ += image->size();
    keys_.insert(key);
    queueLocked(key, std::move(image));
    return {};
}

bool ModStore::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    scanOnce();
    if (!keys_.erase(key))
        return false;
    queueLocked(key, nullptr);
    return true;
}

ModStore::ReadResult ModStore::read(const std::string& key) {
    std::lock_guard lock(mutex_);
    ReadResult result;
    if (auto it = pending_.find(key); it != pending_.end()) {
        if (it->second.image) {
            result.status = ReadResult::Present;
            result.value.assign(it->second.image->begin() + kStoreHeaderBytes, it->second.image->end());
        }
        return result;
    }
    scanOnce();
    if (!keys_.count(key))
        return result;
    const fs::path path = keyPath(key);
    StoreFileRead file = readStoreFile(path);
    if (file.status == StoreFileRead::Present) {
        result.status = ReadResult::Present;
        result.value = std::move(file.value);
        return result;
    }
    if (file.status == StoreFileRead::Absent)
        return result;
    const std::string note = setAsideDamaged(path);
    keys_.erase(key);
    result.status = ReadResult::Damaged;
    result.message = key + ": " + file.reason + note;
    problems_.push_back("store: " + result.message);
    return result;
}

std::vector<std::string> ModStore::list(const std::string& prefix, std::size_t max) {
    std::lock_guard lock(mutex_);
    scanOnce();
    std::vector<std::string> out;
    for (auto it = keys_.lower_bound(prefix);
         it != keys_.end() && out.size() < max && it->compare(0, prefix.size(), prefix) == 0; ++it)
        out.push_back(*it);
    return out;
}

bool ModStore::lock(const std::string& key, std::uint64_t owner) {
    std::lock_guard lock(mutex_);
    auto [it, made] = locks_.try_emplace(key, owner);
    return made || it->second == owner;
}

void ModStore::unlock(const std::string& key, std::uint64_t owner) {
    std::lock_guard lock(mutex_);
    if (auto it = locks_.find(key); it != locks_.end() && it->second == owner)
        locks_.erase(it);
}

void ModStore::unlockAll(std::uint64_t owner) {
    std::lock_guard lock(mutex_);
    std::erase_if(locks_, [owner](const auto& entry) { return entry.second == owner; });
}

void ModStore::flush() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

std::vector<std::string> ModStore::takeProblems() {
    std::lock_guard lock(mutex_);
    return std::exchange(problems_, {});
}

void ModStore::writerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (queue_.empty()) {
            if (stop_)
                return;
            work_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            continue;
        }
        WriteItem item = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        const fs::path path = keyPath(item.key);
        lock.unlock();
        StoreTemporary temporary;
        std::string error = item.image ? writeTemporary(path, *item.image, temporary) : std::string();
        lock.lock();
        if (error.empty()) {
            if (item.image)
                error = replaceFromTemporary(path, temporary);
            else
                removeStoreFile(path);
        }
        if (!error.empty()) {
            discardTemporary(temporary);
            problems_.push_back("store: " + item.key + ": " + error);
        }
        if (auto it = pending_.find(item.key); it != pending_.end() && it->second.seq == item.seq) {
            pending_.erase(it);
            // A failed write with no file left and nothing later pending
            // leaves the key without a value.
            std::error_code ec;
            if (!error.empty() && item.image && !fs::exists(path, ec))
                keys_.erase(item.key);
        }
        if (item.image)
            pendingBytes_ -= std::min<std::uint64_t>(pendingBytes_, item.image->size());
        busy_ = false;
        if (queue_.empty())
            idle_.notify_all();
    }
}

} // namespace qor::modes::script
