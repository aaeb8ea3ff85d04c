// The image decoder's queues and threads, driven by image builders that wait
// on gates, so that a worker is busy exactly as long as a test wants.
#include "qorsdl/src/draw/image_decoder.h"
#include "qorsdl/src/draw/tests/software_target.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace qorsdl {
namespace {

using namespace std::chrono_literals;
using Request = ImageDecoder::Request;
using Result = ImageDecoder::Result;

struct Gate {
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();
    std::atomic<bool> entered{false};

    void waitEntered() {
        for (int i = 0; i < 2000 && !entered; ++i)
            std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(entered);
    }
};

Request built(const std::string& name, int width = 1, int height = 1, Gate* gate = nullptr,
              std::atomic<int>* calls = nullptr) {
    Request r;
    r.kind = ImageDecoder::Built;
    r.name = name;
    r.width = width;
    r.height = height;
    r.function = [gate, calls, width, height] {
        if (calls)
            ++*calls;
        if (gate) {
            gate->entered = true;
            gate->opened.wait();
        }
        return ImageDecoder::Pixels(std::size_t(width) * std::size_t(height) * 4, 7);
    };
    return r;
}

// The names of every result that comes within the wait, in order.
std::vector<std::string> drain(ImageDecoder& decoder, std::chrono::milliseconds quiet = 150ms) {
    std::vector<std::string> names;
    Result r;
    while (decoder.waitTake(r, quiet.count()))
        names.push_back(r.name);
    return names;
}

TEST(ImageDecoder, NewestUrgentFirstAndRepeatsMoveAhead) {
    for (const bool repeatA : {false, true}) {
        Gate gate;
        ImageDecoder decoder({}, 1);
        decoder.request(built("busy", 1, 1, &gate), 0);
        gate.waitEntered();
        decoder.request(built("A"), 1);
        decoder.request(built("B"), 2);
        if (repeatA)
            decoder.request(built("A"), 3);
        gate.open.set_value();
        const std::vector<std::string> want =
            repeatA ? std::vector<std::string>{"busy", "A", "B"} : std::vector<std::string>{"busy", "B", "A"};
        EXPECT_EQ(drain(decoder), want) << repeatA;
    }
}

TEST(ImageDecoder, TakenKeysAreIgnoredUntilCollected) {
    Gate gate;
    ImageDecoder decoder({}, 1);
    std::atomic<int> calls{0};
    decoder.request(built("A", 1, 1, &gate, &calls), 0);
    gate.waitEntered();
    decoder.request(built("A", 1, 1, nullptr, &calls), 1); // a worker has it
    gate.open.set_value();
    EXPECT_EQ(drain(decoder), std::vector<std::string>{"A"});
    EXPECT_EQ(calls, 1);
    decoder.request(built("A", 1, 1, nullptr, &calls), 2); // collected: asked again
    EXPECT_EQ(drain(decoder), std::vector<std::string>{"A"});
    EXPECT_EQ(calls, 2);
}

TEST(ImageDecoder, BackgroundDuplicatesQueueOnce) {
    ImageDecoder decoder({}, 2);
    std::atomic<int> calls{0};
    decoder.setBackground({built("X", 1, 1, nullptr, &calls), built("X", 1, 1, nullptr, &calls),
                           built("X", 1, 1, nullptr, &calls), built("Y")});
    auto names = drain(decoder);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"X", "Y"}));
    EXPECT_EQ(calls, 1);
}

TEST(ImageDecoder, ExpiredUrgentRequestsGoBackOnlyWhenTheyCameFromTheList) {
    Gate gate;
    ImageDecoder decoder({}, 1);
    decoder.request(built("busy", 1, 1, &gate), 0);
    gate.waitEntered();
    decoder.setBackground({built("X")});
    decoder.request(built("X"), 10);    // now urgent, taken from the list
    decoder.request(built("Only"), 10); // urgent only
    decoder.expire(3000, 2000);
    gate.open.set_value();
    EXPECT_EQ(drain(decoder), (std::vector<std::string>{"busy", "X"}));
}

