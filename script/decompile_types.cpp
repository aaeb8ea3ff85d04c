// Type inference: a type variable per variable, result and stack value,
// unified over every function's code, then one type decided per variable.
#include "script/decompile_internal.h"

#include "qor/script/builtin_table.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qor::script::decompile_detail {

namespace {

constexpr std::array<u8, 4> kTypeMasks = {1, 2, 4, 8};

u8 maskOfType(u8 type) {
    return type >= 1 && type <= 4 ? kTypeMasks[type - 1] : u8{15};
}

u8 maskToType(u8 mask) {
    if (mask & 1)
        return 1;
    if (mask & 8)
        return 4;
    if (mask & 4)
        return 3;
    return 2;
}

// With object values taken as ints, the object bit reads as the int bit.
u8 objectAsInt(u8 m) {
    return (m & 8) ? static_cast<u8>((m & ~9) | 1) : m;
}

u8 widened(u8 m) {
    return (m & 8) ? static_cast<u8>(m | 1) : m;
}

// Operand mask and comparison flag of a binary operator other than IntAdd.
std::pair<u8, bool> binaryTyping(u32 o) {
    switch (static_cast<Opcode>(o)) {
        case Opcode::FloatAdd:
        case Opcode::FloatSub:
        case Opcode::FloatMul:
        case Opcode::FloatDiv:
            return {2, false};
        case Opcode::StringAdd:
            return {4, false};
        case Opcode::IntEq:
        case Opcode::IntNeq:
            return {9, true};
        case Opcode::FloatEq:
        case Opcode::FloatNeq:
        case Opcode::FloatLt:
        case Opcode::FloatGt:
        case Opcode::FloatLte:
        case Opcode::FloatGte:
            return {2, true};
        case Opcode::StringEq:
        case Opcode::StringNeq:
        case Opcode::StringLt:
        case Opcode::StringGt:
        case Opcode::StringLte:
        case Opcode::StringGte:
            return {4, true};
        case Opcode::IntLt:
        case Opcode::IntGt:
        case Opcode::IntLte:
        case Opcode::IntGte:
            return {1, true};
        default:
            return {1, false};
    }
}

u8 storeMask(u32 o) {
    switch (static_cast<Opcode>(o)) {
        case Opcode::StoreInt:
            return 9;
        case Opcode::StoreFloat:
        case Opcode::StoreFloatMul:
        case Opcode::StoreFloatDiv:
        case Opcode::StoreFloatAdd:
        case Opcode::StoreFloatSub:
            return 2;
        case Opcode::StoreString:
        case Opcode::StoreStringAdd:
            return 4;
        default:
            return 1;
    }
}

} // namespace

i32 Decompiler::newTypeVar(u8 mask) {
    const auto v = static_cast<i32>(typeParent.size());
    typeParent.push_back(v);
    typeMask.push_back(mask);
    return v;
}

i32 Decompiler::find(i32 v) {
    while (typeParent[static_cast<std::size_t>(v)] != v) {
        const i32 p = typeParent[static_cast<std::size_t>(v)];
        const i32 g = typeParent[static_cast<std::size_t>(p)];
        typeParent[static_cast<std::size_t>(v)] = g;
        v = g;
    }
    return v;
}

void Decompiler::unify(i32 a, i32 b) {
    const i32 ra = find(a);
    const i32 rb = find(b);
    if (ra == rb)
        return;
    const u8 ma = typeMask[static_cast<std::size_t>(ra)];
    const u8 mb = typeMask[static_cast<std::size_t>(rb)];
    if (ma & mb) {
        typeParent[static_cast<std::size_t>(rb)] = ra;
        typeMask[static_cast<std::size_t>(ra)] = static_cast<u8>(ma & mb);
        return;
    }
    ++typeConflicts;
    if ((widened(ma) & widened(mb)) == 0)
        typesConsistent = false;
}

void Decompiler::restrict(i32 v, u8 m) {
    const i32 r = find(v);
    if (objectIsInt)
        m = objectAsInt(m);
    u8& mr = typeMask[static_cast<std::size_t>(r)];
    if (m & mr) {
        mr = static_cast<u8>(m & mr);
        return;
    }
    ++typeConflicts;
    if ((widened(m) & widened(mr)) == 0)
        typesConsistent = false;
}

void Decompiler::restrictToType(i32 v, u8 type) {
    u8 m;
    if (type >= 1 && type <= 4)
        m = objectIsInt ? objectAsInt(maskOfType(type)) : maskOfType(type);
    else
        m = objectIsInt ? 7 : 15;
    if ((m & typeMask[static_cast<std::size_t>(find(v))]) == 0)
        return;
    restrict(v, m);
}

StackValue Decompiler::popStackValue(std::vector<StackValue>& stack) {
    if (stack.empty()) {
        StackValue fresh;
        fresh.typeVar = newTypeVar(15);
        return fresh;
    }
    StackValue v = stack.back();
    stack.pop_back();
    return v;
}

