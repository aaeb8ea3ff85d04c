// Control structure: jumps turned back into ifs, loops and switches, with
// labels and gotos where no structure fits.
#include "script/decompile_internal.h"

#include <algorithm>
#include <cstddef>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qor::script::decompile_detail {

namespace {

// Switch statements in post-order: nested switches before the one around them.
void collectSwitches(const std::vector<Statement>& statements, std::vector<const Statement*>& out) {
    for (const Statement& s : statements) {
        collectSwitches(s.body, out);
        collectSwitches(s.elseBody, out);
        if (s.kind == SwitchStmt)
            out.push_back(&s);
    }
}

} // namespace

void Decompiler::placeLabel(u32 word, std::vector<Statement>& out) {
    Statement s;
    s.kind = LabelStmt;
    s.target = word;
    out.push_back(std::move(s));
    placedLabels.insert(word);
}

bool Decompiler::tryLoop(u32& w, u32 to, std::vector<Statement>& out, int depth) {
    // The last Jump back to w from inside (w, to).
    const auto& jumps = jumpsByTarget[currentFunction];
    auto hi = std::lower_bound(jumps.begin(), jumps.end(), std::make_pair(w, to));
    if (hi == jumps.begin())
        return false;
    --hi;
    if (hi->first != w || hi->second <= w)
        return false;
    const u32 L = hi->second;
    const u32 loopEnd = L + 2;

    NodePtr condition;
    u32 bodyStart = w;
    {
        NodeStack fresh;
        u32 p = w;
        while (p < L) {
            if (p != w && isJumpTarget(p))
                break;
            const Instruction& in = instructionAtWord(p);
            const u32 o = in.opcode;
            if (o == op(Opcode::Return0) || o == op(Opcode::Return) || o == op(Opcode::Jump) || o == op(Opcode::JumpIf))
                break;
            if (o == op(Opcode::JumpIfNot)) {
                if (in.operand1 == loopEnd && fresh.size() == 1 && fresh.back()->kind != Address) {
                    condition = fresh.back();
                    bodyStart = p + 2;
                }
                break;
            }
            execute(currentFunction, in, fresh);
            p += in.length;
        }
    }
    RegionContext inner;
    inner.breakTarget = loopEnd;
    inner.hasBreak = true;
    inner.continueTarget = w;
    inner.hasContinue = true;
    Statement loop;
    loop.kind = LoopStmt;
    loop.expression = condition;
    structure(bodyStart, L, inner, loop.body, nullptr, nullptr, depth + 1);
    out.push_back(std::move(loop));
    w = loopEnd;
    return true;
}

