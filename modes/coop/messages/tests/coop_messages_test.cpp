// The co-op messages' bytes both ways: the frame, each kind's encoder and
// decoder, and the payloads each decoder refuses.

#include "modes/coop/messages/coop_messages.h"
#include "modes/coop/messages/campaign_names.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qor::coop {
namespace {

std::span<const std::uint8_t> payload(const Bytes& message) {
    const CoopHeader h = decodeHeader(message);
    EXPECT_TRUE(h.valid);
    return payloadOf(h);
}

TEST(CoopFrame, HeaderAcceptsOnlyAWholeMessageOfTheCode) {
    struct Case {
        Bytes bytes;
        bool valid;
        std::size_t length;
    };
    const Case cases[] = {
        {{}, false, 0},
        {{0xF7, 1, 0}, false, 0},                  // fewer than 4 bytes
        {{0xF6, 1, 0, 0}, false, 0},               // another code
        {{0xF7, 2, 3, 0, 1, 2}, false, 0},         // promises 3, has 2
        {{0xF7, 6, 0, 0}, true, 0},                // empty payload
        {{0xF7, 7, 2, 0, 5, 6, 9, 9, 9}, true, 2}, // bytes behind are not the payload's
    };
    for (const Case& c : cases) {
        const CoopHeader h = decodeHeader(c.bytes);
        EXPECT_EQ(h.valid, c.valid) << c.bytes.size();
        if (h.valid) {
            EXPECT_EQ(h.kind, c.bytes[1]);
            EXPECT_EQ(h.length, c.length);
        }
    }
    const Bytes tail{0xF7, 7, 2, 0, 5, 6, 9, 9, 9};
    const auto w = decodeWaitCount(payload(tail));
    ASSERT_TRUE(w.valid);
    EXPECT_EQ(w.value.waiting, 5);
    EXPECT_EQ(w.value.waitedFor, 6);
}

TEST(CoopFrame, FrameRefusesAPayloadTheLengthCannotHold) {
    const Bytes most(65535, 0);
    EXPECT_EQ(frameMessage(kTalk, most).size(), 65539u);
    const Bytes tooMany(65536, 0);
    EXPECT_THROW(frameMessage(kTalk, tooMany), std::length_error);
}

TEST(CoopMessages, EachKindsBytes) {
    EXPECT_EQ(encodeState({2, 4, true, true, 0x1234}), (Bytes{0xF7, 1, 5, 0, 2, 4, 3, 0x34, 0x12}));
    EXPECT_EQ(encodeNotice(3, "hi"), (Bytes{0xF7, 2, 4, 0, 3, 2, 'h', 'i'}));
    EXPECT_EQ(encodeRoster({{0x0102, 1, 7, 5, "Al"}}),
              (Bytes{0xF7, 3, 11, 0, 1, 0x02, 0x01, 1, 7, 5, 0, 0, 2, 'A', 'l'}));
    EXPECT_EQ(encodeSceneEvent({3, 1, 0x0203, 0x0405, ""}), (Bytes{0xF7, 4, 7, 0, 3, 1, 3, 2, 5, 4, 0}));
    EXPECT_EQ(encodeChapterEnd(4, 1), (Bytes{0xF7, 5, 2, 0, 4, 1}));
    EXPECT_EQ(encodeChapterDone(), (Bytes{0xF7, 6, 0, 0}));
    EXPECT_EQ(encodeWaitCount(2, 3), (Bytes{0xF7, 7, 2, 0, 2, 3}));
    EXPECT_EQ(encodeTalk({true, 9, 0x8003, "x"}), (Bytes{0xF7, 8, 7, 0, 1, 9, 0, 3, 0x80, 1, 'x'}));
    EXPECT_EQ(encodeSkipWait(), (Bytes{0xF7, 9, 1, 0, 1}));
    const Bytes file{1, 2, 3};
    EXPECT_EQ(encodeCharacterChunks(file), (std::vector<Bytes>{{0xF7, 10, 7, 0, 3, 0, 0, 0, 1, 2, 3}}));
    const std::uint16_t ids[] = {5, 3};
    EXPECT_EQ(encodePartyCreatures(ids, 2), (Bytes{0xF7, 11, 5, 0, 2, 5, 0, 3, 0}));
}

TEST(CoopMessages, StateNeedsFiveBytesAndAClass) {
    const auto ok = decodeState(payload(encodeState({1, 4, false, true, 77})));
    ASSERT_TRUE(ok.valid);
    EXPECT_EQ(ok.value.campaignClass, 1);
    EXPECT_EQ(ok.value.partySize, 4);
    EXPECT_FALSE(ok.value.isHost);
    EXPECT_TRUE(ok.value.characterHeld);
    EXPECT_EQ(ok.value.subject, 77);
    const Bytes fourBytes{1, 4, 0, 77};
    EXPECT_FALSE(decodeState(fourBytes).valid);
    const Bytes classThree{3, 4, 0, 77, 0};
    EXPECT_FALSE(decodeState(classThree).valid);
    const Bytes otherBits{2, 4, 0xFC, 1, 0};
    const auto bits = decodeState(otherBits);
    ASSERT_TRUE(bits.valid);
    EXPECT_FALSE(bits.value.isHost);
    EXPECT_FALSE(bits.value.characterHeld);
}

TEST(CoopMessages, NoticeTagsAndTexts) {
    for (std::uint8_t tag : {0, 1, 4, 5}) {
        const auto d = decodeNotice(payload(encodeNotice(tag, "text")));
        EXPECT_EQ(d.valid, tag >= 1 && tag <= 4) << int(tag);
    }
    const Bytes cut{2, 5, 'a', 'b'};
    EXPECT_FALSE(decodeNotice(cut).valid);
    const std::string long250(250, 'n');
    const auto d = decodeNotice(payload(encodeNotice(1, long250)));
    ASSERT_TRUE(d.valid);
    EXPECT_EQ(d.value.text, std::string(200, 'n'));
}

TEST(CoopMessages, SceneEventsOneToNine) {
    for (std::uint8_t event : {0, 1, 9, 10}) {
        const auto d = decodeSceneEvent(payload(encodeSceneEvent({event, 1, 2, 3, "v"})));
        EXPECT_EQ(d.valid, event >= 1 && event <= 9) << int(event);
    }
    const CinematicEvent voice{8, 2, 0, 0x8005, "Voice01"};
    const auto d = decodeSceneEvent(payload(encodeSceneEvent(voice)));
    ASSERT_TRUE(d.valid);
    EXPECT_EQ(d.value, voice);
}

TEST(CoopMessages, RosterWholeOrNothing) {
    const std::vector<RosterEntry> two{{1, 0, 3, RosterEntry::kHost, "Host"}, {2, 0, 1, 0, "Guest"}};
    const Bytes message = encodeRoster(two);
    const auto d = decodeRoster(payload(message));
    ASSERT_TRUE(d.valid);
    EXPECT_EQ(d.value, two);
    const Bytes empty{0};
    const auto none = decodeRoster(empty);
    EXPECT_TRUE(none.valid);
    EXPECT_TRUE(none.value.empty());
    // The last name one byte short.
    Bytes shortRoster(payload(message).begin(), payload(message).end());
    shortRoster.pop_back();
    EXPECT_FALSE(decodeRoster(shortRoster).valid);
    EXPECT_FALSE(decodeRoster({}).valid);
    // A 40-byte name travels as its first 32; at most 16 members go.
    std::vector<RosterEntry> many(20, RosterEntry{3, 1, 1, 0, std::string(40, 'm')});
    const auto cut = decodeRoster(payload(encodeRoster(many)));
    ASSERT_TRUE(cut.valid);
    ASSERT_EQ(cut.value.size(), 16u);
    EXPECT_EQ(cut.value[15].name, std::string(32, 'm'));
}

TEST(CoopMessages, ChapterWaitTalkAndSkip) {
    const Bytes one{4};
    EXPECT_FALSE(decodeChapterEnd(one).valid);
    EXPECT_FALSE(decodeWaitCount(one).valid);
    const Bytes chapter{4, 2};
    const auto c = decodeChapterEnd(chapter);
    ASSERT_TRUE(c.valid);
    EXPECT_TRUE(c.value.flag);
    const auto t = decodeTalk(payload(encodeTalk({false, 9, 0, ""})));
    ASSERT_TRUE(t.valid);
    EXPECT_FALSE(t.value.active);
    EXPECT_EQ(t.value.talker, 9);
    const Bytes cutTalk{1, 9, 0, 3, 0, 4, 'a'};
    EXPECT_FALSE(decodeTalk(cutTalk).valid);
    EXPECT_TRUE(decodeSkipWait(payload(encodeSkipWait(1))));
    EXPECT_FALSE(decodeSkipWait(payload(encodeSkipWait(0))));
    EXPECT_FALSE(decodeSkipWait(payload(encodeSkipWait(2))));
    EXPECT_FALSE(decodeSkipWait({}));
}

TEST(CoopMessages, CharacterChunks) {
    EXPECT_TRUE(encodeCharacterChunks({}).empty());
    EXPECT_TRUE(encodeCharacterChunks(Bytes(60001, 1)).empty());
    EXPECT_EQ(encodeCharacterChunks(Bytes(60000, 1)).size(), 75u);
    Bytes file(1600);
    for (std::size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<std::uint8_t>(i * 7);
    const auto chunks = encodeCharacterChunks(file);
    ASSERT_EQ(chunks.size(), 2u);
    Bytes joined;
    for (std::size_t i = 0; i < 2; ++i) {
        const auto d = decodeCharacterChunk(payload(chunks[i]));
        ASSERT_TRUE(d.valid);
        EXPECT_EQ(d.value.total, 1600);
        EXPECT_EQ(d.value.offset, 800 * i);
        joined.insert(joined.end(), d.value.data.begin(), d.value.data.end());
    }
    EXPECT_EQ(joined, file);
    struct Case {
        Bytes payload;
        bool valid;
    };
    const Case cases[] = {
        {{10, 0, 0}, false},             // no room for the offset
        {{10, 0, 10, 0}, false},         // offset at the end
        {{10, 0, 8, 0, 1, 2}, true},     // fills the end exactly
        {{10, 0, 8, 0, 1, 2, 3}, false}, // runs past the total
        {{10, 0, 0, 0}, true},           // an empty piece
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeCharacterChunk(c.payload).valid, c.valid) << c.payload.size();
}

TEST(CoopMessages, PartyCreaturesSortedAndAtMost64) {
    const std::uint16_t ids[] = {5, 3, 9};
    const auto d = decodePartyCreatures(payload(encodePartyCreatures(ids, 3)));
    ASSERT_TRUE(d.valid);
    EXPECT_EQ(d.value, (std::vector<std::uint16_t>{3, 5, 9}));
    std::vector<std::uint16_t> many(70, 4);
    const auto most = decodePartyCreatures(payload(encodePartyCreatures(many.data(), many.size())));
    ASSERT_TRUE(most.valid);
    EXPECT_EQ(most.value.size(), 64u);
    Bytes over{65};
    over.resize(1 + 65 * 2);
    EXPECT_FALSE(decodePartyCreatures(over).valid);
    const Bytes missing{2, 1, 0, 2};
    EXPECT_FALSE(decodePartyCreatures(missing).valid);
    const Bytes none{0};
    EXPECT_TRUE(decodePartyCreatures(none).valid);
}

TEST(CampaignNames, ClassesAndTitles) {
    EXPECT_EQ(className(0), "Warrior");
    EXPECT_EQ(className(1), "Wizard");
    EXPECT_EQ(className(2), "Conjurer");
    EXPECT_EQ(className(200), "Conjurer");
    EXPECT_EQ(gameTitle(2), "Coop Conjurer");
}

} // namespace
} // namespace qor::coop
