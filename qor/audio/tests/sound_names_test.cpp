#include "qor/audio/sound_names.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using qor::audio::kSoundNameCount;
using qor::audio::soundId;
using qor::audio::soundName;

// Runs before main, from another translation unit than the table: the lookup
// must already work (constant table, index built on demand).
struct EarlyLookup {
    std::optional<std::uint32_t> fireball = soundId("fireballcast");
    std::string_view last = soundName(1022);
};
const EarlyLookup early;

TEST(SoundNames, UsableFromStaticInitialiser) {
    EXPECT_EQ(early.fireball, 41u);
    EXPECT_EQ(early.last, "EnableSharedKeyMode");
}

TEST(SoundNames, NameOfId) {
    const struct {
        std::uint32_t id;
        std::string_view name;
    } cases[] = {
        {0, "NULL"},
        {1, "AnchorCast"},
        {41, "FireballCast"},
        {63, "InfraVisionOff"},
        {589, "DodarizDieFrame0A"},
        {1022, "EnableSharedKeyMode"},
        {1023, ""},
        {0xFFFFFFFFu, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(soundName(c.id), c.name) << c.id;
}

TEST(SoundNames, IdOfNameIgnoresCaseButNotLength) {
    const struct {
        std::string_view name;
        std::optional<std::uint32_t> id;
    } cases[] = {
        {"FireballCast", 41},
        {"fireballcast", 41},
        {"FIREBALLCAST", 41},
        {"null", 0},
        {"NULL", 0},
        {"FIREBALL", std::nullopt},      // a prefix is not a match
        {"FireballCastX", std::nullopt}, // nor a longer name
        {"", std::nullopt},
        {"EnableSharedKeyMode", 1022},
        {"loopambbird2", 938},
        {"Fireball Cast", std::nullopt},
        {std::string_view("Fireball\0Cast", 13), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(soundId(c.name), c.id) << c.name;
}

// Every id round-trips through its name in any case, and no two names collide
// without regard to case: a duplicate would make one id unreachable.
TEST(SoundNames, EveryNameRoundTripsAndIsUniqueIgnoringCase) {
    std::set<std::string> lowered;
    for (std::uint32_t id = 0; id < kSoundNameCount; ++id) {
        const std::string_view name = soundName(id);
        ASSERT_FALSE(name.empty()) << id;
        std::string lower(name), upper(name);
        for (char& ch : lower)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        for (char& ch : upper)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_TRUE(lowered.insert(lower).second) << name;
        EXPECT_EQ(soundId(name), id) << name;
        EXPECT_EQ(soundId(lower), id) << lower;
        EXPECT_EQ(soundId(upper), id) << upper;
    }
    EXPECT_EQ(lowered.size(), kSoundNameCount);
}

TEST(SoundNames, ManyThreadsLookUpAtOnce) {
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&wrong, t] {
            for (std::uint32_t id = static_cast<std::uint32_t>(t); id < kSoundNameCount; id += 8)
                if (soundId(soundName(id)) != id)
                    ++wrong;
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
