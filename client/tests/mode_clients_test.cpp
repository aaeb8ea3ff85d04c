// The protocol client's mode parts come from the source the modes hand over:
// those it names at start when the client is made, the others when first
// asked for by id; without a source a client has none but those added.

#include "client/headless_client.h"

#include <gtest/gtest.h>

#include <map>

namespace qor::client {
namespace {

struct CountedMode : qor::modes::ClientMode {
    explicit CountedMode(int& made) { ++made; }
};

// Two modes, "Eager" made at start and "Lazy" on first use, found in any
// letter case; "Empty" has no client part.
struct FakeSource : ModeClientSource {
    mutable std::map<std::string, int> made;

    std::vector<std::string> madeAtStart() const override { return {"Eager"}; }
    Made make(std::string_view id, HeadlessClient&) const override {
        std::string folded;
        for (char c : id)
            folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (folded == "eager")
            return {"Eager", std::make_unique<CountedMode>(made["Eager"])};
        if (folded == "lazy")
            return {"Lazy", std::make_unique<CountedMode>(made["Lazy"])};
        if (folded == "empty")
            return {"Empty", nullptr};
        return {};
    }
};

// Sets the source for one test and takes it back.
struct SourceSet {
    explicit SourceSet(const ModeClientSource* source) : before(modeClientSource()) { setModeClientSource(source); }
    ~SourceSet() { setModeClientSource(before); }
    const ModeClientSource* before;
};

TEST(ModeClients, MadeAtStartOrOnFirstUseFromTheSource) {
    FakeSource source;
    SourceSet set(&source);
    HeadlessClient client(PlayerProfile{}, nullptr, {}, {});
    ASSERT_EQ(client.modeClients.size(), 1u);
    EXPECT_EQ(client.modeClients[0].first, "Eager");
    EXPECT_EQ(source.made["Eager"], 1);
    EXPECT_EQ(source.made["Lazy"], 0);

    qor::modes::ClientMode* lazy = client.modeClient("lazy");
    ASSERT_NE(lazy, nullptr);
    EXPECT_EQ(client.modeClient("Lazy"), lazy);
    // Asked for in another letter case, the part the client has is kept.
    EXPECT_EQ(client.modeClient("LAZY"), lazy);
    EXPECT_EQ(client.modeClient("eager"), client.modeClients[0].second.get());
    EXPECT_EQ(client.modeClient("empty"), nullptr);
    EXPECT_EQ(client.modeClient("nosuch"), nullptr);
    EXPECT_EQ(client.modeClients.size(), 2u);
}

TEST(ModeClients, NoSourceNoModeParts) {
    SourceSet set(nullptr);
    HeadlessClient client(PlayerProfile{}, nullptr, {}, {});
    EXPECT_TRUE(client.modeClients.empty());
    EXPECT_EQ(client.modeClient("eager"), nullptr);
    std::unique_ptr<qor::modes::ClientMode> added = std::make_unique<qor::modes::ClientMode>();
    qor::modes::ClientMode* kept = client.addModeClient("own", added);
    EXPECT_EQ(client.modeClient("own"), kept);
}

} // namespace
} // namespace qor::client
