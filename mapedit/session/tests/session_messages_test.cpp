#include "mapedit/session/session_messages.h"
#include "mapedit/session/session_packets.h"
#include "qor/core/byte_writer.h"
#include "qor/core/format_error.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace qor::mapedit;
using Bytes = std::vector<std::uint8_t>;

std::string errorOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const qor::FormatError& e) {
        return e.what();
    }
    return "no error";
}

// One sample payload per kind that has a decoder, and that decoder.
struct Sample {
    const char* name;
    Bytes payload;
    std::function<void(const Bytes&)> decode;
};

template <class Decode>
std::function<void(const Bytes&)> by(Decode d) {
    return [d](const Bytes& b) { d(b.data(), b.size()); };
}

std::vector<Sample> samples() {
    const Bytes edit = {'Q', 'X', 'O', 'P', 1, 2, 3};
    const ElementKey key = elementKey(ElementKind::Wall, 4, 5);
    SessionLiveUnit player;
    player.flags = 3;
    player.name = "Jack";
    player.playerValue1 = 0x7FC00001; // a NaN's bits, kept as they are
    SessionLiveUnit creature;
    creature.name = "Bat";
    return {
        {"Hello", encodeSessionHello({1, 2, true, 5, 7, "estate"}), by(decodeSessionHello)},
        {"Roster", encodeSessionRoster({{3, 2, 1, false, "Ann"}, {4, 0, 2, true, ""}}), by(decodeSessionRoster)},
        {"EditRequest", encodeSessionEditRequest({3, "Ann", "please", true}), by(decodeSessionEditRequest)},
        {"Answer", encodeSessionAnswer({3, 2}), by(decodeSessionAnswer)},
        {"Role", encodeSessionRole({2, "You may edit"}), by(decodeSessionRole)},
        {"Op", encodeSessionOp({9, edit, 4}), by(decodeSessionOp)},
        {"Committed", encodeSessionCommitted({5, 3, 9, true, edit}), by(decodeSessionCommitted)},
        {"Rejected", encodeSessionRejected({9, 4, "A play-test is running"}), by(decodeSessionRejected)},
        {"Base", encodeSessionBase({2, Bytes(2000, 'Q')}), by(decodeSessionBase)},
        {"Lock", encodeSessionLock({6, {key, wholeScriptKey()}}), by(decodeSessionLock)},
        {"Presence", encodeSessionPresence({3, 1.5f, -2, 4, 46, 1}), by(decodeSessionPresence)},
        {"Published", encodeSessionPublished({2, 0xDEADBEEF, "estate", true}), by(decodeSessionPublished)},
        {"ScriptDiag", encodeSessionScriptDiag({1, false, {{3, 4, true, "boom"}}, "Hot reload: failed"}),
         by(decodeSessionScriptDiag)},
        {"Live", encodeSessionLive({player, creature}), by(decodeSessionLive)},
        {"PlayTest", encodeSessionPlayTest({true, 1024, false}), by(decodeSessionPlayTest)},
        {"Settings", encodeSessionSettings({true, 0x1B}), by(decodeSessionSettings)},
        {"Snapshot", encodeSessionSnapshot({1, 2, 3, 4, 5, edit}), by(decodeSessionSnapshot)},
        {"Park", encodeSessionPark({3, 10, 20, ""}), by(decodeSessionPark)},
        {"Problem", encodeSessionProblem({77, true, "stuck"}), by(decodeSessionProblem)},
        {"Editors", encodeSessionEditors({{3, 40, 2}}), by(decodeSessionEditors)},
        {"ModProject", encodeSessionModProject({"mymod", "My Mod", {{"server/main.luau", 10, 1, 2, 3, 0}}}),
         by(decodeSessionModProject)},
        {"ModLock", encodeSessionModLock({"ui/a.luau", 3}), by(decodeSessionModLock)},
        {"U32", encodeSessionU32(5), by(decodeSessionU32)},
        {"Text", encodeSessionText("hello"), by(decodeSessionText)},
        {"Element", encodeSessionElement(key), by(decodeSessionElement)},
        {"LockTable", Bytes{'Q', 'X', 'L', 'K', 0, 0, 0, 0}, {}},
    };
}

