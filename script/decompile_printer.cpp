// The printer: expressions, statements, declarations and headers as source.
#include "script/decompile_internal.h"

#include "qor/script/builtin_table.h"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace qor::script::decompile_detail {

namespace {

bool containsContinue(const std::vector<Statement>& statements) {
    for (const Statement& s : statements) {
        if (s.kind == ContinueStmt)
            return true;
        if (s.kind == LoopStmt)
            continue;
        if (containsContinue(s.body) || containsContinue(s.elseBody))
            return true;
    }
    return false;
}

std::string quoteString(std::string_view bytes) {
    std::string out = "\"";
    for (char ch : bytes) {
        auto b = static_cast<unsigned char>(ch);
        switch (b) {
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                if (b >= 0x20 && b <= 0x7E)
                    out += ch;
                else
                    out += fmt::format("\\{:03o}", static_cast<unsigned>(b));
        }
    }
    out += '"';
    return out;
}

std::string labelName(u32 word) {
    return "L" + std::to_string(word);
}

} // namespace

std::string Decompiler::constantText(const Node& node) const {
    if (node.kind == IntConstant) {
        if (node.value >= 0)
            return std::to_string(node.value);
        return fmt::format("0x{:08X}", static_cast<u32>(node.value));
    }
    if (node.kind == FloatConstant) {
        const auto bits = static_cast<u32>(node.value);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        if ((bits & 0x80000000u) || std::isinf(f) || std::isnan(f))
            throw Failure("a float constant that can't be written as a literal");
        std::array<char, 64> buf{};
        auto res = std::to_chars(buf.data(), buf.data() + buf.size(), f);
        std::string text(buf.data(), res.ptr);
        if (text.find('.') == std::string::npos) {
            const auto e = text.find_first_of("eE");
            if (e == std::string::npos)
                text += ".0";
            else
                text.insert(e, ".0");
        }
        return text;
    }
    return quoteString(program->strings.at(static_cast<u32>(node.value)));
}

std::string Decompiler::variableName(bool global, i32 index) const {
    if (!global && index < 0)
        return "object." + objectVarNames[static_cast<std::size_t>(objectNumber(index))];
    if (global)
        return globalNames[static_cast<std::size_t>(index)];
    return localNames[currentFunction][static_cast<std::size_t>(index)];
}

std::string Decompiler::objectVariableDeclarations() const {
    std::string out;
    const auto& sizes = program->functions[0].symbolSizes;
    for (std::size_t k = objectVarOneSpare ? 2 : 1; k < sizes.size(); ++k) {
        out += typeText(objectVarTypes[k]) + " object." + objectVarNames[k];
        if (sizes[k] > 1)
            out += "[" + std::to_string(sizes[k]) + "]";
        out += ";\n";
    }
    return out;
}

std::string Decompiler::functionNameText(std::size_t f) const {
    const std::string& name = program->functions[f].name;
    return isUsableName(name) ? name : quoteString(name);
}

