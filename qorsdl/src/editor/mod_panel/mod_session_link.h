#pragma once

// What the mod panel reads of a live edit session's mod and sends to it:
// the session's table of the mod's files, the local member, and the
// requests a member may make of the host. Offline there is none.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::mapedit {
class SessionClient;
}

namespace qorsdl::editor {

struct SessionModFile {
    std::uint32_t published = 0; // 0: the published mod has no such file
    std::uint32_t current = 0;   // 0: deleted in the session
    std::uint32_t holder = 0;    // the member holding the file's lock, 0 none
    std::uint32_t savedBy = 0;   // the member who wrote it last
    std::optional<std::string> content = std::nullopt;
    std::uint32_t contentRevision = 0; // the revision `content` is of
    // Moves each time content, or the confirmation of a deletion, arrives.
    std::uint32_t changes = 0;
};

class ModSessionLink {
public:
    virtual ~ModSessionLink() = default;
    virtual bool carriesMod() const = 0;
    virtual std::optional<SessionModFile> modFile(std::string_view name) const = 0;
    // By name, in byte order.
    virtual std::vector<std::pair<std::string, SessionModFile>> modFiles() const = 0;
    // The id the host's greeting gave this editor; 0 before it.
    virtual std::uint32_t ownId() const = 0;
    // 0 player, 1 viewer, 2 editor, 3 host.
    virtual std::uint8_t role() const = 0;
    virtual std::string memberName(std::uint32_t id) const = 0;
    virtual void lockModFile(const std::string& name, bool lock, bool force) = 0;
    // A file's new text, or none for its deletion.
    virtual void sendFile(const std::string& name, const std::optional<std::string>& text) = 0;
    // (The host) The session's files written into the host's mods folder.
    virtual void publishMod() = 0;
    // The session's mod: its id, a counter that moves each time a file's
    // content or deletion arrives, and whether every file that is not
    // deleted has its content at its current revision.
    virtual std::string modId() const { return {}; }
    virtual std::uint64_t modChanges() const { return 0; }
    virtual bool modComplete() const { return false; }
};

// The link over the editor's session client.
class SessionClientModLink final : public ModSessionLink {
public:
    explicit SessionClientModLink(qor::mapedit::SessionClient& client) : client_(client) {}
    bool carriesMod() const override;
    std::optional<SessionModFile> modFile(std::string_view name) const override;
    std::vector<std::pair<std::string, SessionModFile>> modFiles() const override;
    std::uint32_t ownId() const override;
    std::uint8_t role() const override;
    std::string memberName(std::uint32_t id) const override;
    void lockModFile(const std::string& name, bool lock, bool force) override;
    void sendFile(const std::string& name, const std::optional<std::string>& text) override;
    void publishMod() override;
    std::string modId() const override;
    std::uint64_t modChanges() const override;
    bool modComplete() const override;

private:
    qor::mapedit::SessionClient& client_;
};

} // namespace qorsdl::editor