bool Decompiler::trySwitch(u32& w, u32 to, const Instruction& in, const NodePtr& condition,
                           const RegionContext& context, NodeStack& stack, std::vector<Statement>& out, int depth) {
    auto isCaseTest = [](const Node& c, const Node* x) {
        if (c.kind != Binary || c.value != static_cast<i32>(op(Opcode::IntEq)))
            return false;
        const Node& left = *c.operands[0];
        if (left.kind != Variable)
            return false;
        return x == nullptr || (left.global == x->global && left.index == x->index);
    };
    if (!isCaseTest(*condition, nullptr))
        return false;
    const Node& x = *condition->operands[0];
    if (stack.empty())
        return false;
    const Node& top = *stack.back();
    if (top.kind != Assign || top.value != static_cast<i32>(op(Opcode::StoreInt)))
        return false;
    const Node& target = *top.operands[0];
    if (target.elementAddress || target.global != x.global || target.index != x.index)
        return false;

    std::vector<std::pair<NodePtr, u32>> cases = {{condition->operands[1], in.operand1}};
    u32 P = w + in.length;
    if (P >= to)
        return false;
    {
        NodeStack fresh;
        while (P < to) {
            if (isJumpTarget(P))
                break;
            const Instruction& next = instructionAtWord(P);
            const u32 o = next.opcode;
            if (o == op(Opcode::Return0) || o == op(Opcode::Return) || o == op(Opcode::Jump) ||
                o == op(Opcode::JumpIfNot))
                break;
            if (o == op(Opcode::JumpIf)) {
                if (fresh.size() == 1 && isCaseTest(*fresh.back(), &x)) {
                    cases.emplace_back(fresh.back()->operands[1], next.operand1);
                    P = next.position + next.length;
                    fresh.clear();
                    continue;
                }
                break;
            }
            execute(currentFunction, next, fresh);
            P += next.length;
        }
    }
    if (P >= to || isJumpTarget(P))
        return false;
    const Instruction& jump = instructionAtWord(P);
    if (jump.opcode != op(Opcode::Jump))
        return false;
    const u32 D = jump.operand1;
    const u32 bodyStart = P + jump.length;
    if (D < bodyStart || D > to)
        return false;
    u32 E = D;
    for (const auto& c : cases) {
        if (c.second < bodyStart || c.second > to)
            return false;
        E = std::max(E, c.second);
    }
    // Widen over jumps out of the body. E only grows, so one sweep in
    // position order reaches the fixed point that repeated passes would.
    const auto& byPosition = jumpsByPosition[currentFunction];
    for (auto it = std::lower_bound(byPosition.begin(), byPosition.end(), std::make_pair(bodyStart, u32{0}));
         it != byPosition.end() && it->first < E; ++it) {
        const u32 t = it->second;
        if (t > E && t <= to && !(context.hasBreak && t == context.breakTarget) &&
            !(context.hasContinue && t == context.continueTarget))
            E = t;
    }
    for (std::size_t i = 1; i < cases.size(); ++i)
        if (cases[i].second < cases[i - 1].second)
            return false;

    PendingLabels pending;
    std::set<u32> caseWords;
    for (const auto& c : cases) {
        Statement s;
        s.kind = CaseStmt;
        s.expression = c.first;
        pending.emplace(c.second, std::move(s));
        caseWords.insert(c.second);
    }
    if (D != E) {
        Statement s;
        s.kind = DefaultStmt;
        pending.emplace(D, std::move(s));
        caseWords.insert(D);
    }
    NodePtr assign = std::move(stack.back());
    stack.pop_back();
    flushStack(stack, out);

    Statement sw;
    sw.kind = SwitchStmt;
    sw.expression = assign->operands[1];
    sw.switchGlobal = x.global;
    sw.switchIndex = static_cast<u32>(x.index);
    RegionContext inner;
    inner.breakTarget = E;
    inner.hasBreak = true;
    inner.continueTarget = context.continueTarget;
    inner.hasContinue = context.hasContinue;
    inner.caseTargets = &caseWords;
    std::size_t placed = 0;
    structure(bodyStart, E, inner, sw.body, &pending, &placed, depth + 1);
    if (placed != pending.size())
        throw Failure("a switch's case labels aren't all at its top level");
    out.push_back(std::move(sw));
    w = E;
    return true;
}