std::string Decompiler::expressionText(const Node& x, int minimum) const {
    switch (x.kind) {
        case IntConstant:
        case FloatConstant:
        case StringConstant:
            return constantText(x);
        case Variable:
            return variableName(x.global, x.index);
        case Element:
            return variableName(x.global, x.index) + "[" + expressionText(*x.operands.at(0), 0) + "]";
        case Address: {
            std::string t = variableName(x.global, x.index);
            if (x.elementAddress)
                t += "[" + expressionText(*x.operands.at(0), 0) + "]";
            return t;
        }
        case Call: {
            std::string callee;
            const Builtin* builtin = nullptr;
            if (x.scriptCall) {
                callee = functionNameText(static_cast<u32>(x.value));
            } else {
                builtin = &builtinAt(static_cast<u32>(x.value));
                callee = std::string(builtin->name);
                // Under its table name the call would reach a script function of that name.
                auto placeholder = placeholderBuiltinName(static_cast<u32>(x.value));
                if (placeholder && program->findFunction(builtin->name))
                    callee = std::string(*placeholder);
            }
            std::string t = callee + "(";
            for (std::size_t i = 0; i < x.operands.size(); ++i) {
                if (i > 0)
                    t += ", ";
                const Node& a = *x.operands[i];
                if (builtin && i < builtin->arguments.size() && builtin->arguments[i] == Type::Function) {
                    if (a.kind != IntConstant || a.value < 2 ||
                        static_cast<std::size_t>(a.value) >= program->functions.size())
                        throw Failure("a function argument that isn't a function");
                    t += functionNameText(static_cast<std::size_t>(a.value));
                } else {
                    t += expressionText(a, 0);
                }
            }
            return t + ")";
        }
        case Unary: {
            const auto o = static_cast<u32>(x.value);
            const char* prefix = o == op(Opcode::BoolNot) ? "!" : o == op(Opcode::IntNot) ? "~" : "-";
            const Node& a = *x.operands.at(0);
            std::string inner = expressionText(a, 0);
            if (a.kind == Address || a.kind == Unary || a.kind == Binary || a.kind == Assign)
                inner = "(" + inner + ")";
            return prefix + inner;
        }
        case Binary: {
            const BinaryOperator* row = binaryRow(static_cast<u32>(x.value));
            const int p = row ? row->precedence : 0;
            std::string text = expressionText(*x.operands.at(0), p) + " " + (row ? std::string(row->text) : "?") + " " +
                               expressionText(*x.operands.at(1), p + 1);
            if (p < minimum)
                text = "(" + text + ")";
            return text;
        }
        case Assign:
            return "(" + assignmentText(x) + ")";
        default:
            return "?";
    }
}

std::string Decompiler::assignmentText(const Node& x) const {
    const AssignOperator* row = assignRow(static_cast<u32>(x.value));
    return expressionText(*x.operands.at(0), 0) + " " + (row ? std::string(row->text) : "?") + " " +
           expressionText(*x.operands.at(1), 0);
}

std::string Decompiler::statementExpressionText(const Node& x) const {
    if (x.kind == StringConstant)
        return "(" + constantText(x) + ")";
    if (x.kind == Assign)
        return assignmentText(x);
    return expressionText(x, 0);
}

void Decompiler::appendGlobalDeclaration(std::string& out, const std::vector<u32>& sizes, u32 g,
                                         const Node* init) const {
    out += typeText(globalTypes[g]) + " " + globalNames[g];
    if (sizes[g] >= 2)
        out += "[" + std::to_string(sizes[g]) + "]";
    if (init)
        out += " = " + expressionText(*init, 0);
    out += ";\n";
}

std::string Decompiler::functionHeader(std::size_t f) const {
    const ScriptFunction& fn = program->functions[f];
    std::string t = typeText(resultTypes[f]) + " " + functionNameText(f) + "(";
    for (u32 i = 0; i < fn.argumentWords; ++i) {
        if (i > 0)
            t += ", ";
        t += typeText(localTypes[f][i]) + " " + localNames[f][i];
    }
    return t + ")";
}

bool Decompiler::loopIsFor(const Statement& loop) const {
    if (containsContinue(loop.body))
        return false; // a continue would jump past the step
    for (auto it = loop.body.rbegin(); it != loop.body.rend(); ++it) {
        if (isUnnamedLabel(*it))
            continue;
        return it->kind == ExpressionStmt && it->expression && it->expression->kind == Assign;
    }
    return false;
}

void Decompiler::writeLoop(const Statement& loop, const Statement* init, int depth, std::string& out) const {
    const std::string indent(static_cast<std::size_t>(4 * depth), ' ');
    if (loopIsFor(loop)) {
        std::size_t step = loop.body.size();
        while (step-- > 0)
            if (!isUnnamedLabel(loop.body[step]))
                break;
        out += indent + "for (" + (init ? statementExpressionText(*init->expression) : std::string()) + "; " +
               (loop.expression ? expressionText(*loop.expression, 0) : std::string()) + "; " +
               statementExpressionText(*loop.body[step].expression) + ") {\n";
        std::vector<Statement> rest;
        rest.reserve(loop.body.size());
        for (std::size_t i = 0; i < loop.body.size(); ++i)
            if (i != step)
                rest.push_back(loop.body[i]);
        writeStatements(rest, depth + 1, out);
    } else {
        if (loop.expression)
            out += indent + "while (" + expressionText(*loop.expression, 0) + ") {\n";
        else
            out += indent + "for (;;) {\n";
        writeStatements(loop.body, depth + 1, out);
    }
    out += indent + "}\n";
}