TEST(ImageDecoder, BackgroundPausesAtTheCapButUrgentWorkGoesOn) {
    ImageDecoder decoder({}, 1);
    std::atomic<int> smallCalls{0};
    // 4096 x 6144 x 4 bytes: exactly the cap.
    decoder.setBackground({built("big", 4096, 6144), built("small", 1, 1, nullptr, &smallCalls)});
    for (int i = 0; i < 5000 && decoder.pendingBytes() < ImageDecoder::kPendingCap; ++i)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(decoder.pendingBytes(), ImageDecoder::kPendingCap);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(smallCalls, 0);
    std::atomic<int> urgentCalls{0};
    decoder.request(built("urgent", 1, 1, nullptr, &urgentCalls), 0);
    for (int i = 0; i < 2000 && decoder.pendingBytes() == ImageDecoder::kPendingCap; ++i)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(urgentCalls, 1);
    Result r;
    ASSERT_TRUE(decoder.take(r)); // urgent results first
    EXPECT_EQ(r.name, "urgent");
    ASSERT_TRUE(decoder.take(r));
    EXPECT_EQ(r.name, "big");
    EXPECT_EQ(drain(decoder), std::vector<std::string>{"small"});
    EXPECT_EQ(smallCalls, 1);
}

TEST(ImageDecoder, BuildersOfTheWrongSizeOrThatThrowGiveNoImage) {
    test::LogCapture log;
    ImageDecoder decoder({}, 1);
    Request wrong = built("wrong", 4, 4);
    wrong.function = [] { return ImageDecoder::Pixels(10, 0); };
    decoder.request(wrong, 0);
    Result r;
    ASSERT_TRUE(decoder.waitTake(r, 2000));
    EXPECT_FALSE(r.hasImage);
    EXPECT_TRUE(log.lines.empty());

    Request throws = built("thrower", 4, 4);
    throws.function = []() -> ImageDecoder::Pixels { throw std::runtime_error("no pieces"); };
    decoder.request(throws, 0);
    ASSERT_TRUE(decoder.waitTake(r, 2000));
    EXPECT_FALSE(r.hasImage);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "image decoder: building thrower: no pieces");

    decoder.request(built("good", 2, 3), 0);
    ASSERT_TRUE(decoder.waitTake(r, 2000));
    ASSERT_TRUE(r.hasImage);
    ASSERT_EQ(r.planes.size(), 1u);
    EXPECT_EQ(r.planes[0].pitch, 8);
    EXPECT_FALSE(r.function);
    EXPECT_FLOAT_EQ(r.sizes[0], 2);
}

TEST(ImageDecoder, WaitTakeWaitsItsTime) {
    ImageDecoder decoder({}, 1);
    Result r;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(decoder.waitTake(r, 120));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 120ms);
}

TEST(ImageDecoder, PackSlotsWithoutAPackGiveNoImage) {
    test::LogCapture log;
    ImageDecoder decoder("/nonexistent/video_hd.qxp", 1);
    Request r;
    r.kind = ImageDecoder::Plain;
    r.slot = 3;
    decoder.request(r, 0);
    r.slot = 4;
    decoder.request(r, 0);
    Result out;
    ASSERT_TRUE(decoder.waitTake(out, 2000));
    ASSERT_TRUE(decoder.waitTake(out, 2000));
    EXPECT_FALSE(out.hasImage);
    // The failure to open is logged once for the worker.
    std::size_t opens = 0;
    for (const auto& line : log.lines)
        opens += line.rfind("image decoder: /nonexistent/video_hd.qxp: ", 0) == 0;
    EXPECT_EQ(opens, 1u);
}

TEST(ImageDecoder, DestructionWaitsForTheWorkInHand) {
    auto decoder = std::make_unique<ImageDecoder>(std::filesystem::path{}, 2);
    Gate a, b;
    decoder->request(built("a", 1, 1, &a), 0);
    decoder->request(built("b", 1, 1, &b), 0);
    a.waitEntered();
    b.waitEntered();
    std::thread opener([&] {
        std::this_thread::sleep_for(100ms);
        a.open.set_value();
        b.open.set_value();
    });
    const auto start = std::chrono::steady_clock::now();
    decoder.reset();
    EXPECT_GE(std::chrono::steady_clock::now() - start, 90ms);
    opener.join();
}

} // namespace
} // namespace qorsdl
