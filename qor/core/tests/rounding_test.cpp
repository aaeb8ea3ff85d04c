#include "qor/core/rounding.h"
#include "qor/core/tests/rounding_mode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <thread>

#include <xmmintrin.h>

namespace {

constexpr unsigned kMode = 0x6000;
constexpr unsigned kNearest = 0x0000, kDown = 0x2000, kUp = 0x4000, kZero = 0x6000;

// Puts the thread's control word back after each test.
class Rounding : public ::testing::Test {
protected:
    void SetUp() override { saved_ = _mm_getcsr(); }
    void TearDown() override { _mm_setcsr(saved_); }
    unsigned saved_ = 0;
};

// Words that differ in every bit but the rounding ones: exception masks,
// flush-to-zero, denormals-are-zero and sticky status flags.
constexpr unsigned kOtherBits[] = {0x1F80, 0x9FC0 & ~kMode, 0x1F80 | 0x8000 | 0x0040 | 0x003F, 0x0000 | 0x0001};

TEST_F(Rounding, SwitchLeavesEveryOtherBitAlone) {
    for (unsigned other : kOtherBits) {
        for (unsigned from : {kNearest, kDown, kUp, kZero}) {
            for (bool on : {true, false}) {
                SCOPED_TRACE(::testing::Message() << std::hex << "other " << other << " from " << from << " on " << on);
                const unsigned word = other | from;
                _mm_setcsr(word);
                const unsigned want = other | (on ? kZero : kNearest);
                const int result = qor::setTruncation(on);
                EXPECT_EQ(_mm_getcsr(), want);
                if (want == word) {
                    EXPECT_EQ(result, -1);
                } else {
                    EXPECT_EQ(static_cast<unsigned>(result), word);
                    qor::restoreRounding(result);
                    EXPECT_EQ(_mm_getcsr(), word);
                }
            }
        }
    }
}

TEST_F(Rounding, TruncationOnOnlyForRoundTowardZero) {
    const std::pair<unsigned, bool> cases[] = {{kNearest, false}, {kDown, false}, {kUp, false}, {kZero, true}};
    for (const auto& [mode, on] : cases) {
        _mm_setcsr(0x1F80 | mode);
        EXPECT_EQ(qor::truncationOn(), on) << std::hex << mode;
    }
}

TEST_F(Rounding, TruncationChangesArithmetic) {
    // 0.1 is not exact and its nearest double lies above it.
    volatile double one = 1.0, ten = 10.0;
    qor::RoundingScope nearest(false);
    const double rounded = one / ten;
    {
        qor::RoundingScope zero(true);
        EXPECT_TRUE(qor::truncationOn());
        EXPECT_LT(one / ten, rounded);
    }
    EXPECT_FALSE(qor::truncationOn());
    EXPECT_EQ(one / ten, rounded);
}

TEST_F(Rounding, ScopesNestAndUndoOnlyWhatTheyChanged) {
    _mm_setcsr(0x1F80 | kDown);
    {
        qor::RoundingScope outer(true);
        {
            qor::RoundingScope same(true); // nothing to change, nothing to undo
            qor::RoundingScope inner(false);
            EXPECT_EQ(_mm_getcsr() & kMode, kNearest);
        }
        EXPECT_EQ(_mm_getcsr() & kMode, kZero);
    }
    EXPECT_EQ(_mm_getcsr(), 0x1F80 | kDown);
}

TEST_F(Rounding, ExceptionInsideAScopeStillRestores) {
    _mm_setcsr(0x1F80 | kUp);
    try {
        qor::RoundingScope scope(true);
        throw std::runtime_error("parse failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(_mm_getcsr(), 0x1F80 | kUp);
}

TEST_F(Rounding, SineAndCosineAlwaysRoundToNearest) {
    const double xs[] = {0.1, 0.5, 1.0, 2.5, 3.0, -7.25, 100.0, 1e6};
    double sines[std::size(xs)], cosines[std::size(xs)];
    _mm_setcsr(0x1F80);
    for (std::size_t i = 0; i < std::size(xs); ++i) {
        volatile double x = xs[i];
        sines[i] = std::sin(x);
        cosines[i] = std::cos(x);
    }
    for (unsigned mode : {kNearest, kDown, kUp, kZero}) {
        _mm_setcsr(0x1F80 | 0x8000 | mode);
        for (std::size_t i = 0; i < std::size(xs); ++i) {
            EXPECT_EQ(qor::sinNearest(xs[i]), sines[i]) << xs[i] << " mode " << mode;
            EXPECT_EQ(qor::cosNearest(xs[i]), cosines[i]) << xs[i] << " mode " << mode;
        }
        EXPECT_EQ(_mm_getcsr() & ~0x3Fu, 0x1F80u | 0x8000u | mode);
    }
}

TEST_F(Rounding, ModeIsPerThread) {
    qor::RoundingScope nearest(false);
    bool otherThreadTruncates = false;
    std::thread([&] {
        qor::RoundingScope zero(true);
        otherThreadTruncates = qor::truncationOn();
    }).join();
    EXPECT_TRUE(otherThreadTruncates);
    EXPECT_FALSE(qor::truncationOn());
}

} // namespace
