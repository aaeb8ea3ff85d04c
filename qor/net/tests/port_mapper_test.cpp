#include "qor/net/port_mapper.h"

#include "qor/net/miniupnpc_router.h"
#include "testdata/wait_for.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace qor::net {
namespace {

using namespace std::chrono_literals;

// A router that answers as it is told and records every call in order.
class FakeRouter : public PortMappingRouter {
public:
    std::optional<RouterLookup> lookup =
        RouterLookup{1, "http://r/ctl", "urn:WANIPConnection:1", "192.168.1.5", "203.0.113.9"};
    int refuseLease = 0; // error for leased requests
    int refuseAll = 0;   // error for every request
    int deleteError = 0;
    bool holdDeletes = false;

    std::optional<RouterLookup> discover(int) override {
        note("discover");
        return lookup;
    }
    int addPortMapping(const RouterLookup& router, std::string_view port, std::string_view client,
                       std::string_view description, std::string_view protocol, std::string_view lease) override {
        note("add " + std::string(port) + " " + std::string(client) + " " + std::string(protocol) + " lease " +
             std::string(lease) + " " + router.controlUrl);
        EXPECT_EQ(description, "Qor (QoR Core)");
        if (refuseAll != 0)
            return refuseAll;
        return lease != "0" ? refuseLease : 0;
    }
    int deletePortMapping(std::string_view url, std::string_view, std::string_view port,
                          std::string_view protocol) override {
        note("delete " + std::string(port) + " " + std::string(protocol) + " " + std::string(url));
        std::unique_lock lock(mutex_);
        released_.wait(lock, [&] { return !holdDeletes; });
        return deleteError;
    }
    std::string errorText(int code) override { return code == 718 ? "ConflictInMappingEntry" : ""; }

