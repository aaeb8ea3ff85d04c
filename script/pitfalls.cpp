// Warnings about scripts that compile but go wrong when they run: built
// strings kept past their handler, stores to the reserved object slot, timer
// and callback functions of the wrong shape, and names the map lacks.

#include "qor/script/builtin_table.h"
#include "script/compiler.h"
#include "script/name_references.h"
#include "script/reference_checks.h"

#include <string>

namespace qor::script {

bool isBuiltString(const Expr& e) {
    const Expr* x = &e;
    for (;;) {
        switch (x->kind) {
            case ExprKind::Binary:
                return x->text == "+";
            case ExprKind::Assign:
                if (x->text == "+=")
                    return true;
                x = x->children[1].get();
                continue;
            case ExprKind::Call:
                return !x->calleeIsString && (x->text == "IntToString" || x->text == "FloatToString");
            default:
                return false;
        }
    }
}

void Compiler::checkKeptBuiltString(const Expr& e, const std::string& name, SourcePos pos) {
    if (!checkAsMap || !isBuiltString(e))
        return;
    const char* place = name.size() > 6 && name.compare(0, 7, "object.") == 0 ? "the object variable " : "the global ";
    addWarning(problems, pos,
               "a built string kept in " + std::string(place) + name +
                   ": the game drops it at the end of the next handler and gives its id to the next string made, so " +
                   name + " then reads another string (OB-201)");
}

void noteStringUse(FunctionScope* scope, bool enabled, const VariableRef& ref, std::uint32_t codeIndex, bool isWrite,
                   SourcePos pos) {
    if (!scope || !enabled || ref.global || ref.objectVar || ref.type != 3 || ref.size != 1)
        return;
    scope->stringUses.push_back(StringUse{codeIndex, ref.index, static_cast<std::uint8_t>(isWrite ? 1 : 0), pos});
}

void Compiler::checkReservedSlotStore(const VariableRef& ref, SourcePos pos) {
    if (!ref.objectVar || ref.index != 1)
        return;
    addWarning(problems, pos,
               "a store to " + ref.name +
                   " goes to the function's own first local, not the object: it is at offset 0 of the object's "
                   "variables and the VM negates that offset to 0 (declare it after another, or drop "
                   "//@raw_object_vars)");
}

void Compiler::checkNameReferences(const Expr& call, std::uint32_t builtin) {
    if (!nameRefs || !referenceChecks)
        return;
    const bool boundToElement = function && function->name.find('%') != std::string::npos;
    for (std::size_t i = 0; i < call.children.size(); ++i) {
        const Expr& arg = *call.children[i];
        if (arg.kind != ExprKind::StringLiteral)
            continue;
        std::optional<RefKind> kind = argumentRefKind(builtin, i);
        if (!kind)
            continue;
        // A function bound to a map element by its name gets that element at
        // run time; the names it passes are not the map's to check.
        if (boundToElement && isMapElementKind(*kind))
            continue;
        if (std::optional<std::string> message = referenceChecks->check(builtin, i, arg.text))
            addWarning(problems, arg.pos, std::move(*message));
    }
}

void Compiler::checkFunctionArgument(const std::string& name, const FunctionSymbol& f, SourcePos pos) {
    referencedFunctions.insert(name);
    if (currentBuiltinSet) {
        const std::string_view b = builtinAt(static_cast<unsigned>(currentBuiltin)).name;
        if (b == "SecondTimer" || b == "FrameTimer" || b == "SecondTimerWithArg" || b == "FrameTimerWithArg") {
            const std::string builtin(b);
            timerCalls.push_back(TimerCall{builtin, pos, name});
            if (checkAsMap) {
                const bool withArg = b.ends_with("WithArg");
                const std::size_t n = f.parameters.size();
                if (withArg && n == 0)
                    addWarning(problems, pos,
                               builtin + " gives " + name + " an argument, but " + name +
                                   " takes none: the game passes a timer's argument only to a function that has one, "
                                   "so the value is lost (use " +
                                   builtin.substr(0, builtin.size() - 7) + ", or give " + name + " a parameter)");
                else if (!withArg && n >= 1)
                    addWarning(
                        problems, pos,
                        name + " takes " + (n == 1 ? std::string("an argument") : std::to_string(n) + " arguments") +
                            ", but " + builtin + " gives it none: " + f.parameters[0].name + " reads 0" +
                            (n == 1 ? "" : " and the rest whatever is on the stack") + " (use " + builtin + "WithArg)");
                else if (withArg && n >= 2)
                    addWarning(problems, pos,
                               name + " takes " + std::to_string(n) + " arguments, but " + builtin +
                                   " gives it one: the rest read whatever is on the stack");
            }
        }
    }
    if (checkAsMap && f.returnType != 0) {
        const bool callback = currentBuiltinSet && builtinIndex("SetCallback") &&
                              static_cast<unsigned>(currentBuiltin) == *builtinIndex("SetCallback");
        if (!callback)
            addWarning(
                problems, pos,
                "the function " + name +
                    " returns a value: the game calls a timer's or a dialog's function without taking the value, "
                    "which stays on the stack and holds up every handler after it (OB-204); declare it void");
    }
}

} // namespace qor::script
