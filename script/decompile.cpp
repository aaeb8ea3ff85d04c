// The decompiler's driver: prints the whole script, compiles it again and
// steps each function that doesn't compile back to the same code down to
// gotos, then to a stub.
#include "script/decompile_internal.h"

#include "script/compile.h"
#include "script/object_file.h"
#include "script/problems.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::script::decompile_detail {

namespace {

std::string compareFunctions(const ScriptFunction& given, const ScriptFunction& made) {
    if (given.name != made.name)
        return "named " + made.name + ", not " + given.name;
    if (given.resultWords != made.resultWords || given.argumentWords != made.argumentWords)
        return "arguments or result differ";
    if (given.symbolSizes != made.symbolSizes)
        return fmt::format("symbols differ ({} vs {})", given.symbolSizes.size(), made.symbolSizes.size());
    if (given.unusedWord != made.unusedWord)
        return "SYMB's unused word differs";
    if (given.code != made.code) {
        std::size_t n = std::min(given.code.size(), made.code.size());
        std::size_t i = 0;
        while (i < n && given.code[i] == made.code[i])
            ++i;
        return fmt::format("code differs at word {} ({} vs {} words)", i, given.code.size(), made.code.size());
    }
    return {};
}

bool sameObjectFiles(const Program& a, const Program& b) {
    return writeProgram(a) == writeProgram(b);
}

std::size_t countLines(std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

} // namespace

std::vector<Initialiser> Decompiler::globalInitialisers() {
    currentFunction = 1;
    NodeStack stack;
    const auto& list = instructions[1];
    for (std::size_t i = 0; i + 1 < list.size(); ++i) {
        const u32 o = list[i].opcode;
        if (o == op(Opcode::Jump) || o == op(Opcode::JumpIf) || o == op(Opcode::JumpIfNot) ||
            o == op(Opcode::Return0) || o == op(Opcode::Return))
            throw Failure("GLOBAL's code isn't only initialisers");
        execute(1, list[i], stack);
    }
    std::vector<Initialiser> result;
    std::set<u32> seen;
    for (const NodePtr& node : stack) {
        if (node->kind != Assign)
            throw Failure("GLOBAL's code isn't only initialisers");
        const Node& target = *node->operands[0];
        if (!target.global || target.elementAddress || target.index <= 3)
            throw Failure("GLOBAL's code isn't only initialisers");
        const auto g = static_cast<u32>(target.index);
        const u8 t = globalTypes[g];
        const u32 plain = t == 2 ? op(Opcode::StoreFloat) : t == 3 ? op(Opcode::StoreString) : op(Opcode::StoreInt);
        if (static_cast<u32>(node->value) != plain)
            throw Failure("GLOBAL's code isn't only initialisers");
        if (!seen.insert(g).second)
            throw Failure("a global initialised twice");
        result.push_back({g, node->operands[1]});
    }
    return result;
}

std::string Decompiler::functionText(std::size_t f, FunctionOutcome mode) {
    const ScriptFunction& fn = program->functions[f];
    currentFunction = f;
    returnWord = instructions[f].back().position;
    placedLabels.clear();
    gotoTargets.clear();
    std::vector<Statement> list;
    auto unusedStrings = [&](const std::vector<u32>& numbers) {
        for (u32 s : numbers) {
            Statement st;
            st.kind = UnusedStringStmt;
            st.target = s;
            list.push_back(std::move(st));
        }
    };
    unusedStrings(stringsBefore[f]);
    if (mode == Structured) {
        structure(0, returnWord, RegionContext{}, list, nullptr, nullptr, 0);
    } else {
        NodeStack stack;
        const auto& ins = instructions[f];
        for (std::size_t i = 0; i + 1 < ins.size(); ++i) {
            const Instruction& in = ins[i];
            if (jumpTargets[f].count(in.position)) {
                flushStack(stack, list);
                placeLabel(in.position, list);
            }
            const u32 o = in.opcode;
            Statement st;
            if (o == op(Opcode::Jump)) {
                flushStack(stack, list);
                st.kind = GotoStmt;
                st.target = in.operand1;
                list.push_back(std::move(st));
            } else if (o == op(Opcode::JumpIf) || o == op(Opcode::JumpIfNot)) {
                st.expression = popValue(stack);
                flushStack(stack, list);
                st.kind = o == op(Opcode::JumpIf) ? GotoIfStmt : GotoIfNotStmt;
                st.target = in.operand1;
                list.push_back(std::move(st));
            } else if (o == op(Opcode::Return0)) {
                if (fn.resultWords != 0)
                    st.expression = popValue(stack);
                flushStack(stack, list);
                st.kind = ReturnStmt;
                list.push_back(std::move(st));
            } else {
                execute(f, in, stack);
            }
        }
        flushStack(stack, list);
    }
    if (jumpTargets[f].count(returnWord))
        placeLabel(returnWord, list);
    unusedStrings(stringsAfter[f]);
    collectGotoTargets(list);
    for (u32 t : gotoTargets)
        if (!placedLabels.count(t))
            throw Failure("a goto to a place no label can go");
    if (mode == WithGotos) {
        switchTemporariesHidden = false;
        switchTemporaries.clear();
    } else {
        findSwitchTemporaries(list);
    }
    std::string text = functionHeader(f) + "\n{\n";
    for (std::size_t j = fn.argumentWords; j < fn.symbolSizes.size(); ++j) {
        if (switchTemporariesHidden && switchTemporaries.count(static_cast<u32>(j)))
            continue;
        text += "    " + typeText(localTypes[f][j]) + " " + localNames[f][j];
        if (fn.symbolSizes[j] >= 2)
            text += "[" + std::to_string(fn.symbolSizes[j]) + "]";
        text += ";\n";
    }
    writeStatements(list, 1, text);
    text += "}\n";
    return text;
}

} // namespace qor::script::decompile_detail

