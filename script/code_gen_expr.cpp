// Expression checking and code: one walk over an expression tree that reports
// type and name errors and appends the code to the current code vector.

#include "qor/script/builtin_table.h"
#include "script/compiler.h"
#include "script/instruction_set.h"

#include <bit>
#include <cstring>
#include <string>

namespace qor::script {

namespace {

constexpr std::uint32_t op(Opcode o) {
    return opcodeWord(o);
}

std::string tn(std::uint8_t type) {
    return std::string(typeName(static_cast<Type>(type)));
}

std::uint32_t negated(std::int32_t index) {
    return static_cast<std::uint32_t>(-static_cast<std::int64_t>(index));
}

} // namespace

void Compiler::emit(std::uint32_t o) {
    code->push_back(o);
}

void Compiler::emit(std::uint32_t o, std::uint32_t a) {
    code->push_back(o);
    code->push_back(a);
}

void Compiler::emit(std::uint32_t o, std::uint32_t a, std::uint32_t b) {
    code->push_back(o);
    code->push_back(a);
    code->push_back(b);
}

std::uint64_t Compiler::emitJump(std::uint32_t o) {
    emit(o, 0);
    return code->size() - 1;
}

VariableRef Compiler::lookupVariable(const std::string& name) {
    VariableRef ref;
    for (auto scope = scopes.rbegin(); scope != scopes.rend(); ++scope) {
        auto found = scope->find(name);
        if (found != scope->end()) {
            ref.found = 1;
            ref.index = found->second.index;
            ref.type = found->second.type;
            ref.size = found->second.size;
            ref.name = name;
            return ref;
        }
    }
    auto g = globals.find(name);
    if (g != globals.end()) {
        ref.found = 1;
        ref.global = 1;
        ref.languageName = g->second.builtin ? 1 : 0;
        ref.index = g->second.index;
        ref.type = g->second.type;
        ref.size = g->second.size;
        ref.name = name;
    }
    return ref;
}

VariableRef Compiler::lookupObjectVariable(const Expr& e) {
    VariableRef ref;
    checkObjectVariablesAllowed(e.pos, e.text);
    auto found = objectVariables.find(e.text);
    if (found == objectVariables.end()) {
        addError(problems, e.pos,
                 "no object variable object." + e.text + " (declare it at the top level: int object." + e.text + ";)");
        return ref;
    }
    if (!function) {
        addError(problems, e.pos, "object." + e.text + " in a global's initialiser: GLOBAL runs with no object");
        return ref;
    }
    firstObjectVarUse.emplace(function->name, e.text);
    ref.found = 1;
    ref.index = found->second.index;
    ref.type = found->second.type;
    ref.size = found->second.size;
    ref.objectVar = 1;
    ref.name = "object." + e.text;
    return ref;
}

void Compiler::noteRead(const VariableRef& ref) {
    if (ref.objectVar)
        objectVarsRead.insert(ref.index);
    else if (ref.global)
        globalsRead.insert(ref.index);
    else if (function)
        function->localsRead.insert(ref.index);
}

std::uint32_t Compiler::addStringConstant(const Expr& literal) {
    auto index = static_cast<std::uint32_t>(strings.size());
    strings.push_back(literal.text);
    debug.strings.push_back(StringPosition{index, literal.pos.line, literal.pos.column});
    return index;
}

void Compiler::compileIndex(const Expr& e) {
    std::uint8_t t = compileExpr(e, 1, false);
    if (t > 1)
        addError(problems, e.pos, "an array index must be an int, not a " + tn(t));
}

void Compiler::compileCondition(const Expr& e, std::string_view name) {
    std::uint8_t t = compileExpr(e, 1, false);
    if (t > 1)
        addError(problems, e.pos, std::string(name) + "'s condition must be an int, not a " + tn(t));
}

std::uint8_t Compiler::compileFunctionName(const std::string& name, SourcePos pos) {
    auto f = functions.find(name);
    checkFunctionArgument(name, f->second, pos);
    emit(op(Opcode::PushInt), static_cast<std::uint32_t>(f->second.index));
    return 5;
}

std::uint8_t Compiler::compileName(const Expr& e, std::uint8_t expectedType) {
    VariableRef ref = lookupVariable(e.text);
    if (ref.found) {
        if (ref.size >= 2) {
            addError(problems, e.pos, "the array " + e.text + " must be indexed");
            return 0;
        }
        noteRead(ref);
        noteStringUse(function, checkAsMap, ref, static_cast<std::uint32_t>(code->size()), false, e.pos);
        emit(ref.type == 2 ? op(Opcode::LoadVarFloat) : op(Opcode::LoadVarInt), ref.global,
             static_cast<std::uint32_t>(ref.index));
        return ref.type;
    }
    if (functions.count(e.text) != 0) {
        if (expectedType == 5)
            return compileFunctionName(e.text, e.pos);
        addError(problems, e.pos,
                 "the function " + e.text + " is used as a value (only a builtin's function argument takes one)");
        return 0;
    }
    if (builtinIndex(e.text))
        addError(problems, e.pos, "the builtin " + e.text + " needs ( ) to be called");
    else
        addError(problems, e.pos, "no variable or function named " + e.text);
    return 0;
}

std::uint8_t Compiler::compileIndexRead(const Expr& e) {
    const Expr& array = *e.children[0];
    VariableRef ref;
    if (array.kind == ExprKind::Name) {
        ref = lookupVariable(array.text);
        if (!ref.found) {
            addError(problems, array.pos, "no variable named " + array.text);
            return 0;
        }
    } else if (array.kind == ExprKind::ObjectVar) {
        ref = lookupObjectVariable(array);
        if (!ref.found)
            return 0;
    } else {
        addError(problems, e.pos, "only an array variable can be indexed");
        return 0;
    }
    if (ref.size < 2) {
        addError(problems, array.pos, ref.name + " isn't an array");
        return 0;
    }
    noteRead(ref);
    emit(op(Opcode::LoadVarPtr), ref.global,
         ref.objectVar ? negated(ref.index) : static_cast<std::uint32_t>(ref.index));
    compileIndex(*e.children[1]);
    if (ref.objectVar && !rawObjectVars) {
        // IndexInt can't reach object storage: read the element through its address.
        emit(op(Opcode::IndexPtr));
        emit(op(Opcode::PushInt), 0);
        emit(op(Opcode::StoreIntAdd));
        return ref.type;
    }
    if (ref.objectVar)
        addWarning(problems, e.pos,
                   "reading an element of " + ref.name +
                       " with //@raw_object_vars: the VM's IndexInt reads below the object's variables there, so "
                       "this reads 0 (drop the flag to read it)");
    emit(ref.type == 2 ? op(Opcode::IndexFloat) : op(Opcode::IndexInt));
    return ref.type;
}

std::uint8_t Compiler::compileAssert(const Expr& e, bool asStatement) {
    const std::size_t m = e.children.size();
    if (m == 0 || m > 2) {
        addError(problems, e.pos, "assert takes a condition and, optionally, a message (a string literal)");
        return 0;
    }
    if (m == 2 && e.children[1]->kind != ExprKind::StringLiteral) {
        addError(problems, e.children[1]->pos, "assert's message must be a string literal");
        return 0;
    }
    if (!asStatement) {
        addError(problems, e.pos, "assert is a statement, not a value");
        return 0;
    }
    compileCondition(*e.children[0], "assert");
    std::uint64_t slot = emitJump(op(Opcode::JumpIf));
    Expr text;
    text.kind = ExprKind::StringLiteral;
    text.pos = m == 2 ? e.children[1]->pos : e.pos;
    text.text =
        "ASSERT line " + std::to_string(e.pos.line) + ": " + (m == 2 ? e.children[1]->text : "assertion failed");
    emit(op(Opcode::PushString), addStringConstant(text));
    emit(op(Opcode::CallBuiltin), *builtinIndex("PrintToAll"));
    patch(slot);
    return 0;
}

std::uint8_t Compiler::compileWait(const Expr& e, bool asStatement) {
    if (!function || !function->resumable) {
        addError(problems, e.pos,
                 "Wait(frames) works only in a test: a void function named Test* with no arguments (the test runner "
                 "calls it again after the frames)");
        return 0;
    }
    if (e.children.size() != 1) {
        addError(problems, e.pos, "Wait takes one argument: the frames to wait (an int)");
        return 0;
    }
    if (!asStatement) {
        addError(problems, e.pos, "Wait is a statement, not a value");
        return 0;
    }
    std::uint64_t k = function->waitsCompiled++;
    auto counter = static_cast<std::uint32_t>(function->waitCounter);
    emit(op(Opcode::LoadVarPtr), 0, counter);
    emit(op(Opcode::PushInt), static_cast<std::uint32_t>(k + 1));
    emit(op(Opcode::StoreInt));
    std::uint8_t t = compileExpr(*e.children[0], 1, false);
    if (t > 1)
        addError(problems, e.children[0]->pos, "Wait's frames must be an int, not a " + tn(t));
    emit(op(Opcode::PushInt), static_cast<std::uint32_t>(function->symbol.index));
    emit(op(Opcode::CallBuiltin), *builtinIndex("FrameTimer"));
    emit(op(Opcode::Return0));
    if (function->waitResumes.size() >= k + 1)
        patch(function->waitResumes[k]);
    emit(op(Opcode::LoadVarPtr), 0, counter);
    emit(op(Opcode::PushInt), 0);
    emit(op(Opcode::StoreInt));
    return 0;
}

std::uint8_t Compiler::compileCall(const Expr& e, bool asStatement) {
    const std::string& name = e.text;
    if (!e.calleeIsString && name == "assert" && functions.count(name) == 0)
        return compileAssert(e, asStatement);
    if (!e.calleeIsString && name == "Wait" && functions.count(name) == 0)
        return compileWait(e, asStatement);

    std::optional<unsigned> builtin;
    if (!e.calleeIsString) {
        if (isPlaceholderNamed(name)) {
            if (functions.count(name) == 0)
                builtin = builtinIndex(name);
        } else {
            builtin = builtinIndex(name);
        }
    }
    std::vector<std::uint8_t> paramTypes;
    std::uint8_t result = 0;
    const FunctionSymbol* callee = nullptr;
    if (builtin) {
        const Builtin& b = builtinAt(*builtin);
        for (Type t : b.arguments)
            paramTypes.push_back(declaredType(static_cast<std::uint8_t>(t)));
        result = declaredType(static_cast<std::uint8_t>(b.result));
    } else {
        auto f = functions.find(name);
        if (f == functions.end()) {
            if (lookupVariable(name).found)
                addError(problems, e.pos, name + " is a variable, not a function");
            else
                addError(problems, e.pos, "no function named " + name);
            return 0;
        }
        callee = &f->second;
        for (const Param& p : callee->parameters)
            paramTypes.push_back(declaredType(p.type));
        result = callee->returnType;
        referencedFunctions.insert(name);
        if (function)
            callees[function->name].push_back(name);
    }
    const std::size_t n = paramTypes.size();
    const std::size_t m = e.children.size();
    if (n != m) {
        addError(
            problems, e.pos,
            name + " takes " + std::to_string(n) + " argument" + (n == 1 ? "" : "s") + ", not " + std::to_string(m));
        return 0;
    }
    if (builtin && nameRefs)
        checkNameReferences(e, *builtin);

    const std::int32_t savedBuiltin = currentBuiltin;
    const bool savedSet = currentBuiltinSet;
    bool failed = false;
    auto compileArgument = [&](std::size_t i) {
        if (builtin) {
            currentBuiltin = static_cast<std::int32_t>(*builtin);
            currentBuiltinSet = true;
        } else {
            currentBuiltin = 0;
            currentBuiltinSet = false;
        }
        const Expr& arg = *e.children[i];
        std::uint8_t want = paramTypes[i];
        std::uint8_t t = compileExpr(arg, want, false);
        if (t == 0) {
            failed = true;
        } else if (t != want) {
            addError(problems, arg.pos,
                     name + "'s argument " + std::to_string(i + 1) + " is a " + tn(want) +
                         (want == 5 ? " (a function's name)" : "") + ", not a " + tn(t));
            failed = true;
        }
    };
    if (builtin) {
        for (std::size_t i = 0; i < m; ++i)
            compileArgument(i);
    } else {
        // The first argument ends on top of the stack, where the callee's
        // parameter 0 is taken from.
        for (std::size_t i = m; i-- > 0;)
            compileArgument(i);
    }
    currentBuiltin = savedBuiltin;
    currentBuiltinSet = savedSet;

    if (builtin)
        emit(op(Opcode::CallBuiltin), *builtin);
    else
        emit(op(Opcode::CallScript), static_cast<std::uint32_t>(callee->index));
    if (result == 0 && !asStatement) {
        addError(problems, e.pos, name + " doesn't return a value");
        return 0;
    }
    return failed ? 0 : result;
}

std::uint8_t Compiler::compileUnary(const Expr& e, std::uint8_t expectedType) {
    std::uint8_t t = compileExpr(*e.children[0], expectedType, false);
    if (t == 0)
        return 0;
    const std::string& o = e.text;
    if (o == "+") {
        if (t != 1 && t != 2)
            addError(problems, e.pos, "unary + needs an int or a float");
        return t;
    }
    if (o == "-") {
        if (t == 1) {
            emit(op(Opcode::IntNeg));
            return 1;
        }
        if (t == 2) {
            emit(op(Opcode::FloatNeg));
            return 2;
        }
        addError(problems, e.pos, "can't negate a " + tn(t));
        return t;
    }
    if (t != 1)
        addError(problems, e.pos, "'" + o + "' needs an int, not a " + tn(t));
    emit(o == "!" ? op(Opcode::BoolNot) : op(Opcode::IntNot));
    return 1;
}

std::uint8_t Compiler::compileBinary(const Expr& e) {
    std::uint8_t l = compileExpr(*e.children[0], 1, false);
    std::uint8_t r = compileExpr(*e.children[1], 1, false);
    if (l == 0 || r == 0)
        return 0;
    const BinaryOperator* b = findBinaryOperator(e.text);
    if (l == r && (l == 1 || l == 2 || l == 3 || (l == 4 && (e.text == "==" || e.text == "!=")))) {
        std::uint32_t opcode = l == 2 ? b->floatOp : l == 3 ? b->stringOp : b->intOp;
        if (opcode != kNoOpcode) {
            emit(opcode);
            return b->comparison ? 1 : l;
        }
    }
    if (l == r)
        addError(problems, e.pos, "'" + e.text + "' doesn't work on " + tn(l) + "s");
    else
        addError(problems, e.pos, "the operands of '" + e.text + "' are a " + tn(l) + " and a " + tn(r));
    return 0;
}

std::uint8_t Compiler::compileAssign(const Expr& e) {
    const Expr& target = *e.children[0];
    const Expr& value = *e.children[1];
    VariableRef ref;
    if (target.kind == ExprKind::Name) {
        ref = lookupVariable(target.text);
        if (!ref.found) {
            addError(problems, target.pos, "no variable named " + target.text);
            return 0;
        }
        if (ref.size >= 2) {
            addError(problems, target.pos, "the array " + target.text + " must be indexed");
            return 0;
        }
        if (ref.languageName) {
            addError(problems, target.pos, "can't assign to " + target.text);
            return 0;
        }
        emit(op(Opcode::LoadVarPtr), ref.global, static_cast<std::uint32_t>(ref.index));
    } else if (target.kind == ExprKind::ObjectVar) {
        ref = lookupObjectVariable(target);
        if (!ref.found)
            return 0;
        if (ref.size >= 2) {
            addError(problems, target.pos, "the array " + ref.name + " must be indexed");
            return 0;
        }
        checkReservedSlotStore(ref, target.pos);
        emit(op(Opcode::LoadVarPtr), 0, negated(ref.index));
    } else if (target.kind == ExprKind::Index &&
               (target.children[0]->kind == ExprKind::Name || target.children[0]->kind == ExprKind::ObjectVar)) {
        const Expr& array = *target.children[0];
        if (array.kind == ExprKind::Name) {
            ref = lookupVariable(array.text);
            if (!ref.found) {
                addError(problems, target.pos, "no variable named " + array.text);
                return 0;
            }
        } else {
            ref = lookupObjectVariable(array);
            if (!ref.found)
                return 0;
        }
        if (ref.size < 2) {
            addError(problems, target.pos, ref.name + " isn't an array");
            return 0;
        }
        checkReservedSlotStore(ref, target.pos);
        emit(op(Opcode::LoadVarPtr), ref.global,
             ref.objectVar ? negated(ref.index) : static_cast<std::uint32_t>(ref.index));
        compileIndex(*target.children[1]);
        emit(op(Opcode::IndexPtr));
    } else {
        addError(problems, target.pos, "can only assign to a variable or an array element");
        return 0;
    }
    std::uint8_t t = compileExpr(value, ref.type, false);
    if (t == 0)
        return 0;
    if (t != ref.type) {
        addError(problems, e.pos, "can't assign a " + tn(t) + " to the " + tn(ref.type) + " " + ref.name);
        return 0;
    }
    const AssignOperator* a = findAssignOperator(e.text);
    std::uint32_t opcode = ref.type == 2 ? a->floatOp : ref.type == 3 ? a->stringOp : a->intOp;
    if (ref.type == 4 && e.text != "=")
        opcode = kNoOpcode;
    if (opcode == kNoOpcode) {
        addError(problems, e.pos, "'" + e.text + "' doesn't work on " + tn(ref.type) + "s");
        return 0;
    }
    if (opcode == op(Opcode::StoreString) || opcode == op(Opcode::StoreStringAdd)) {
        const bool append = opcode == op(Opcode::StoreStringAdd);
        if (ref.global || ref.objectVar) {
            checkKeptBuiltString(append ? e : value, ref.name, e.pos);
        } else if (target.kind == ExprKind::Name) {
            auto at = static_cast<std::uint32_t>(code->size());
            if (append)
                noteStringUse(function, checkAsMap, ref, at, false, target.pos);
            noteStringUse(function, checkAsMap, ref, at, true, target.pos);
            if (checkAsMap && function && (append || isBuiltString(value)))
                function->builtStringLocals.insert(static_cast<std::uint32_t>(ref.index));
        }
    }
    emit(opcode);
    return ref.type;
}

std::uint8_t Compiler::compileExpr(const Expr& e, std::uint8_t expectedType, bool asStatement) {
    switch (e.kind) {
        case ExprKind::IntLiteral:
            emit(op(Opcode::PushInt), static_cast<std::uint32_t>(e.intValue));
            return 1;
        case ExprKind::FloatLiteral:
            emit(op(Opcode::PushFloat), std::bit_cast<std::uint32_t>(e.floatValue));
            return 2;
        case ExprKind::StringLiteral:
            if (expectedType == 5) {
                if (functions.count(e.text) == 0) {
                    addError(problems, e.pos, "no function named \"" + e.text + "\"");
                    return 0;
                }
                return compileFunctionName(e.text, e.pos);
            }
            emit(op(Opcode::PushString), addStringConstant(e));
            return 3;
        case ExprKind::Name:
            return compileName(e, expectedType);
        case ExprKind::ObjectVar: {
            VariableRef ref = lookupObjectVariable(e);
            if (!ref.found)
                return 0;
            if (ref.size >= 2) {
                addError(problems, e.pos, "the array " + ref.name + " must be indexed");
                return 0;
            }
            noteRead(ref);
            emit(ref.type == 2 ? op(Opcode::LoadVarFloat) : op(Opcode::LoadVarInt), 0, negated(ref.index));
            return ref.type;
        }
        case ExprKind::Index:
            return compileIndexRead(e);
        case ExprKind::Call:
            return compileCall(e, asStatement);
        case ExprKind::Unary:
            return compileUnary(e, expectedType);
        case ExprKind::Binary:
            return compileBinary(e);
        case ExprKind::Assign:
            return compileAssign(e);
    }
    return 0;
}

} // namespace qor::script