void Decompiler::writeStatements(const std::vector<Statement>& list, int depth, std::string& out) const {
    const std::string indent(static_cast<std::size_t>(4 * depth), ' ');
    const std::string labelIndent(static_cast<std::size_t>(depth > 0 ? 4 * (depth - 1) : 0), ' ');
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Statement& s = list[i];
        switch (s.kind) {
            case ExpressionStmt: {
                if (s.expression->kind == Assign) {
                    std::size_t j = i + 1;
                    while (j < list.size() && isUnnamedLabel(list[j]))
                        ++j;
                    if (j < list.size() && list[j].kind == LoopStmt && loopIsFor(list[j])) {
                        writeLoop(list[j], &s, depth, out);
                        i = j;
                        break;
                    }
                }
                out += indent + statementExpressionText(*s.expression) + ";\n";
                break;
            }
            case IfStmt: {
                out += indent + "if (" + expressionText(*s.expression, 0) + ") {\n";
                writeStatements(s.body, depth + 1, out);
                const Statement* current = &s;
                while (current->hasElse) {
                    const Statement* only = nullptr;
                    std::size_t visible = 0;
                    for (const Statement& e : current->elseBody)
                        if (!isUnnamedLabel(e)) {
                            ++visible;
                            only = &e;
                        }
                    if (visible == 1 && only->kind == IfStmt) {
                        current = only;
                        out += indent + "} else if (" + expressionText(*current->expression, 0) + ") {\n";
                        writeStatements(current->body, depth + 1, out);
                        continue;
                    }
                    out += indent + "} else {\n";
                    writeStatements(current->elseBody, depth + 1, out);
                    break;
                }
                out += indent + "}\n";
                break;
            }
            case LoopStmt:
                writeLoop(s, nullptr, depth, out);
                break;
            case SwitchStmt: {
                std::string head = expressionText(*s.expression, 0);
                if (!switchTemporariesHidden)
                    head = variableName(s.switchGlobal, static_cast<i32>(s.switchIndex)) + " = " + head;
                out += indent + "switch (" + head + ") {\n";
                writeStatements(s.body, depth + 1, out);
                out += indent + "}\n";
                break;
            }
            case BreakStmt:
                out += indent + "break;\n";
                break;
            case ContinueStmt:
                out += indent + "continue;\n";
                break;
            case ReturnStmt:
                if (s.expression)
                    out += indent + "return " + expressionText(*s.expression, 0) + ";\n";
                else
                    out += indent + "return;\n";
                break;
            case GotoStmt:
                out += indent + "goto " + labelName(s.target) + ";\n";
                break;
            case GotoIfStmt:
                out += indent + "__goto_if(" + expressionText(*s.expression, 0) + ", " + labelName(s.target) + ");\n";
                break;
            case GotoIfNotStmt:
                out +=
                    indent + "__goto_ifnot(" + expressionText(*s.expression, 0) + ", " + labelName(s.target) + ");\n";
                break;
            case LabelStmt:
                if (gotoTargets.count(s.target))
                    out += labelIndent + labelName(s.target) + ":\n";
                break;
            case CaseStmt:
                out += labelIndent + "case " + expressionText(*s.expression, 0) + ":\n";
                break;
            case DefaultStmt:
                out += labelIndent + "default:\n";
                break;
            case UnusedStringStmt:
                out += indent + quoteString(program->strings.at(s.target)) + "; // (a string constant no code uses)\n";
                break;
            default:
                break;
        }
    }
}

} // namespace qor::script::decompile_detail