namespace qor::script {

Decompiled decompile(const Program& program, const DecompileOptions& options) {
    using namespace decompile_detail;
    Decompiled result;
    CompileOptions compileOptions;
    compileOptions.allowObjectVariables = true;

    if (options.preferEmbeddedSource) {
        if (auto copy = embeddedSource(program.strings)) {
            // The copy is shown only when it is this script's source: one that
            // compiles to other code would show one script and run another.
            try {
                CompileOptions embedded = compileOptions;
                embedded.embedSource = true;
                CompileResult r = compile(*copy, embedded);
                if (r.program && sameObjectFiles(program, *r.program)) {
                    result.source = std::move(*copy);
                    result.identical = true;
                    return result;
                }
            } catch (const std::exception&) {
                // treated like a copy that doesn't match
            }
            result.notes.emplace_back("the embedded source isn't this script's source");
        }
    }

    const std::size_t n = program.functions.size();
    if (n == 0) {
        result.source = "// (no script)\n";
        result.identical = program.strings.empty();
        return result;
    }

    auto decompiler = std::make_unique<Decompiler>();
    Decompiler& d = *decompiler;
    d.program = &program;
    d.debugInfo = options.debugInfo;
    try {
        d.analyseProgram();
    } catch (const std::exception& e) {
        result.notes.emplace_back(e.what());
        return result;
    }

    std::vector<FunctionOutcome> mode(n, Structured);
    std::vector<std::string> failure(n);
    auto moveOn = [&](std::size_t f) {
        if (mode[f] != Failed)
            mode[f] = static_cast<FunctionOutcome>(mode[f] + 1);
    };

    try {
        for (int pass = 0; pass < 3; ++pass) {
            std::string text = "// Decompiled by QoR Core.\n";
            if (d.objectIsInt)
                text += "//@ignore_object_type\n";
            if (d.rawObjectVars)
                text += "//@raw_object_vars\n";

            const std::vector<Initialiser> inits = d.globalInitialisers();
            const auto& sizes = program.functions[1].symbolSizes;
            const bool slotsKnown = d.initialiserSlots.size() == inits.size();
            auto slotOf = [&](std::size_t j) { return slotsKnown ? d.initialiserSlots[j] : std::size_t{0}; };
            std::string declarations;
            u32 cursor = 4;
            for (std::size_t j = 0; j < inits.size(); ++j) {
                if (slotOf(j) != 0)
                    continue;
                const Initialiser& init = inits[j];
                if (init.global >= cursor) {
                    for (; cursor < init.global; ++cursor)
                        d.appendGlobalDeclaration(declarations, sizes, cursor, nullptr);
                    cursor = init.global + 1;
                }
                d.appendGlobalDeclaration(declarations, sizes, init.global, init.value.get());
            }
            for (; cursor < sizes.size(); ++cursor)
                d.appendGlobalDeclaration(declarations, sizes, cursor, nullptr);
            text += "\n" + declarations;
            const std::string objectVars = d.objectVariableDeclarations();
            if (!objectVars.empty())
                text += "\n" + objectVars;
            if (d.functionsReordered) {
                text += "\n";
                for (std::size_t f = 2; f < n; ++f)
                    text += d.functionHeader(f) + ";\n";
            }

            d.functionLines.clear();
            std::size_t lines = countLines(text);
            auto appendPiece = [&](const std::string& piece, std::size_t owner) {
                text += "\n";
                ++lines;
                d.functionLines.emplace_back(static_cast<u32>(lines + 1), owner);
                text += piece;
                lines += countLines(piece);
            };
            // An initialiser whose strings follow a function's prints after
            // that function, as a repeated declaration of its global, so that
            // the recompile hands out the same string numbers.
            auto appendLateInitialisers = [&](std::size_t slot) {
                std::string decls;
                for (std::size_t j = 0; j < inits.size(); ++j)
                    if (slot != 0 && slotOf(j) == slot)
                        d.appendGlobalDeclaration(decls, sizes, inits[j].global, inits[j].value.get());
                if (!decls.empty())
                    appendPiece(decls, 1);
            };
            for (std::size_t i = 0; i < d.functionOrder.size(); ++i) {
                appendLateInitialisers(i);
                const std::size_t f = d.functionOrder[i];
                std::string piece;
                while (mode[f] != Failed) {
                    try {
                        piece = d.functionText(f, mode[f]);
                        break;
                    } catch (const std::exception& e) {
                        failure[f] = e.what();
                        moveOn(f);
                    }
                }
                if (mode[f] == Failed)
                    piece = d.functionHeader(f) + "\n{\n    // (couldn't be decompiled: " + failure[f] + ")\n}\n";
                appendPiece(piece, f);
            }
            appendLateInitialisers(d.functionOrder.size());
            result.source = text;

            const CompileResult r = compile(result.source, compileOptions);
            bool retry = false;
            if (!r.program) {
                for (const Problem& problem : r.problems) {
                    if (problem.severity != Severity::Error)
                        continue;
                    std::size_t f = 0;
                    auto it = std::upper_bound(
                        d.functionLines.begin(), d.functionLines.end(), problem.pos.line,
                        [](u32 line, const std::pair<u32, std::size_t>& entry) { return line < entry.first; });
                    if (it != d.functionLines.begin())
                        f = std::prev(it)->second;
                    if (f >= 2) {
                        if (mode[f] == Failed)
                            continue;
                        failure[f] = "doesn't compile: " + problem.message;
                        moveOn(f);
                        retry = true;
                    } else {
                        result.notes.push_back("doesn't compile: " + formatProblem(problem, "decompiled"));
                    }
                }
            } else {
                const Program& made = *r.program;
                if (made.strings != program.strings)
                    result.notes.emplace_back("the string constants differ");
                if (made.functions.size() != n) {
                    result.notes.emplace_back("the function count differs");
                } else {
                    for (std::size_t f = 0; f < n; ++f) {
                        std::string diff = compareFunctions(program.functions[f], made.functions[f]);
                        if (diff.empty())
                            continue;
                        if (f < 2) {
                            result.notes.push_back(
                                fmt::format("{} (function {}): {}", program.functions[f].name, f, diff));
                        } else if (mode[f] != Failed) {
                            failure[f] = std::move(diff);
                            moveOn(f);
                            retry = true;
                        }
                    }
                    if (!retry)
                        result.identical = sameObjectFiles(program, made);
                }
            }
            if (!retry)
                break;
        }
    } catch (const std::exception& e) {
        result.notes.emplace_back(e.what());
        return result;
    }

    for (std::size_t f = 2; f < n; ++f)
        if (mode[f] != Structured && !failure[f].empty())
            result.notes.push_back(program.functions[f].name + ": " +
                                   (mode[f] == WithGotos ? "gotos: " : "different: ") + failure[f]);
    return result;
}

} // namespace qor::script