void Decompiler::structure(u32 from, u32 to, RegionContext context, std::vector<Statement>& out, PendingLabels* pending,
                           std::size_t* placed, int depth) {
    if (depth > kMaxStatementDepth)
        throw Failure("statements nest too deeply");
    NodeStack stack;
    RegionContext inner = context;
    inner.caseTargets = nullptr;
    auto copyPending = [&](u32 word) {
        if (!pending)
            return;
        auto range = pending->equal_range(word);
        for (auto it = range.first; it != range.second; ++it) {
            out.push_back(it->second);
            ++*placed;
        }
    };
    u32 w = from;
    while (w < to) {
        if (isJumpTarget(w)) {
            flushStack(stack, out);
            copyPending(w);
            placeLabel(w, out);
            if (tryLoop(w, to, out, depth))
                continue;
        } else if (pending && pending->count(w)) {
            flushStack(stack, out);
            copyPending(w);
        }
        const Instruction& in = instructionAtWord(w);
        const u32 o = in.opcode;
        if (o == op(Opcode::Jump)) {
            flushStack(stack, out);
            Statement s;
            const u32 t = in.operand1;
            if (context.hasBreak && t == context.breakTarget) {
                s.kind = BreakStmt;
            } else if (context.hasContinue && t == context.continueTarget) {
                s.kind = ContinueStmt;
            } else {
                s.kind = GotoStmt;
                s.target = t;
            }
            out.push_back(std::move(s));
            w += in.length;
        } else if (o == op(Opcode::JumpIf)) {
            NodePtr c = popValue(stack);
            if (trySwitch(w, to, in, c, context, stack, out, depth))
                continue;
            flushStack(stack, out);
            Statement s;
            s.kind = GotoIfStmt;
            s.expression = c;
            s.target = in.operand1;
            out.push_back(std::move(s));
            w += in.length;
        } else if (o == op(Opcode::JumpIfNot)) {
            NodePtr c = popValue(stack);
            flushStack(stack, out);
            const u32 thenStart = w + in.length;
            const u32 T = in.operand1;
            if (thenStart <= T && T <= to) {
                Statement s;
                s.kind = IfStmt;
                s.expression = c;
                bool withElse = false;
                u32 J = 0;
                u32 E = 0;
                if (thenStart < T) {
                    const std::size_t idx = instructionAt[currentFunction].at(T);
                    const Instruction& j = instructions[currentFunction].at(idx - 1);
                    if (j.opcode == op(Opcode::Jump) && j.position >= thenStart && j.operand1 > T && j.operand1 <= to) {
                        E = j.operand1;
                        J = j.position;
                        withElse = true;
                        if (context.caseTargets) {
                            auto k = context.caseTargets->lower_bound(T);
                            if (k != context.caseTargets->end() && *k <= E &&
                                !(*k == E && !(context.hasBreak && E == context.breakTarget)))
                                withElse = false;
                        }
                    }
                }
                if (withElse) {
                    structure(thenStart, J, inner, s.body, nullptr, nullptr, depth + 1);
                    s.hasElse = 1;
                    structure(T, E, inner, s.elseBody, nullptr, nullptr, depth + 1);
                    w = E;
                } else {
                    structure(thenStart, T, inner, s.body, nullptr, nullptr, depth + 1);
                    if (!s.body.empty() && s.body.back().kind == GotoStmt && s.body.back().target == T) {
                        s.body.pop_back();
                        s.hasElse = 1;
                    }
                    w = T;
                }
                out.push_back(std::move(s));
            } else {
                Statement s;
                s.kind = GotoIfNotStmt;
                s.expression = c;
                s.target = T;
                out.push_back(std::move(s));
                w = thenStart;
            }
        } else if (o == op(Opcode::Return0)) {
            Statement s;
            s.kind = ReturnStmt;
            if (program->functions[currentFunction].resultWords != 0)
                s.expression = popValue(stack);
            flushStack(stack, out);
            out.push_back(std::move(s));
            w += in.length;
        } else if (o == op(Opcode::Return)) {
            throw Failure("Return inside a region");
        } else {
            execute(currentFunction, in, stack);
            w += in.length;
        }
    }
    flushStack(stack, out);
    copyPending(to);
}

void Decompiler::findSwitchTemporaries(const std::vector<Statement>& body) {
    switchTemporaries.clear();
    switchTemporariesHidden = false;
    std::vector<const Statement*> switches;
    collectSwitches(body, switches);
    if (switches.empty())
        return;
    const ScriptFunction& fn = program->functions[currentFunction];
    std::vector<u32> listed;
    std::set<u32> seen;
    for (const Statement* s : switches) {
        if (s->switchGlobal || s->switchIndex < fn.argumentWords || !seen.insert(s->switchIndex).second)
            return;
        listed.push_back(s->switchIndex);
    }
    std::unordered_map<u32, std::size_t> loads;
    for (const Instruction& in : instructions[currentFunction])
        if ((in.opcode == op(Opcode::LoadVarInt) || in.opcode == op(Opcode::LoadVarFloat) ||
             in.opcode == op(Opcode::LoadVarPtr)) &&
            in.operand1 == 0 && seen.count(in.operand2))
            ++loads[in.operand2];
    for (const Statement* s : switches) {
        std::size_t cases = 0;
        for (const Statement& c : s->body)
            if (c.kind == CaseStmt)
                ++cases;
        if (loads[s->switchIndex] != cases + 1)
            return;
    }
    std::vector<u32> sequence;
    for (u32 j = 0; j < fn.symbolSizes.size(); ++j)
        if (!seen.count(j))
            sequence.push_back(j);
    sequence.insert(sequence.end(), listed.begin(), listed.end());
    for (std::size_t i = 0; i < sequence.size(); ++i)
        if (sequence[i] != i)
            return;
    switchTemporariesHidden = true;
    switchTemporaries = seen;
}

void Decompiler::collectGotoTargets(const std::vector<Statement>& statements) {
    for (const Statement& s : statements) {
        if (s.kind == GotoStmt || s.kind == GotoIfStmt || s.kind == GotoIfNotStmt)
            gotoTargets.insert(s.target);
        collectGotoTargets(s.body);
        collectGotoTargets(s.elseBody);
    }
}

} // namespace qor::script::decompile_detail
