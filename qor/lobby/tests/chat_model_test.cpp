#include "qor/lobby/chat_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::lobby {
namespace {

ChannelEntry row(std::string name, std::int32_t users, std::int32_t weight) {
    ChannelEntry entry;
    entry.name = std::move(name);
    entry.users = users;
    entry.weight = weight;
    return entry;
}

TEST(LobbyChannel, RoomAndGroup) {
    struct Case {
        std::string name;
        bool room;
        std::int32_t number;
        std::int32_t group;
    };
    const Case cases[] = {
        {"Lob_37_0", true, 1, 1},  {"#Lob_37_52", true, 53, 1}, {"Lob_37_53", true, 1, 2},
        {"Lob_37_", true, 1, 1},   {"Lob_37_-4", true, 1, 1},   {"lob_37_0", false, 0, 0},
        {"Lob_38_0", false, 0, 0}, {"##Lob_37_0", false, 0, 0}, {"Lob_37_107", true, 2, 3},
    };
    for (const Case& c : cases) {
        const auto got = parseLobbyChannel(c.name);
        ASSERT_EQ(got.has_value(), c.room) << c.name;
        if (got) {
            EXPECT_EQ(*got, std::make_pair(c.number, c.group)) << c.name;
        }
    }
}

TEST(ChatModel, RoomsInOrderAndSelection) {
    ChatModel model;
    EXPECT_EQ(model.addRoom(row("Lob_37_1", 5, 10)), 0);
    EXPECT_EQ(model.addRoom(row("Lob_37_2", 5, 20)), 0);
    EXPECT_EQ(model.selectRoom("lob_37_1"), 1);
    // Equal weights: a name differing only in case goes first (the newest first).
    EXPECT_EQ(model.addRoom(row("LOB_37_1", 5, 10)), -1); // not a lobby room: case matters in the prefix
    EXPECT_EQ(model.addRoom(row("Lob_37_1", 7, 10)), 1);
    EXPECT_EQ(model.selected(), 2); // inserting before the selection moves it
    EXPECT_EQ(model.addRoom(row("Lob_37_9", 1, 1)), 3);
    EXPECT_EQ(model.selected(), 2); // inserting after it does not
    // Weights compare unsigned: -1 is the largest.
    EXPECT_EQ(model.addRoom(row("Lob_37_3", 1, -1)), 0);
    ChannelEntry typed = row("Lob_37_4", 1, 1);
    typed.type = 5;
    EXPECT_EQ(model.addRoom(typed), -1);
    EXPECT_EQ(model.addRoom(row("Other", 1, 1)), -1);

    EXPECT_EQ(model.selectRoom("Lob_37_9"), 4);
    bool removed = true;
    EXPECT_EQ(model.addToSelected(-1, removed), 4);
    EXPECT_TRUE(removed);
    EXPECT_EQ(model.selected(), -1);
    EXPECT_EQ(model.addToSelected(1, removed), -1);
    EXPECT_FALSE(removed);
    EXPECT_EQ(model.selectRoom(""), -1);
    model.clearRooms();
    EXPECT_TRUE(model.rooms().empty());
}

TEST(ChatModel, PickRoom) {
    ChatModel model;
    model.addRoom(row("Lob_37_0", 30, 3));
    model.addRoom(row("Lob_37_1", 25, 2));
    EXPECT_EQ(model.pickRoom(5), -1);
    EXPECT_EQ(model.pickRoom(1), 1);
    EXPECT_EQ(model.pickRoom(-1), -1);
    model.addRoom(row("Lob_37_2", 24, 1));
    EXPECT_EQ(model.pickRoom(0), 2);
    model.addRoom(row("Lob_37_3", -1, 0)); // a negative count is a large one
    EXPECT_EQ(model.pickRoom(0), 2);
}

TEST(ChatModel, UsersOperatorsFirstThenByName) {
    ChatModel model;
    EXPECT_EQ(model.addUser({"bob", 0}), 0);
    EXPECT_EQ(model.addUser({"Al", 2}), 0); // voice does not count
    EXPECT_EQ(model.addUser({"zed", kUserOperator}), 0);
    EXPECT_EQ(model.addUser({"amy", kUserOperator | kUserSelf}), 0);
    EXPECT_EQ(model.addUser({"BOB", 0}), 3); // equal names: the newest first
    std::vector<std::string> names;
    for (const auto& user : model.users())
        names.push_back(user.name);
    EXPECT_EQ(names, (std::vector<std::string>{"amy", "zed", "Al", "BOB", "bob"}));
    EXPECT_EQ(model.removeUser("bob"), 3);
    EXPECT_EQ(model.removeUser("nobody"), -1);
}

TEST(SplitTextLines, Cases) {
    EXPECT_EQ(splitTextLines("a\r\n\r\nb"), (std::vector<std::string>{"a", " ", "b"}));
    EXPECT_EQ(splitTextLines("a\rb\nc\r\n"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(splitTextLines(""), std::vector<std::string>{});
    EXPECT_EQ(splitTextLines("\n"), std::vector<std::string>{" "});
}

} // namespace
} // namespace qor::lobby
