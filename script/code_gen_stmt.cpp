// Statement code: line table, locals, branches, loops, switch with
// fall-through, break, continue, return, labels and gotos.

#include "qor/script/script_types.h"
#include "script/compiler.h"
#include "script/instruction_set.h"

#include <string>

namespace qor::script {

namespace {

constexpr std::uint32_t op(Opcode o) {
    return opcodeWord(o);
}

std::string tn(std::uint8_t type) {
    return std::string(typeName(static_cast<Type>(type)));
}

} // namespace

void Compiler::compileScoped(const Stmt& s) {
    scopes.emplace_back();
    compileStmt(s);
    scopes.pop_back();
}

void Compiler::addGotoFixup(const Stmt& s) {
    function->gotos.push_back(GotoFixup{s.pos, s.text, code->size() - 1});
    function->labelsUsed.insert(s.text);
}

void Compiler::compileStmt(const Stmt& s) {
    if (function && s.kind != StmtKind::Block && s.kind != StmtKind::Case && s.kind != StmtKind::Default &&
        s.kind != StmtKind::Label)
        function->debug.lines.push_back(LineEntry{static_cast<std::uint32_t>(code->size()), s.pos.line, s.pos.column});

    switch (s.kind) {
        case StmtKind::Block:
            if (s.text == "decls") {
                for (const auto& item : s.items)
                    compileStmt(*item);
            } else {
                scopes.emplace_back();
                for (const auto& item : s.items)
                    compileStmt(*item);
                scopes.pop_back();
            }
            return;
        case StmtKind::VarDecl: {
            if (checkNewName(s.text, s.pos, true))
                return;
            std::uint8_t type = declaredType(s.varType);
            std::int32_t i = declareLocal(s.text, type, s.arrayLength == 0 ? 1 : s.arrayLength, s.pos);
            if (!s.expr)
                return;
            emit(op(Opcode::LoadVarPtr), 0, static_cast<std::uint32_t>(i));
            std::uint8_t t = compileExpr(*s.expr, type, false);
            if (t != 0 && t != type)
                addError(problems, s.pos, "can't initialise the " + tn(type) + " " + s.text + " with a " + tn(t));
            if (type == 3 && s.arrayLength == 0) {
                VariableRef ref;
                ref.found = 1;
                ref.index = i;
                ref.type = 3;
                ref.size = 1;
                noteStringUse(function, checkAsMap, ref, static_cast<std::uint32_t>(code->size()), true, s.pos);
                if (checkAsMap && isBuiltString(*s.expr))
                    function->builtStringLocals.insert(static_cast<std::uint32_t>(i));
            }
            emit(type == 3 ? op(Opcode::StoreString) : type == 2 ? op(Opcode::StoreFloat) : op(Opcode::StoreInt));
            return;
        }
        case StmtKind::ExprStmt:
            if (s.expr->kind == ExprKind::StringLiteral && !s.expr->parenthesized)
                addStringConstant(*s.expr);
            else
                compileExpr(*s.expr, 0, true);
            return;
        case StmtKind::If: {
            compileCondition(*s.expr, "if");
            std::uint64_t a = emitJump(op(Opcode::JumpIfNot));
            if (s.s1)
                compileScoped(*s.s1);
            if (s.s2) {
                std::uint64_t b = emitJump(op(Opcode::Jump));
                patch(a);
                compileScoped(*s.s2);
                patch(b);
            } else {
                patch(a);
            }
            return;
        }
        case StmtKind::While: {
            auto start = static_cast<std::uint32_t>(code->size());
            compileCondition(*s.expr, "while");
            std::uint64_t x = emitJump(op(Opcode::JumpIfNot));
            function->loops.emplace_back();
            if (s.s1)
                compileScoped(*s.s1);
            LoopContext loop = std::move(function->loops.back());
            function->loops.pop_back();
            emit(op(Opcode::Jump), start);
            patch(x);
            for (std::uint64_t slot : loop.breaks)
                patch(slot);
            for (std::uint64_t slot : loop.continues)
                (*code)[slot] = start;
            return;
        }
        case StmtKind::For: {
            if (s.s1 && s.s1->expr) {
                if (s.s1->expr->kind == ExprKind::StringLiteral && !s.s1->expr->parenthesized)
                    addStringConstant(*s.s1->expr);
                else
                    compileExpr(*s.s1->expr, 0, true);
            }
            auto start = static_cast<std::uint32_t>(code->size());
            std::uint64_t x = 0;
            if (s.expr) {
                compileCondition(*s.expr, "for");
                x = emitJump(op(Opcode::JumpIfNot));
            }
            function->loops.emplace_back();
            if (s.s3)
                compileScoped(*s.s3);
            LoopContext loop = std::move(function->loops.back());
            function->loops.pop_back();
            auto c = static_cast<std::uint32_t>(code->size());
            if (s.s2 && s.s2->expr) {
                if (s.s2->expr->kind == ExprKind::StringLiteral && !s.s2->expr->parenthesized)
                    addStringConstant(*s.s2->expr);
                else
                    compileExpr(*s.s2->expr, 0, true);
            }
            emit(op(Opcode::Jump), start);
            if (s.expr)
                patch(x);
            for (std::uint64_t slot : loop.breaks)
                patch(slot);
            for (std::uint64_t slot : loop.continues)
                (*code)[slot] = c;
            return;
        }
        case StmtKind::Switch:
            compileSwitch(s);
            return;
        case StmtKind::Case:
            addError(problems, s.pos, "case outside a switch's own block");
            return;
        case StmtKind::Default:
            addError(problems, s.pos, "default outside a switch's own block");
            return;
        case StmtKind::Break:
            if (function->loops.empty()) {
                addError(problems, s.pos, "break outside a loop or switch");
                return;
            }
            {
                std::uint64_t slot = emitJump(op(Opcode::Jump));
                function->loops.back().breaks.push_back(slot);
            }
            return;
        case StmtKind::Continue:
            for (auto loop = function->loops.rbegin(); loop != function->loops.rend(); ++loop) {
                if (loop->isSwitch)
                    continue;
                std::uint64_t slot = emitJump(op(Opcode::Jump));
                loop->continues.push_back(slot);
                return;
            }
            addError(problems, s.pos, "continue outside a loop");
            return;
        case StmtKind::Return: {
            const std::uint8_t r = function->symbol.returnType;
            if (s.expr) {
                std::uint8_t t = compileExpr(*s.expr, r, false);
                if (r == 0)
                    addError(problems, s.pos, "the void function " + function->name + " can't return a value");
                else if (t != 0 && t != r)
                    addError(problems, s.pos,
                             "the function " + function->name + " returns " + tn(r) + ", not " + tn(t));
                returnedValue = true;
            } else if (r != 0) {
                addError(problems, s.pos, "the function " + function->name + " must return a " + tn(r));
            }
            emit(op(Opcode::Return0));
            return;
        }
        case StmtKind::Goto:
            emitJump(op(Opcode::Jump));
            addGotoFixup(s);
            return;
        case StmtKind::Label:
            if (function->labels.count(s.text) != 0) {
                addError(problems, s.pos, "the label " + s.text + " is defined twice");
                return;
            }
            function->labels.emplace(s.text, Label{static_cast<std::int32_t>(code->size()), s.pos});
            return;
        case StmtKind::GotoIf:
        case StmtKind::GotoIfNot:
            compileCondition(*s.expr, s.kind == StmtKind::GotoIf ? "__goto_if" : "__goto_ifnot");
            emitJump(s.kind == StmtKind::GotoIf ? op(Opcode::JumpIf) : op(Opcode::JumpIfNot));
            addGotoFixup(s);
            return;
        case StmtKind::Empty:
            return;
    }
}

void Compiler::compileSwitch(const Stmt& s) {
    const Expr& subject = *s.expr;
    std::vector<std::uint64_t> temporarySlots;
    VariableRef holder;
    bool haveHolder = false;
    std::uint8_t t = 0;
    if (subject.kind == ExprKind::Assign && subject.text == "=" && subject.children[0]->kind == ExprKind::Name) {
        VariableRef ref = lookupVariable(subject.children[0]->text);
        if (ref.found && ref.size == 1 && !ref.languageName && (ref.type == 1 || ref.type == 4)) {
            holder = ref;
            haveHolder = true;
        }
    }
    if (haveHolder) {
        t = compileExpr(subject, 1, false);
    } else {
        emit(op(Opcode::LoadVarPtr), 0, 0);
        temporarySlots.push_back(code->size() - 1);
        t = compileExpr(subject, 1, false);
        emit(op(Opcode::StoreInt));
    }
    if (t != 0 && t != 1 && t != 4)
        addError(problems, s.pos, "a switch's value must be an int, not a " + tn(t));

    const Stmt& body = *s.s1;
    std::vector<std::uint64_t> caseSlots(body.items.size(), 0);
    bool haveDefault = false;
    for (std::size_t i = 0; i < body.items.size(); ++i) {
        const Stmt& item = *body.items[i];
        if (item.kind == StmtKind::Default) {
            if (haveDefault)
                addError(problems, item.pos, "a switch with two defaults");
            haveDefault = true;
        } else if (item.kind == StmtKind::Case) {
            if (haveHolder) {
                noteRead(holder);
                emit(op(Opcode::LoadVarInt), holder.global, static_cast<std::uint32_t>(holder.index));
            } else {
                emit(op(Opcode::LoadVarInt), 0, 0);
                temporarySlots.push_back(code->size() - 1);
            }
            std::uint8_t c = compileExpr(*item.expr, 1, false);
            if (c != 0 && c != t)
                addError(problems, item.expr->pos, "the case is a " + tn(c) + ", the switch's value a " + tn(t));
            emit(op(Opcode::IntEq));
            caseSlots[i] = emitJump(op(Opcode::JumpIf));
        }
    }
    std::uint64_t d = emitJump(op(Opcode::Jump));
    function->loops.emplace_back();
    function->loops.back().isSwitch = 1;
    scopes.emplace_back();
    std::optional<std::uint32_t> defaultAddress;
    for (std::size_t i = 0; i < body.items.size(); ++i) {
        const Stmt& item = *body.items[i];
        if (item.kind == StmtKind::Case) {
            patch(caseSlots[i]);
        } else if (item.kind == StmtKind::Default) {
            if (!defaultAddress)
                defaultAddress = static_cast<std::uint32_t>(code->size());
        } else {
            compileStmt(item);
        }
    }
    scopes.pop_back();
    LoopContext context = std::move(function->loops.back());
    function->loops.pop_back();
    if (defaultAddress)
        (*code)[d] = *defaultAddress;
    else
        patch(d);
    for (std::uint64_t slot : context.breaks)
        patch(slot);
    if (!haveHolder) {
        std::int32_t hidden = declareLocal("", 1, 1, s.pos);
        for (std::uint64_t slot : temporarySlots)
            (*code)[slot] = static_cast<std::uint32_t>(hidden);
    }
}

} // namespace qor::script
