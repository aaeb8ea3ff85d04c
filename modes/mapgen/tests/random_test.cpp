// The generator's random engines and number natives, through GenVm::run.
#include "modes/mapgen/random.h"
#include "modes/mapgen/numbers.h"
#include "modes/mapgen/tests/gen_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using qor::mapgen::testing::runOne;

struct Case {
    const char* body;
    const char* expected; // whole text, or after "~" a part of it
};

void runCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const std::string source = std::string("local M = {}\nfunction M.f()\n") + c.body + "\nend\nreturn M\n";
        const std::string got = runOne(source);
        if (c.expected[0] == '~')
            EXPECT_NE(got.find(c.expected + 1), std::string::npos) << c.body << "\n got: " << got;
        else
            EXPECT_EQ(got, c.expected) << c.body;
    }
}

TEST(GenRandom, PublishedCheckValues) {
    runCases({
        {"local r = gen.minstd(1) local v for i = 1, 10000 do v = r:next() end return v", "399268537"},
        {"local r = gen.mt19937(5489) local v for i = 1, 10000 do v = r:next() end return v", "4123659995"},
        {"return gen.minstd(0):next()", "48271"},
        {"return gen.minstd(2147483647):next()", "48271"},
        {"local r = gen.minstd(7) r:seed(1) local v for i = 1, 10000 do v = r:next() end return v", "399268537"},
        {"local r = gen.mt19937(1) r:seed(5489) local v for i = 1, 10000 do v = r:next() end return v", "4123659995"},
        {"return typeof(gen.minstd(1)) .. ' ' .. typeof(gen.mt19937(1))", "gen.minstd gen.mt19937"},
    });
}

TEST(GenRandom, BelowAndSeedCheckTheirArguments) {
    runCases({
        // below(1) is 0 and still takes one output.
        {"local a, b = gen.minstd(3), gen.minstd(3) local z = a:below(1) b:next() return z == 0 and a:next() == "
         "b:next()",
         "true"},
        {"local a, b = gen.mt19937(3), gen.mt19937(3) return a:below(10) == b:next() % 10", "true"},
        {"return gen.minstd(1):below(0)", "~invalid argument #2 to 'below' (below: a whole number from 1)"},
        {"return gen.minstd(1):below(1.5)", "~below: a whole number from 1"},
        {"return gen.mt19937(1):below(4294967296)", "~below: a whole number from 1"},
        {"return gen.mt19937(1):below(0/0)", "~below: a whole number from 1"},
        {"return gen.minstd(1):seed(-1)", "~invalid argument #2 to 'seed' (a whole number from 0 to 4294967295)"},
        {"return gen.minstd(1):seed(0.5)", "~a whole number from 0 to 4294967295"},
        {"return gen.mt19937(1):seed(4294967296)", "~a whole number from 0 to 4294967295"},
        // A refused seed leaves the generator as it was.
        {"local a, b = gen.minstd(9), gen.minstd(9) pcall(a.seed, a, -1) return a:next() == b:next()", "true"},
        {"local r = gen.minstd(1) r:seed(4294967295) return r:next() > 0", "true"},
        {"return gen.minstd(-1)", "~invalid argument #1 to 'minstd' (a whole number from 0 to 4294967295)"},
        {"return gen.mt19937(2^32)", "~a whole number from 0 to 4294967295"},
        {"return gen.minstd(1).next(gen.mt19937(1))", "~gen.minstd expected"},
    });
}

TEST(GenRandom, ShuffleOfTwoUsesOneChunk) {
    runCases({
        {R"(for s = 1, 200 do
              local a, b = gen.minstd(s), gen.minstd(s)
              local t = {1, 2}
              a:shuffle(t)
              local c repeat c = b:next() - 1 until c <= 1073741823
              if (t[1] == 2) ~= (c % 2 == 0) or a:next() ~= b:next() then return s end
            end
            return 'ok')",
         "ok"},
        {R"(for s = 1, 200 do
              local a, b = gen.mt19937(s), gen.mt19937(s)
              local t = {1, 2}
              a:shuffle(t)
              local c = b:next()
              if (t[1] == 2) ~= (c % 2 == 0) or a:next() ~= b:next() then return s end
            end
            return 'ok')",
         "ok"},
        // Seeded alike, the same order; a list with holes only up to its border.
        {R"(local t, u = {}, {}
            for i = 1, 50 do t[i] = i u[i] = i end
            gen.mt19937(4):shuffle(t) gen.mt19937(4):shuffle(u)
            for i = 1, 50 do if t[i] ~= u[i] then return 'differ' end end
            local moved = 0
            for i = 1, 50 do if t[i] ~= i then moved += 1 end end
            return moved > 10)",
         "true"},
        {R"(local t = {1, 2, 3}
            t[5] = 5
            gen.minstd(2):shuffle(t)
            return t[5] == 5 and t[4] == nil)",
         "true"},
        {"local a, b = gen.minstd(5), gen.minstd(5) a:shuffle({}) a:shuffle({1}) return a:next() == b:next()", "true"},
        {"gen.minstd(1):shuffle(table.freeze({1, 2, 3}))", "~attempt to modify a readonly table"},
        {"gen.minstd(1):shuffle(5)", "~table expected"},
    });
}

TEST(GenRandom, NumberNatives) {
    runCases({
        {"return gen.f32(0.1)", "0.10000000149011612"},
        {"return gen.f32(0.1) == 0.100000001490116119384765625", "true"},
        {"return gen.f32(16777217)", "16777216"},
        {"return gen.f32(16777219)", "16777220"},
        {"return gen.f32(1e39)", "inf"},
        {"return gen.f32(-1e39)", "-inf"},
        {"return 1 / gen.f32(-1e-50)", "-inf"},
        {"return gen.f32(1.401298464324817e-45)", "1.4012984643248171e-45"},
        {"return gen.f32(0.7e-45)", "0"},
        {"return gen.f32(0/0) ~= gen.f32(0/0)", "true"},
        {"return gen.f32('x')", "~number expected"},
        {"return gen.mul32(4294967295, 4294967295)", "1"},
        {"return gen.mul32(65536, 65536)", "0"},
        {"return gen.mul32(1, 4294967296)", "~invalid argument #2 to 'mul32' (a whole number from 0 to 4294967295)"},
        {"return table.concat(gen.sorted({[5] = 'a', [-3] = true, [4096] = 0}), ',')", "-3,5,4096"},
        {"return #gen.sorted({})", "0"},
        {"return gen.sorted({['12'] = 1})[1]", "12"},
        {"return gen.sorted(table.freeze({[2] = 1, [1] = 1}))[1]", "1"},
        {"return gen.sorted({[0.5] = 1})", "~a cell key must be a whole number"},
        {"return gen.sorted({[1e16] = 1})", "~a cell key must be a whole number"},
        {"return gen.sorted({x = 1})", "~t.luau:3: a cell key must be a whole number"},
    });
}

// The rounding is the integer arithmetic's, whatever the thread's mode.
TEST(GenRandom, RoundToFloatMatchesTheHardware) {
    const std::vector<double> values = {0.1,
                                        1.0 / 3,
                                        16777217,
                                        3.4028235677973366e38,
                                        3.4028234663852886e38,
                                        1e-40,
                                        1.1754942807573643e-38,
                                        -2.5,
                                        1e300,
                                        5e-324,
                                        std::numeric_limits<double>::denorm_min() * 3};
    for (double v : values) {
        const float expected = static_cast<float>(v);
        EXPECT_EQ(qor::mapgen::roundToFloat(v), static_cast<double>(expected)) << v;
    }
}

} // namespace