TEST(SessionMessages, EveryRecordComesBackAsItWas) {
    const Bytes edit = {'Q', 'X', 'O', 'P', 1, 2, 3};
    auto round = [](auto enc, auto dec, const auto& value) {
        const Bytes b = enc(value);
        EXPECT_EQ(dec(b.data(), b.size()), value);
    };
    round(encodeSessionHello, decodeSessionHello, SessionHello{1, 2, true, 5, 7, "estate"});
    round(encodeSessionRoster, decodeSessionRoster, std::vector<SessionRosterEntry>{{3, 2, 1, false, "Ann"}});
    round(encodeSessionEditRequest, decodeSessionEditRequest, SessionEditRequest{3, "Ann", "n", false});
    round(encodeSessionOp, decodeSessionOp, SessionOp{9, Bytes(5000, 'e'), 4});
    round(encodeSessionCommitted, decodeSessionCommitted, SessionCommitted{5, 3, 9, true, edit});
    round(encodeSessionSnapshot, decodeSessionSnapshot, SessionSnapshot{1, 2, 3, 4, 5, edit});
    round(encodeSessionLock, decodeSessionLock, SessionLock{6, {wholeScriptKey()}});
    round(encodeSessionPresence, decodeSessionPresence, SessionPresence{3, 1.5f, -2, 4, 46, 1});
    round(encodeSessionScriptDiag, decodeSessionScriptDiag, SessionScriptDiag{1, true, {{3, 4, false, "w"}}, "ok"});
    SessionLiveUnit player;
    player.flags = 7;
    player.x = -32000;
    player.pose = 0x53;
    player.playerValue1 = 0xFFFFFFFF;
    player.playerValue2 = 0x7FC00001;
    round(encodeSessionLive, decodeSessionLive, std::vector<SessionLiveUnit>{player, SessionLiveUnit{}});
    round(encodeSessionModProject, decodeSessionModProject,
          SessionModProject{"m", "", {{"a.luau", 4u << 20, 0, 1, 2, 3}}});
    round(encodeSessionModFile, decodeSessionModFile, SessionModFile{"ui/a.luau", 3, false, Bytes(3000, 'x')});
    round(encodeSessionModFile, decodeSessionModFile, SessionModFile{"ui/a.luau", 3, true, {}});
    round(encodeSessionModLock, decodeSessionModLock, SessionModLock{"a", 1});
    EXPECT_EQ(encodeSessionText(std::string(70000, 't')).size(), 2u + 65535u);
    EXPECT_EQ(encodeSessionHello({}).size(), 16u);
    const Bytes live = encodeSessionLive({player});
    EXPECT_EQ(live.size(), 2u + 23u);
}

TEST(SessionMessages, OneExtraByteIsRefusedByEveryFixedReader) {
    for (const Sample& s : samples()) {
        if (!s.decode)
            continue;
        EXPECT_NO_THROW(s.decode(s.payload)) << s.name;
        Bytes extra = s.payload;
        extra.push_back(0);
        EXPECT_EQ(errorOf([&] { s.decode(extra); }), "map editor session: bytes left over in a message") << s.name;
    }
}

TEST(SessionMessages, JoinReadsShortAndLongPayloads) {
    const Bytes eight = {1, 0, 0, 0, 9, 9, 9, 9};
    for (std::size_t n = 0; n < 4; ++n)
        EXPECT_EQ(decodeSessionJoin(eight.data(), n).flags, 0u) << n;
    EXPECT_EQ(decodeSessionJoin(eight.data(), 8).flags, 1u);
    EXPECT_EQ(encodeSessionJoin({1}), (Bytes{1, 0, 0, 0}));
}

TEST(SessionMessages, ValuesOutsideTheirRanges) {
    Bytes roster = encodeSessionRoster({{3, 4, 0, false, "x"}});
    Bytes role = encodeSessionRole({4, ""});
    Bytes editors = encodeSessionEditors({{3, 1, 7}});
    EXPECT_EQ(errorOf([&] { decodeSessionRoster(roster.data(), roster.size()); }), "map editor session: unknown role");
    EXPECT_EQ(errorOf([&] { decodeSessionRole(role.data(), role.size()); }), "map editor session: unknown role");
    EXPECT_EQ(decodeSessionEditors(editors.data(), editors.size())[0].state, 0);
    EXPECT_EQ(memberStateName(0), "editing");
    EXPECT_EQ(memberStateName(7), "?");
    EXPECT_EQ(roleName(3), "host");
    EXPECT_EQ(roleName(4), "?");
    for (std::uint8_t reason : {0, 5}) {
        Bytes b = encodeSessionRejected({1, reason, ""});
        EXPECT_EQ(errorOf([&] { decodeSessionRejected(b.data(), b.size()); }),
                  "map editor session: unknown reject reason");
    }
    for (std::uint8_t reason = 1; reason <= 4; ++reason) {
        Bytes b = encodeSessionRejected({1, reason, ""});
        EXPECT_EQ(decodeSessionRejected(b.data(), b.size()).reason, reason);
    }
    Bytes element = encodeSessionElement(elementKey(ElementKind::MapInfo));
    element[0] = 8;
    EXPECT_EQ(errorOf([&] { decodeSessionElement(element.data(), element.size()); }),
              "map editor session: unknown element kind");
    // A repeated key counts once; a count past the payload is refused.
    qor::ByteWriter w;
    w.putU32(1);
    w.putU32(2);
    putElementKey(w, wholeScriptKey());
    putElementKey(w, wholeScriptKey());
    EXPECT_EQ(decodeSessionLock(w.bytes.data(), w.bytes.size()).keys, ElementKeys{wholeScriptKey()});
    w.bytes[4] = 3;
    EXPECT_EQ(errorOf([&] { decodeSessionLock(w.bytes.data(), w.bytes.size()); }),
              "session Lock: count 3 runs past the end of the data at offset 8");
}

