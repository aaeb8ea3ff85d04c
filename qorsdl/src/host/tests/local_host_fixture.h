#pragma once

// A local host on port 0 of the loopback address over a small map written
// with the project's writers, the host's log caught, and waits bounded in
// time that pump the host as the program's frame does.

#include "qorsdl/src/host/host_bridge.h"
#include "qorsdl/src/host/local_host.h"

#include "server/host/tests/host_fixture.h"

#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qorsdl::test {

class LocalHostTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { qor::testdata::installTestKeyTable(); }

    LocalHostTest() {
        setHostLog([this](const std::string& line) {
            std::lock_guard lock(logMutex_);
            log_.push_back(line);
        });
    }
    ~LocalHostTest() override {
        LocalHost::shutdown(0);
        setHostLog({});
    }

    qor::things::ThingDb things = qor::server::test::makeHostThings();
    qor::things::GameData gameData{qor::server::test::kHostGameData};
    qor::testdata::TempFolder folder{"qor-localhost"};

    // The map "arena" in the data folder's maps.
    std::filesystem::path writeMap(const qor::testdata::MapBuilder& builder = qor::server::test::hostMap(),
                                   const std::string& name = "arena") {
        std::filesystem::create_directories(folder / "maps" / name);
        const std::filesystem::path path = folder / "maps" / name / (name + ".map");
        qor::map::writeMapFile(path, builder.build(), things, qor::testdata::testKeyTable());
        return path;
    }
    HostSettings settings() {
        HostSettings s;
        s.map = "arena";
        s.port = 0;
        s.loopbackOnly = true;
        s.serverName = "Test";
        return s;
    }
    std::unique_ptr<LocalHost> make(const HostSettings& s) {
        return std::make_unique<LocalHost>(things, nullptr, gameData, nullptr, folder.path(), s);
    }
    std::unique_ptr<LocalHost> make() {
        writeMap();
        return make(settings());
    }

    // Pumps the host every 2 ms until `done` or the limit passes.
    template <class Done>
    bool pumpUntil(LocalHost& host, Done done, std::chrono::milliseconds limit = std::chrono::milliseconds(3000)) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            host.pump();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    void pumpFor(LocalHost& host, std::chrono::milliseconds span) {
        pumpUntil(
            host, [] { return false; }, span);
    }

    std::vector<std::string> logLines() {
        std::lock_guard lock(logMutex_);
        return log_;
    }
    std::size_t logCount(const std::string& line) {
        std::lock_guard lock(logMutex_);
        return static_cast<std::size_t>(std::count(log_.begin(), log_.end(), line));
    }

private:
    std::mutex logMutex_;
    std::vector<std::string> log_;
};

} // namespace qorsdl::test