i32 Decompiler::variableTypeVar(std::size_t f, bool global, i32 index) const {
    if (global)
        return globalTypeVars[static_cast<std::size_t>(index)];
    if (index < 0)
        return objectVarTypeVars[static_cast<std::size_t>(objectNumber(index))];
    return localTypeVars[f][static_cast<std::size_t>(index)];
}

void Decompiler::inferTypes(bool objectValuesAreInts) {
    const Program& p = *program;
    const std::size_t n = p.functions.size();
    objectIsInt = objectValuesAreInts;
    typeParent.clear();
    typeMask.clear();
    typesConsistent = true;
    typeConflicts = 0;
    plainObjectIndexSeen = false;
    globalTypeVars.clear();
    for (std::size_t i = 0; i < p.functions[1].symbolSizes.size(); ++i)
        globalTypeVars.push_back(newTypeVar(i < 4 ? 1 : 15));
    objectVarTypeVars.clear();
    for (std::size_t i = 0; i < p.functions[0].symbolSizes.size(); ++i)
        objectVarTypeVars.push_back(newTypeVar(15));
    localTypeVars.assign(n, {});
    resultTypeVars.assign(n, -1);
    for (std::size_t f = 2; f < n; ++f) {
        for (std::size_t i = 0; i < p.functions[f].symbolSizes.size(); ++i)
            localTypeVars[f].push_back(newTypeVar(15));
        resultTypeVars[f] = newTypeVar(p.functions[f].resultWords != 0 ? 15 : 1);
    }

    std::vector<StackValue> stack;
    auto pushNew = [&](u8 mask) {
        StackValue v;
        v.typeVar = newTypeVar(mask);
        stack.push_back(v);
    };
    auto pushVar = [&](i32 tv) {
        StackValue v;
        v.typeVar = tv;
        stack.push_back(v);
    };
    for (std::size_t f = 1; f < n; ++f) {
        stack.clear();
        const ScriptFunction& fn = p.functions[f];
        for (const Instruction& in : instructions[f]) {
            if (jumpTargets[f].count(in.position))
                stack.clear();
            const u32 o = in.opcode;
            const bool global = in.operand1 != 0;
            const auto index = static_cast<i32>(in.operand2);
            if (o == op(Opcode::LoadVarInt) || o == op(Opcode::LoadVarString) || o == op(Opcode::LoadVarFloat)) {
                const i32 tv = variableTypeVar(f, global, index);
                restrict(tv, o == op(Opcode::LoadVarInt) ? 13 : o == op(Opcode::LoadVarString) ? 4 : 2);
                pushVar(tv);
            } else if (o == op(Opcode::LoadVarPtr)) {
                StackValue v;
                v.isAddress = 1;
                v.targetTypeVar = variableTypeVar(f, global, index);
                v.objectVariable = !global && index < 0;
                stack.push_back(v);
            } else if (o == op(Opcode::PushInt)) {
                pushNew(1);
                stack.back().zeroConstant = in.operand1 == 0;
            } else if (o == op(Opcode::PushFloat)) {
                pushNew(2);
            } else if (o == op(Opcode::PushString)) {
                pushNew(4);
            } else if (o == op(Opcode::JumpIf) || o == op(Opcode::JumpIfNot)) {
                const StackValue c = popStackValue(stack);
                if (!c.isAddress)
                    restrict(c.typeVar, 1);
                stack.clear();
            } else if (o == op(Opcode::Jump)) {
                stack.clear();
            } else if (o == op(Opcode::Return0)) {
                if (fn.resultWords != 0 && f != 1) {
                    const StackValue v = popStackValue(stack);
                    if (!v.isAddress)
                        unify(v.typeVar, resultTypeVars[f]);
                }
                stack.clear();
            } else if (o == op(Opcode::Return)) {
                // the end of the function
            } else if (o == op(Opcode::IndexInt) || o == op(Opcode::IndexFloat) || o == op(Opcode::IndexPtr)) {
                const StackValue idx = popStackValue(stack);
                if (!idx.isAddress)
                    restrict(idx.typeVar, 1);
                StackValue addr = popStackValue(stack);
                if (!addr.isAddress) {
                    pushNew(15);
                } else if (o == op(Opcode::IndexPtr)) {
                    addr.element = 1;
                    stack.push_back(addr);
                } else {
                    if (addr.objectVariable)
                        plainObjectIndexSeen = true;
                    restrict(addr.targetTypeVar, o == op(Opcode::IndexInt) ? 13 : 2);
                    pushVar(addr.targetTypeVar);
                }
            } else if (o == op(Opcode::CallBuiltin)) {
                const Builtin& b = builtinAt(in.operand1);
                for (std::size_t k = b.arguments.size(); k-- > 0;) {
                    const StackValue v = popStackValue(stack);
                    const auto t = static_cast<u8>(b.arguments[k]);
                    if (t != 5 && !v.isAddress)
                        restrict(v.typeVar, maskOfType(t));
                }
                if (b.result != Type::Void)
                    pushNew(maskOfType(static_cast<u8>(b.result)));
            } else if (o == op(Opcode::CallScript)) {
                const ScriptFunction& callee = p.functions[in.operand1];
                // The first value popped is the callee's first argument.
                for (u32 k = 0; k < callee.argumentWords; ++k) {
                    const StackValue v = popStackValue(stack);
                    if (!v.isAddress)
                        unify(v.typeVar, localTypeVars[in.operand1][k]);
                }
                if (callee.resultWords != 0)
                    pushVar(resultTypeVars[in.operand1]);
            } else if (o == op(Opcode::IntAdd)) {
                const StackValue right = popStackValue(stack);
                const StackValue left = popStackValue(stack);
                if (left.isAddress) {
                    pushNew(1);
                } else if (right.isAddress) {
                    stack.push_back(left);
                } else {
                    restrict(left.typeVar, 1);
                    restrict(right.typeVar, 1);
                    unify(left.typeVar, right.typeVar);
                    stack.push_back(left);
                }
            } else if (isBinaryOperator(o)) {
                const auto [m, c] = binaryTyping(o);
                const StackValue right = popStackValue(stack);
                const StackValue left = popStackValue(stack);
                if (left.isAddress) {
                    pushNew(c ? 1 : m);
                } else {
                    if (!right.isAddress) {
                        restrict(left.typeVar, m);
                        restrict(right.typeVar, m);
                        unify(left.typeVar, right.typeVar);
                    }
                    if (c)
                        pushNew(1);
                    else
                        stack.push_back(left);
                }
            } else if (o == op(Opcode::BoolNot) || o == op(Opcode::IntNot)) {
                const StackValue v = popStackValue(stack);
                if (!v.isAddress)
                    restrict(v.typeVar, 1);
                pushNew(1);
            } else if (o == op(Opcode::IntNeg) || o == op(Opcode::FloatNeg)) {
                const StackValue v = popStackValue(stack);
                if (v.isAddress) {
                    pushNew(1);
                } else {
                    restrict(v.typeVar, o == op(Opcode::IntNeg) ? 1 : 2);
                    stack.push_back(v);
                }
            } else if (isAssignOperator(o)) {
                const StackValue value = popStackValue(stack);
                const StackValue addr = popStackValue(stack);
                if (objectVarOneSpare && o == op(Opcode::StoreIntAdd)) {
                    if (!addr.isAddress) {
                        pushNew(1);
                        continue;
                    }
                    if (addr.element && addr.objectVariable && value.zeroConstant) {
                        if (value.isAddress)
                            restrict(addr.targetTypeVar, 1);
                        pushVar(addr.targetTypeVar);
                        continue;
                    }
                }
                const u8 m = storeMask(o);
                if (addr.isAddress) {
                    restrict(addr.targetTypeVar, m);
                    if (!value.isAddress)
                        unify(value.typeVar, addr.targetTypeVar);
                    pushVar(addr.targetTypeVar);
                } else {
                    pushNew(m);
                }
            }
        }
    }

    if (debugInfo == nullptr)
        return;
    for (const VariableDebugInfo& r : debugInfo->globals)
        if (r.symbol > 3 && r.symbol < globalTypeVars.size())
            restrictToType(globalTypeVars[r.symbol], r.type);
    for (const VariableDebugInfo& r : debugInfo->objectVars)
        if (r.symbol != 0 && r.symbol < objectVarTypeVars.size())
            restrictToType(objectVarTypeVars[r.symbol], r.type);
    if (n <= 2)
        return;
    std::unordered_map<std::string_view, const FunctionDebugInfo*> byName;
    for (const FunctionDebugInfo& fd : debugInfo->functions)
        byName.emplace(fd.name, &fd);
    for (std::size_t f = 2; f < n; ++f) {
        auto it = byName.find(p.functions[f].name);
        if (it == byName.end())
            continue;
        const FunctionDebugInfo& fd = *it->second;
        for (const VariableDebugInfo& r : fd.symbols) {
            if (r.symbol >= localTypeVars[f].size())
                continue;
            u8 m;
            if (r.type >= 1 && r.type <= 4)
                m = objectIsInt ? objectAsInt(maskOfType(r.type)) : maskOfType(r.type);
            else
                m = objectIsInt ? 7 : 15;
            const i32 tv = localTypeVars[f][r.symbol];
            if (m & typeMask[static_cast<std::size_t>(find(tv))])
                restrict(tv, m);
        }
        if (p.functions[f].resultWords != 0 && fd.returns != 0)
            restrictToType(resultTypeVars[f], fd.returns);
    }
}

u8 Decompiler::decidedType(i32 v, std::optional<u8> debugType) {
    const u8 mask = typeMask[static_cast<std::size_t>(find(v))];
    // Only int, float, string and object can be declared: a record that says
    // void or function (or anything else) gives its name, and the type is
    // inferred, so that the declaration compiles.
    if (debugType && *debugType >= 1 && *debugType <= 4) {
        u8 d = *debugType;
        if (objectIsInt && d == 4)
            d = 1;
        if (maskOfType(d) & mask)
            return d;
    }
    return maskToType(mask);
}

} // namespace qor::script::decompile_detail