TEST(SessionMessages, ModProjectCaps) {
    auto project = [](std::string id, std::string name, std::size_t files, std::uint32_t size) {
        SessionModProject p{std::move(id), std::move(name), {}};
        for (std::size_t i = 0; i < files; ++i)
            p.files.push_back({"f" + std::to_string(i), size, 0, 0, 0, 0});
        return p;
    };
    auto read = [](const Bytes& b) { return decodeSessionModProject(b.data(), b.size()); };
    EXPECT_EQ(read(encodeSessionModProject(project(std::string(32, 'i'), std::string(64, 'n'), 320, 1))).files.size(),
              320u);
    const std::pair<SessionModProject, std::string> refused[] = {
        {project(std::string(33, 'i'), "", 0, 0), "session mod: a bad id or name"},
        {project("", "", 0, 0), "session mod: a bad id or name"},
        {project("i", std::string(65, 'n'), 0, 0), "session mod: a bad id or name"},
        {project("i", "", 7, 4u << 20), "session mod: over the caps"},
        {project("i", "", 1, (4u << 20) + 1), "session mod: over the caps"},
        {project("i", "", 1, 0), "session mod: a path outside the mod's folder"},
    };
    for (const auto& [p, text] : refused) {
        SessionModProject q = p;
        if (text.find("path") != std::string::npos)
            q.files[0].path = "../escape";
        EXPECT_EQ(errorOf([&] { read(encodeSessionModProject(q)); }), text);
    }
    // A writer sends only the first 320; a reader refuses a 321st.
    const Bytes capped = encodeSessionModProject(project("i", "", 321, 0));
    EXPECT_EQ(read(capped).files.size(), 320u);
    Bytes many = capped;
    many[2 + 1 + 2] = 0x41; // the count: 321
    many[2 + 1 + 2 + 1] = 0x01;
    EXPECT_EQ(errorOf([&] { read(many); }), "session mod: too many files");
}

TEST(SessionMessages, ModFileAndModLockChecks) {
    auto read = [](const Bytes& b) { return decodeSessionModFile(b.data(), b.size()); };
    // A deletion carries packed data of size 0.
    const SessionModFile gone = read(encodeSessionModFile({"a.luau", 2, true, Bytes{1, 2}}));
    EXPECT_TRUE(gone.deleted);
    EXPECT_TRUE(gone.data.empty());

    qor::ByteWriter head;
    head.putString16("a.luau");
    head.putU32(1);
    auto with = [&](std::uint8_t del, const Bytes& packed) {
        Bytes b = head.bytes;
        b.push_back(del);
        b.insert(b.end(), packed.begin(), packed.end());
        return b;
    };
    const std::pair<Bytes, std::string> refused[] = {
        {with(1, {0, 1, 0, 0, 0, 7}), "session mod: a file over the caps"},
        {with(0, {0, 1, 0, 0x40, 0}), "session mod: a file over the caps"},
        {with(2, {0, 0, 0, 0, 0}), "session mod: a bad file flag"},
        {with(0, {0, 0, 0, 0}), "session mod: a file cut short"},
        {with(0, {0, 2, 0, 0, 0, 7}), "map editor session: bad packed bytes"},
    };
    for (const auto& [bytes, text] : refused)
        EXPECT_EQ(errorOf([&] { read(bytes); }), text);

    // The path is refused before the data is looked at.
    qor::ByteWriter outside;
    outside.putString16("../x");
    outside.putU32(1);
    EXPECT_EQ(errorOf([&] { read(outside.bytes); }), "session mod: a path outside the mod's folder");
    const Bytes lock = encodeSessionModLock({"ui/a.luau", 4});
    EXPECT_EQ(errorOf([&] { decodeSessionModLock(lock.data(), lock.size()); }), "session mod: a bad lock flag");
    const Bytes lockOutside = encodeSessionModLock({"C:/x", 1});
    EXPECT_EQ(errorOf([&] { decodeSessionModLock(lockOutside.data(), lockOutside.size()); }),
              "session mod: a path outside the mod's folder");
}

} // namespace