    void release() {
        {
            std::lock_guard lock(mutex_);
            holdDeletes = false;
        }
        released_.notify_all();
    }
    void note(std::string call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    std::vector<std::string> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::size_t count(std::string_view prefix) {
        std::size_t n = 0;
        for (const std::string& c : calls())
            n += c.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    std::vector<std::string> calls_;
};

template <class Pred>
bool waitFor(Pred pred) {
    return qor::testdata::waitFor(pred, std::chrono::seconds(5));
}

PortMapperOptions optionsFor(const std::shared_ptr<FakeRouter>& router, std::vector<std::string>* log = nullptr) {
    PortMapperOptions o;
    o.router = router;
    o.discoveryDelayMs = 0;
    if (log != nullptr)
        o.log = [log](std::string_view text) { log->emplace_back(text); };
    return o;
}

class PortMapperTest : public ::testing::Test {
protected:
    void TearDown() override { PortMapper::joinRetired(); }
};

TEST_F(PortMapperTest, RoutersThatCannotMap) {
    struct Case {
        std::optional<RouterLookup> lookup;
        std::string status;
    };
    const std::vector<Case> cases = {
        {std::nullopt, "no UPnP router found"},
        {RouterLookup{0, "", "", "", ""}, "no UPnP router found"},
        {RouterLookup{2, "u", "s", "192.168.1.5", "10.0.0.7"},
         "the router is behind another NAT (its address 10.0.0.7)"},
        {RouterLookup{3, "u", "s", "192.168.1.5", ""}, "the UPnP router isn't connected"},
    };
    for (const Case& c : cases) {
        auto router = std::make_shared<FakeRouter>();
        router->lookup = c.lookup;
        PortMapper mapper(18590, optionsFor(router));
        ASSERT_TRUE(waitFor([&] { return mapper.state() != PortMapper::kWorking; }));
        EXPECT_EQ(mapper.state(), PortMapper::kNotMapped);
        EXPECT_EQ(mapper.status(), c.status);
        EXPECT_EQ(router->count("add"), 0u);
    }
}

TEST_F(PortMapperTest, RefusalsNameTheError) {
    for (auto [code, text] : {std::pair{718, "ConflictInMappingEntry"}, std::pair{606, "606"}}) {
        auto router = std::make_shared<FakeRouter>();
        router->refuseAll = code;
        {
            PortMapper mapper(18590, optionsFor(router));
            ASSERT_TRUE(waitFor([&] { return mapper.state() != PortMapper::kWorking; }));
            EXPECT_EQ(mapper.state(), PortMapper::kNotMapped);
            EXPECT_EQ(mapper.status(), std::string("the router refused the mapping (") + text + ")");
        }
        EXPECT_EQ(router->count("add"), 2u); // leased, then without end
        EXPECT_EQ(router->count("delete"), 0u);
    }
}

TEST_F(PortMapperTest, LeaseFirstRenewedAndRemoved) {
    auto router = std::make_shared<FakeRouter>();
    std::vector<std::string> log;
    PortMapperOptions o = optionsFor(router, &log);
    o.renewEvery = 5ms;
    {
        PortMapper mapper(18590, o);
        ASSERT_TRUE(waitFor([&] { return mapper.state() != PortMapper::kWorking; }));
        EXPECT_EQ(mapper.state(), PortMapper::kMapped);
        EXPECT_EQ(mapper.status(), "UDP 18590 mapped to 192.168.1.5, outside 203.0.113.9");
        EXPECT_EQ(router->calls().at(1), "add 18590 192.168.1.5 UDP lease 3600 http://r/ctl");
        ASSERT_TRUE(waitFor([&] { return router->count("add") >= 3; })); // renewed
    }
    EXPECT_EQ(router->calls().back(), "delete 18590 UDP http://r/ctl");
    EXPECT_EQ(router->count("delete"), 1u);
    EXPECT_TRUE(log.empty());
}

TEST_F(PortMapperTest, LeaseRefusedFallsBackToNoEnd) {
    auto router = std::make_shared<FakeRouter>();
    router->refuseLease = 725;
    PortMapperOptions o = optionsFor(router);
    o.renewEvery = 1ms;
    PortMapper mapper(18590, o);
    ASSERT_TRUE(waitFor([&] { return mapper.state() != PortMapper::kWorking; }));
    EXPECT_EQ(mapper.state(), PortMapper::kMapped);
    std::this_thread::sleep_for(20ms);
    const auto calls = router->calls();
    ASSERT_EQ(calls.size(), 3u); // no renewal of a mapping without end
    EXPECT_EQ(calls[2], "add 18590 192.168.1.5 UDP lease 0 http://r/ctl");
}

TEST_F(PortMapperTest, FailedRenewalsAndRemovalsAreLogged) {
    auto router = std::make_shared<FakeRouter>();
    router->deleteError = 714;
    std::vector<std::string> log;
    PortMapperOptions o = optionsFor(router, &log);
    o.renewEvery = 2ms;
    {
        PortMapper mapper(18590, o);
        ASSERT_TRUE(waitFor([&] { return mapper.state() == PortMapper::kMapped; }));
        router->refuseAll = 501;
        // A renewal that starts after this count reads the refusal: the
        // mapper logs its failure before it can stop.
        const std::size_t before = router->count("add");
        ASSERT_TRUE(waitFor([&] { return router->count("add") >= std::max<std::size_t>(3, before + 1); }));
    }
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.front(), "port mapping: renewing UDP 18590 failed (501)");
    EXPECT_EQ(log.back(), "port mapping: removing UDP 18590 failed (714)");
}

TEST_F(PortMapperTest, NewMappingWaitsForOlderRemovals) {
    auto first = std::make_shared<FakeRouter>();
    first->holdDeletes = true;
    auto mapper = std::make_unique<PortMapper>(18590, optionsFor(first));
    ASSERT_TRUE(waitFor([&] { return mapper->state() == PortMapper::kMapped; }));
    PortMapper::retire(std::move(mapper));
    ASSERT_TRUE(waitFor([&] { return first->count("delete") == 1; }));

    // While the removal hangs, a new mapper waits; retired in turn, it stops
    // without a word to the router.
    auto second = std::make_shared<FakeRouter>();
    auto waiting = std::make_unique<PortMapper>(18590, optionsFor(second));
    PortMapper* waitingView = waiting.get();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(waitingView->state(), PortMapper::kWorking);
    EXPECT_TRUE(second->calls().empty());

    auto third = std::make_shared<FakeRouter>();
    PortMapper later(18590, optionsFor(third));
    PortMapper::retire(std::move(waiting));
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(third->calls().empty());
    first->release();
    ASSERT_TRUE(waitFor([&] { return later.state() == PortMapper::kMapped; }));
    PortMapper::joinRetired();
    EXPECT_TRUE(second->calls().empty());
    EXPECT_EQ(third->count("discover"), 1u);
}

TEST_F(PortMapperTest, JoinRetiredTwiceAndUnmappedDestruction) {
    PortMapper::joinRetired(); // nothing to join
    auto router = std::make_shared<FakeRouter>();
    router->lookup = std::nullopt;
    auto mapper = std::make_unique<PortMapper>(1234, optionsFor(router));
    ASSERT_TRUE(waitFor([&] { return mapper->state() == PortMapper::kNotMapped; }));
    PortMapper::retire(std::move(mapper));
    PortMapper::retire(nullptr);
    PortMapper::joinRetired();
    PortMapper::joinRetired();
    EXPECT_EQ(router->calls(), std::vector<std::string>{"discover"});
}

TEST(PrivateAddresses, Blocks) {
    for (const char* a : {"10.1.2.3", "192.168.0.1", "172.16.0.1", "172.31.255.255", "100.64.0.1", "127.0.0.1",
                          "169.254.1.1", "0.0.0.0", "", "1.2.3", "1.2.3.4.5", "256.1.1.1", "x"})
        EXPECT_TRUE(isPrivateIpv4(a)) << a;
    for (const char* a : {"203.0.113.9", "8.8.8.8", "172.32.0.1", "100.128.0.1", "192.169.0.1"})
        EXPECT_FALSE(isPrivateIpv4(a)) << a;
}

} // namespace
} // namespace qor::net
