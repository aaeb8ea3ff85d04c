// Compiled scripts run on the script machine: the compiler and the machine
// agree on argument order, jumps, switch fall-through and the Wait resume.

#include "compile_helpers.h"
#include "qor/script/builtin_table.h"
#include "script/vm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::script {
namespace {

// Prints collect their texts; IntToString converts; FrameTimer notes its
// frames; every other builtin pops its arguments and pushes 0 for a result.
class RecordingHost : public Host {
public:
    std::vector<std::string> printed;
    std::vector<int> timers;

    int callBuiltin(unsigned id, Vm& vm) override {
        const std::string_view name = builtinAt(id).name;
        if (name == "Print" || name == "PrintToAll") {
            printed.push_back(vm.string(static_cast<std::uint32_t>(vm.pop())));
        } else if (name == "IntToString") {
            vm.push(static_cast<std::int32_t>(vm.addString(std::to_string(vm.pop()))));
        } else if (name == "FrameTimer") {
            vm.pop(); // the function
            timers.push_back(vm.pop());
            vm.push(0);
        } else {
            const Builtin& b = builtinAt(id);
            for (std::size_t i = 0; i < b.arguments.size(); ++i)
                vm.pop();
            if (b.result != Type::Void)
                vm.push(0);
        }
        return 0;
    }
};

struct CompiledRun {
    CompileResult compiled;
    RecordingHost host;
    Vm vm;

    explicit CompiledRun(std::string_view source) : compiled(compile(source, {})) {
        if (!compiled.program)
            return;
        vm.reset(*compiled.program, host);
        vm.call(1, 0, 0); // the global initialisers
    }
    void call(std::string_view name) {
        ASSERT_TRUE(compiled.program) << test::problemsOf(compiled);
        vm.callByName(name, 0, 0);
    }
};

TEST(CompileRunTest, ArgumentsReachTheirParameters) {
    CompiledRun r(
        "void Show(int a, int b, string c) { Print(IntToString(a * 100 + b) + c); }\n"
        "void Main() { Show(1, 2, \"!\"); }");
    r.call("Main");
    EXPECT_EQ(r.host.printed, std::vector<std::string>{"102!"});
}

TEST(CompileRunTest, ControlFlowAndGlobals) {
    CompiledRun r(
        "int total = 5;\n"
        "int Sum(int n) { int i; int s; for (i = 0; i < n; i += 1) { if (i == 2) continue; s += i; } return s; }\n"
        "void Main() {\n"
        "  int k; int v;\n"
        "  k = 0;\n"
        "  while (1) { k += 1; if (k > 3) break; }\n"
        "  switch (v = k) { case 4: Print(\"four\"); case 5: Print(\"five\"); break; default: Print(\"other\"); }\n"
        "  switch (Sum(5) + total) { case 13: Print(\"thirteen\"); }\n"
        "  assert(k == 3, \"k is not 3\");\n"
        "}");
    r.call("Main");
    // Sum(5) = 0 + 1 + 3 + 4 = 8, plus the global 5.
    EXPECT_EQ(r.host.printed, (std::vector<std::string>{"four", "five", "thirteen", "ASSERT line 9: k is not 3"}));
}

TEST(CompileRunTest, WaitResumesAfterTheWaitItStoppedAt) {
    CompiledRun r("void Test1() { Print(\"a\"); Wait(5); Print(\"b\"); Wait(7); Print(\"c\"); }");
    r.call("Test1");
    EXPECT_EQ(r.host.printed, std::vector<std::string>{"a"});
    r.call("Test1");
    EXPECT_EQ(r.host.printed, (std::vector<std::string>{"a", "b"}));
    r.call("Test1");
    EXPECT_EQ(r.host.printed, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(r.host.timers, (std::vector<int>{5, 7}));
    r.call("Test1"); // the counter is back at 0: from the top again
    EXPECT_EQ(r.host.printed.back(), "a");
}

} // namespace
} // namespace qor::script
