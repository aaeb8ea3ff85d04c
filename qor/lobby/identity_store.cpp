#include "qor/lobby/identity_store.h"

#include "qor/core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <sstream>
#include <string>
#include <system_error>

namespace qor::lobby {

namespace {

// The most of the identities file that is read: thousands of hosts' lines.
constexpr std::uint64_t kMaxIdentityFileBytes = std::uint64_t{4} << 20;

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// `digits` hexadecimal digits at `text`, most significant first.
std::optional<std::uint64_t> readHex(const char* text, std::size_t digits) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const int d = hexDigit(text[i]);
        if (d < 0)
            return std::nullopt;
        value = value << 4 | static_cast<std::uint64_t>(d);
    }
    return value;
}

std::optional<ClientIdentity> parseLine(const std::string& line) {
    // A carriage return left by an editor ends the line like its end does.
    std::size_t size = line.size();
    if (size > 0 && line[size - 1] == '\r')
        --size;
    if (size != kIdentityLineSize || line[16] != ' ' || line[81] != ' ')
        return std::nullopt;
    ClientIdentity identity;
    const auto id = readHex(line.data(), 16);
    const auto address = readHex(line.data() + 82, 8);
    if (!id || !address || *id == 0)
        return std::nullopt;
    identity.serverId = *id;
    identity.hostAddress = static_cast<std::uint32_t>(*address);
    for (std::size_t i = 0; i < identity.bytes.size(); ++i) {
        const auto pair = readHex(line.data() + 17 + 2 * i, 2);
        if (!pair)
            return std::nullopt;
        identity.bytes[i] = static_cast<std::uint8_t>(*pair);
    }
    return identity;
}

void putHex(std::string& out, std::uint64_t value, std::size_t digits) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (std::size_t i = digits; i-- > 0;)
        out.push_back(kDigits[(value >> (4 * i)) & 0xF]);
}

// Appends the whole line at once to a file only its owner may read: the
// identities are what this client shows its hosts.
bool appendLine(const std::filesystem::path& path, const std::string& line) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::size_t written = 0;
    bool ok = true;
    while (written < line.size()) {
        const ssize_t n = ::write(fd, line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0)
        ok = false;
    return ok;
}

} // namespace

std::string identityLine(const ClientIdentity& identity) {
    std::string line;
    line.reserve(kIdentityLineSize + 1);
    putHex(line, identity.serverId, 16);
    line.push_back(' ');
    for (std::uint8_t b : identity.bytes)
        putHex(line, b, 2);
    line.push_back(' ');
    putHex(line, identity.hostAddress, 8);
    line.push_back('\n');
    return line;
}

void IdentityStore::load() {
    if (loaded_)
        return;
    loaded_ = true;
    // Opened without waiting and within the bound: a file that can't be
    // read holds no identities.
    std::vector<std::uint8_t> bytes;
    try {
        bytes = qor::readFile(path_, kMaxIdentityFileBytes);
    } catch (const std::exception&) {
        return;
    }
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line;
    while (std::getline(in, line)) {
        ++lines_;
        if (const auto identity = parseLine(line))
            identities_.try_emplace({identity->serverId, identity->hostAddress}, *identity);
    }
}

std::optional<ClientIdentity> IdentityStore::find(std::uint64_t serverId, std::uint32_t hostAddress) {
    load();
    const auto it = identities_.find({serverId, hostAddress});
    if (it == identities_.end())
        return std::nullopt;
    return it->second;
}

std::optional<ClientIdentity> loadIdentity(IdentityStore& store, std::uint64_t serverId, std::uint32_t hostAddress) {
    if (serverId == 0)
        return std::nullopt;
    if (auto kept = store.find(serverId, hostAddress))
        return kept;
    if (store.madeOne_ || store.lines_ >= kMaxIdentityLines)
        return std::nullopt;
    ClientIdentity identity;
    identity.serverId = serverId;
    identity.hostAddress = hostAddress;
    std::random_device device("default");
    for (std::size_t i = 0; i < 8; ++i) {
        const std::uint32_t value = device();
        for (std::size_t b = 0; b < 4; ++b)
            identity.bytes[4 * i + b] = static_cast<std::uint8_t>(value >> (8 * b));
    }
    if (store.path_.has_parent_path()) {
        std::error_code ignored;
        std::filesystem::create_directories(store.path_.parent_path(), ignored);
    }
    if (!appendLine(store.path_, identityLine(identity)))
        return std::nullopt;
    store.madeOne_ = true;
    ++store.lines_;
    store.identities_.emplace(std::pair{serverId, hostAddress}, identity);
    return identity;
}

} // namespace qor::lobby
