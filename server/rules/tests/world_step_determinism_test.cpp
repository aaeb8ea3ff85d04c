// The world step gives the same frames every run: the chasing world of the
// creature benchmark (32 players on scripted steering, 500 chasing
// creatures, items and missiles) stepped for 3,000 frames twice, each
// frame's hash of ids, positions and health compared between the runs and
// with the hash list kept in testdata/. Any change to the step's speed keeps
// these frames; a change of behaviour re-records the list on purpose
// (QOR_RECORD_WORLD_HASHES=1).

#include "server/rules/seam_overrides.h"
#include "server/tests/chase_world.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace qor::server {
namespace {

constexpr int frames = 3000;
constexpr const char* hashFile = QOR_TESTDATA_DIR "/world_step_hashes.txt";

std::vector<std::uint64_t> runChase() {
    SeamOverrides seams;
    test::ChaseWorld world(&seams);
    std::vector<std::uint64_t> hashes;
    hashes.reserve(frames);
    for (int f = 0; f < frames; ++f) {
        world.steer();
        world.sim->step();
        hashes.push_back(test::ChaseWorld::stateHash(*world.sim->world));
    }
    return hashes;
}

std::vector<std::uint64_t> readHashes(const char* path) {
    std::vector<std::uint64_t> hashes;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#')
            hashes.push_back(std::stoull(line, nullptr, 16));
    return hashes;
}

TEST(WorldStepDeterminism, TwoRunsAndTheRecordedFramesAgree) {
    const std::vector<std::uint64_t> first = runChase();
    const std::vector<std::uint64_t> second = runChase();
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t f = 0; f < first.size(); ++f)
        ASSERT_EQ(first[f], second[f]) << "runs part at frame " << f;

    if (const char* record = std::getenv("QOR_RECORD_WORLD_HASHES"); record && std::string(record) == "1") {
        std::ofstream out(hashFile);
        out << "# World step hashes: the chasing world, one frame a line.\n";
        char text[32];
        for (std::uint64_t h : first) {
            std::snprintf(text, sizeof text, "%016llx\n", static_cast<unsigned long long>(h));
            out << text;
        }
        ASSERT_TRUE(out.good()) << hashFile;
    }
    const std::vector<std::uint64_t> recorded = readHashes(hashFile);
    ASSERT_EQ(recorded.size(), first.size()) << hashFile;
    for (std::size_t f = 0; f < first.size(); ++f)
        ASSERT_EQ(first[f], recorded[f]) << "differs from the recorded frames at frame " << f;
}

} // namespace
} // namespace qor::server
