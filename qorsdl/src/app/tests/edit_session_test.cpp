// The front end's side of a live edit session: the session chat's commands,
// what the stale check drops, the listed name and the player limit, and the
// pending edits state reset without a session.
#include "qorsdl/src/app/edit_session.h"
#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/pending_edits.h"

#include "qorsdl/src/editor/session/session_messages.h"
#include "qorsdl/src/editor/session/session_packets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qorsdl {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A session client whose sent messages the test reads, greeted by a host
// with two members named Bob and one Ann.
struct SessionRig {
    App app;
    std::vector<qor::mapedit::SessionMessage> sent;

    explicit SessionRig(bool greeted = true) {
        app.sessionClient = std::make_unique<qor::mapedit::SessionClient>(
            app.things,
            [this](Bytes bytes, bool) {
                if (auto m = qor::mapedit::unframeSessionMessage(bytes.data(), bytes.size()))
                    sent.push_back(*m);
            },
            std::filesystem::temp_directory_path());
        if (!greeted)
            return;
        receive(qor::mapedit::SessionKind::Hello, qor::mapedit::encodeSessionHello({0, 0, true, 0, 1, "Estate2"}));
        receive(
            qor::mapedit::SessionKind::Roster,
            qor::mapedit::encodeSessionRoster(
                {{1, 3, 0, false, "Host"}, {4, 0, 1, false, "Bob"}, {7, 0, 2, false, "Bob"}, {9, 0, 3, false, "Ann"}}));
        sent.clear();
    }
    void receive(qor::mapedit::SessionKind kind, const Bytes& payload) {
        std::uint32_t counter = 0;
        for (const Bytes& packet :
             qor::mapedit::sessionPackets(static_cast<std::uint8_t>(kind), payload.data(), payload.size(), counter))
            app.sessionClient->readMessages(packet);
    }
    std::vector<std::uint8_t> kinds() const {
        std::vector<std::uint8_t> out;
        for (const auto& m : sent)
            out.push_back(m.kind);
        return out;
    }
};

TEST(EditSessionChat, CommandsAreTakenOnlyInASessionAndAsTyped) {
    const auto ask = static_cast<std::uint8_t>(qor::mapedit::SessionKind::AskToEdit);
    const auto revoke = static_cast<std::uint8_t>(qor::mapedit::SessionKind::Revoke);
    struct Case {
        const char* line;
        bool taken;
        std::vector<std::uint8_t> kinds;
    };
    const Case cases[] = {
        {"/edit", true, {ask}},
        {"/edit may I fix the gate?", true, {ask}},
        {"/Edit", false, {}},
        {"/editor", false, {}},
        {"/revoke Bob", true, {revoke, revoke}},
        {"/revoke bob", true, {}},
        {"/revoke Nobody", true, {}},
        {"/revoke", false, {}},
        {"hello all", false, {}},
    };
    for (const Case& c : cases) {
        SessionRig rig;
        EXPECT_EQ(sessionChatCommand(rig.app, c.line), c.taken) << c.line;
        EXPECT_EQ(rig.kinds(), c.kinds) << c.line;
    }
}

TEST(EditSessionChat, RevokeNamesEveryMemberOfThatName) {
    SessionRig rig;
    ASSERT_TRUE(sessionChatCommand(rig.app, "/revoke Bob"));
    ASSERT_EQ(rig.sent.size(), 2u);
    EXPECT_EQ(qor::mapedit::decodeSessionU32(rig.sent[0].payload.data(), rig.sent[0].payload.size()), 4u);
    EXPECT_EQ(qor::mapedit::decodeSessionU32(rig.sent[1].payload.data(), rig.sent[1].payload.size()), 7u);
}

TEST(EditSessionChat, AGameThatIsNoSessionChatsAsUsual) {
    SessionRig ungreeted(false);
    EXPECT_FALSE(sessionChatCommand(ungreeted.app, "/edit"));
    EXPECT_TRUE(ungreeted.sent.empty());
    App none;
    EXPECT_FALSE(sessionChatCommand(none, "/edit"));
}

TEST(EditSessionCheck, ASessionClientWithoutItsGameIsDropped) {
    SessionRig rig;
    rig.app.sessionHosted = true;
    rig.app.sessionPlayFullWindow = true;
    rig.app.sessionChatBacklog.push_back(ChatLine{});
    checkEditSession(rig.app);
    EXPECT_EQ(rig.app.sessionClient, nullptr);
    EXPECT_FALSE(rig.app.sessionHosted);
    EXPECT_FALSE(rig.app.sessionPlayFullWindow);
    EXPECT_TRUE(rig.app.sessionChatBacklog.empty());
}

TEST(EditSessionCheck, AlwaysEditorsAreTakenOnceUnderTheLock) {
    App app;
    {
        std::lock_guard lock(app.alwaysEditors->mutex);
        app.alwaysEditors->names = {"Ann"};
        app.alwaysEditors->changed = true;
    }
    checkEditSession(app);
    std::lock_guard lock(app.alwaysEditors->mutex);
    EXPECT_FALSE(app.alwaysEditors->changed);
}

TEST(EditSessionHosting, ServerNameAndPlayerLimit) {
    struct Name {
        std::string given, listed;
    };
    const Name names[] = {
        {"Abcdefghijklmnopqrst", "Abcdefghijklmno"},
        {"Short", "Short"},
        {"", ""},
        // Fifteen characters of two bytes each: none is cut in two.
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3"
         "\xa9\xc3\xa9\xc3\xa9",
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3"
         "\xa9\xc3\xa9"},
        {"abcdefghijklmn\xe2\x82\xac\xe2\x82\xac", "abcdefghijklmn\xe2\x82\xac"},
    };
    for (const Name& n : names)
        EXPECT_EQ(sessionServerName(n.given), n.listed) << n.given;
    const std::pair<int, int> limits[] = {{1, 2}, {2, 2}, {16, 16}, {32, 32}, {40, 32}, {-5, 2}};
    for (const auto& [wanted, hosted] : limits)
        EXPECT_EQ(sessionPlayerLimit(wanted), hosted) << wanted;
}

TEST(PendingEdits, NothingWithoutAMapView) {
    SessionRig rig;
    rig.app.pendingEdits.overlayShown = true;
    showPendingEdits(rig.app);
    EXPECT_TRUE(rig.app.pendingEdits.overlayShown);
}

} // namespace
} // namespace qorsdl
