#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>

// The client's identity for each host of this program it has met: 32 random
// bytes per server id and host address, made once and kept in a text file.
// A host is given only the identity made for its own id at its own address,
// so one host cannot learn the identity this client shows another.
namespace qor::lobby {

struct ClientIdentity {
    std::uint64_t serverId = 0;
    std::uint32_t hostAddress = 0; // IPv4, host byte order
    std::array<std::uint8_t, 32> bytes{};

    friend bool operator==(const ClientIdentity&, const ClientIdentity&) = default;
};

// The file's lines: 16 hexadecimal digits of the server id, a space, 64 of
// the bytes, a space, 8 of the host's address, a line feed.
inline constexpr std::size_t kIdentityLineSize = 90;
// A file with this many lines gets no more.
inline constexpr std::size_t kMaxIdentityLines = 10000;

class IdentityStore {
public:
    explicit IdentityStore(std::filesystem::path path) : path_(std::move(path)) {}

    // Reads the file, once in the store's life; a missing or unreadable file
    // leaves the store empty. Damaged lines are skipped; the first line of an
    // id and address wins.
    void load();
    std::optional<ClientIdentity> find(std::uint64_t serverId, std::uint32_t hostAddress);

    const std::filesystem::path& path() const { return path_; }
    bool loaded() const { return loaded_; }
    std::size_t size() const { return identities_.size(); }
    // Lines the file held when read, damaged ones included, and those appended since.
    std::size_t lines() const { return lines_; }
    bool madeOne() const { return madeOne_; }

private:
    friend std::optional<ClientIdentity> loadIdentity(IdentityStore& store, std::uint64_t serverId,
                                                      std::uint32_t hostAddress);

    std::filesystem::path path_;
    bool loaded_ = false;
    bool madeOne_ = false;
    std::size_t lines_ = 0;
    std::map<std::pair<std::uint64_t, std::uint32_t>, ClientIdentity> identities_;
};

// The identity for a host: none for server id 0; the kept one; else a new one,
// appended to the file first. None when it cannot be written, when this store
// has already made one (a host that announces ever new ids gets one new
// identity a session) or when the file holds kMaxIdentityLines lines.
std::optional<ClientIdentity> loadIdentity(IdentityStore& store, std::uint64_t serverId, std::uint32_t hostAddress);

// The file's line for an identity, line feed included.
std::string identityLine(const ClientIdentity& identity);

} // namespace qor::lobby
