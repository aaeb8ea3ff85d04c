// Expression rebuild: the instructions run on a stack of expression trees.
#include "script/decompile_internal.h"

#include "qor/script/builtin_table.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qor::script::decompile_detail {

namespace {

u32 variableWords(const Program& program, std::size_t function, bool global, i32 index) {
    if (!global && index < 0)
        return program.functions[0].symbolSizes[static_cast<std::size_t>(objectNumber(index))];
    if (global)
        return program.functions[1].symbolSizes[static_cast<std::size_t>(index)];
    return program.functions[function].symbolSizes[static_cast<std::size_t>(index)];
}

} // namespace

u8 Decompiler::variableType(bool global, i32 index) const {
    if (global)
        return globalTypes[static_cast<std::size_t>(index)];
    if (index < 0)
        return objectVarTypes[static_cast<std::size_t>(objectNumber(index))];
    return localTypes[currentFunction][static_cast<std::size_t>(index)];
}

NodePtr Decompiler::popValue(NodeStack& stack) {
    if (stack.empty())
        throw Failure("the stack runs dry");
    NodePtr v = std::move(stack.back());
    stack.pop_back();
    if (v->kind == Address)
        throw Failure("an address used as a value");
    return v;
}

void Decompiler::flushStack(NodeStack& stack, std::vector<Statement>& out) {
    for (NodePtr& v : stack) {
        if (v->kind == Address) {
            stack.clear();
            throw Failure("an address left over");
        }
        Statement s;
        s.kind = ExpressionStmt;
        s.expression = std::move(v);
        out.push_back(std::move(s));
    }
    stack.clear();
}

void Decompiler::execute(std::size_t function, const Instruction& in, NodeStack& stack) {
    const u32 o = in.opcode;
    auto node = std::make_shared<Node>();
    node->position = in.position;
    auto takeAddress = [&]() -> NodePtr {
        if (stack.empty() || stack.back()->kind != Address)
            throw Failure("a store or index without an address");
        NodePtr a = std::move(stack.back());
        stack.pop_back();
        return a;
    };
    if (o == op(Opcode::LoadVarInt) || o == op(Opcode::LoadVarFloat) || o == op(Opcode::LoadVarString)) {
        node->kind = Variable;
        node->global = in.operand1 != 0;
        node->index = static_cast<i32>(in.operand2);
        const u8 t = variableType(node->global, node->index);
        const bool ok = o == op(Opcode::LoadVarInt) ? t != 2 : o == op(Opcode::LoadVarFloat) && t == 2;
        if (!ok || variableWords(*program, function, node->global, node->index) >= 2)
            throw Failure("a load the compiler wouldn't make");
    } else if (o == op(Opcode::LoadVarPtr)) {
        node->kind = Address;
        node->global = in.operand1 != 0;
        node->index = static_cast<i32>(in.operand2);
    } else if (o == op(Opcode::PushInt) || o == op(Opcode::PushFloat) || o == op(Opcode::PushString)) {
        node->kind = o == op(Opcode::PushInt)     ? IntConstant
                     : o == op(Opcode::PushFloat) ? FloatConstant
                                                  : StringConstant;
        node->value = static_cast<i32>(in.operand1);
    } else if (o == op(Opcode::IndexInt) || o == op(Opcode::IndexFloat) || o == op(Opcode::IndexPtr)) {
        NodePtr index = popValue(stack);
        NodePtr a = takeAddress();
        if (a->elementAddress || variableWords(*program, function, a->global, a->index) < 2)
            throw Failure("an index of something that isn't an array");
        node->global = a->global;
        node->index = a->index;
        node->position = a->position;
        node->operands = {index};
        if (o == op(Opcode::IndexPtr)) {
            node->kind = Address;
            node->elementAddress = 1;
        } else {
            node->kind = Element;
            if ((o == op(Opcode::IndexFloat)) != (variableType(a->global, a->index) == 2))
                throw Failure("an index the compiler wouldn't make");
        }
    } else if (isAssignOperator(o)) {
        NodePtr value = popValue(stack);
        NodePtr a = takeAddress();
        if (objectVarOneSpare && o == op(Opcode::StoreIntAdd) && a->elementAddress && !a->global && a->index < 0 &&
            value->kind == IntConstant && value->value == 0) {
            // The compiler reads an object variable's element by adding 0 to it.
            node->kind = Element;
            node->index = a->index;
            node->position = a->position;
            node->operands = a->operands;
        } else {
            node->kind = Assign;
            node->value = static_cast<i32>(o);
            node->position = a->position;
            const u8 t = variableType(a->global, a->index);
            bool ok;
            switch (static_cast<Opcode>(o)) {
                case Opcode::StoreInt:
                    ok = t == 1 || t == 4;
                    break;
                case Opcode::StoreFloat:
                case Opcode::StoreFloatMul:
                case Opcode::StoreFloatDiv:
                case Opcode::StoreFloatAdd:
                case Opcode::StoreFloatSub:
                    ok = t == 2;
                    break;
                case Opcode::StoreString:
                case Opcode::StoreStringAdd:
                    ok = t == 3;
                    break;
                default:
                    ok = t == 1;
                    break;
            }
            if (!a->elementAddress && variableWords(*program, function, a->global, a->index) >= 2)
                ok = false;
            if (!ok)
                throw Failure("a store the compiler wouldn't make");
            node->operands = {a, value};
        }
    } else if (isBinaryOperator(o)) {
        NodePtr right = popValue(stack);
        NodePtr left = popValue(stack);
        node->kind = Binary;
        node->value = static_cast<i32>(o);
        node->position = left->position;
        node->operands = {left, right};
    } else if (o == op(Opcode::BoolNot) || o == op(Opcode::IntNot) || o == op(Opcode::IntNeg) ||
               o == op(Opcode::FloatNeg)) {
        NodePtr operand = popValue(stack);
        node->kind = Unary;
        node->value = static_cast<i32>(o);
        node->position = operand->position;
        node->operands = {operand};
    } else if (o == op(Opcode::CallBuiltin) || o == op(Opcode::CallScript)) {
        const bool script = o == op(Opcode::CallScript);
        std::size_t count;
        bool gives;
        if (!script) {
            const Builtin& b = builtinAt(in.operand1);
            count = b.arguments.size();
            gives = b.result != Type::Void;
        } else {
            const ScriptFunction& callee = program->functions.at(in.operand1);
            count = callee.argumentWords;
            gives = callee.resultWords != 0;
        }
        node->kind = Call;
        node->value = static_cast<i32>(in.operand1);
        node->scriptCall = script;
        node->operands.resize(count);
        // A builtin's last argument is on top, a script call's first one.
        for (std::size_t k = 0; k < count; ++k)
            node->operands[script ? k : count - 1 - k] = popValue(stack);
        if (count > 0)
            node->position = script ? node->operands.back()->position : node->operands.front()->position;
        node->valueless = !gives;
    } else {
        auto name = opcodeName(o);
        throw Failure("an instruction out of place: " + (name ? std::string(*name) : std::string("?")));
    }
    u32 depth = 0;
    for (const NodePtr& operand : node->operands) {
        if (operand->valueless)
            throw Failure("a call without a value used as one");
        depth = std::max(depth, operand->depth);
    }
    node->depth = depth + 1;
    if (node->depth > kMaxExpressionDepth)
        throw Failure("an expression nests too deeply");
    stack.push_back(std::move(node));
}

} // namespace qor::script::decompile_detail
