// The tree keeps what the linter and type checker need: types as nodes and
// the line and column of every node.
#include "luau/parser.h"

#include <gtest/gtest.h>

namespace {

using namespace qor::luau;

TEST(LuauSyntaxTree, TypesAreNodesWithLocations) {
    auto parsed = parse(
        "local x: Map<string, {number}>? = nil\n"
        "export type F<T, U... = ...number> = (a: T, ...string) -> (T, U...)\n"
        "local y = z :: typeof(x) | \"s\" | true\n");
    ASSERT_FALSE(parsed.error) << parsed.error->message;
    const auto& body = parsed.root->body;
    ASSERT_EQ(body.size, 3u);

    const auto* local = body[0]->as<StatLocal>();
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->vars[0].name, "x");
    EXPECT_EQ(local->vars[0].location.begin.column, 7u);
    const auto* optional = local->vars[0].annotation->as<TypeOptional>();
    ASSERT_NE(optional, nullptr);
    const auto* map = optional->type->as<TypeReference>();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->name, "Map");
    EXPECT_EQ(map->location.begin.column, 10u);
    ASSERT_EQ(map->parameters.size, 2u);
    const auto* array = map->parameters[1].type->as<TypeTable>();
    ASSERT_NE(array, nullptr);
    ASSERT_NE(array->indexer, nullptr);
    EXPECT_EQ(array->indexer->key->as<TypeReference>()->name, "number");

    const auto* alias = body[1]->as<StatTypeAlias>();
    ASSERT_NE(alias, nullptr);
    EXPECT_TRUE(alias->exported);
    EXPECT_EQ(alias->location.begin.line, 2u);
    ASSERT_EQ(alias->generics.size, 1u);
    ASSERT_EQ(alias->genericPacks.size, 1u);
    ASSERT_NE(alias->genericPacks[0].defaultPack, nullptr);
    EXPECT_EQ(alias->genericPacks[0].defaultPack->kind, TypePackKind::Variadic);
    const auto* fn = alias->type->as<TypeFunction>();
    ASSERT_NE(fn, nullptr);
    ASSERT_EQ(fn->args.types.size, 1u);
    EXPECT_EQ(fn->argNames[0].name, "a");
    ASSERT_NE(fn->args.tail, nullptr);
    EXPECT_EQ(fn->args.tail->kind, TypePackKind::Variadic);
    ASSERT_EQ(fn->returns.types.size, 1u);
    ASSERT_NE(fn->returns.tail, nullptr);
    EXPECT_EQ(fn->returns.tail->kind, TypePackKind::Generic);
    EXPECT_EQ(fn->returns.tail->genericName, "U");

    const auto* cast = body[2]->as<StatLocal>()->values[0]->as<ExprTypeAssertion>();
    ASSERT_NE(cast, nullptr);
    const auto* u = cast->annotation->as<TypeUnion>();
    ASSERT_NE(u, nullptr);
    ASSERT_EQ(u->types.size, 3u);
    EXPECT_NE(u->types[0]->as<TypeTypeof>(), nullptr);
    EXPECT_EQ(u->types[1]->as<TypeString>()->value, "s");
    EXPECT_TRUE(u->types[2]->as<TypeBoolean>()->value);
}

TEST(LuauSyntaxTree, ExpressionsKeepLuauShapes) {
    auto parsed = parse(
        "local s = `a{b}c{d}e`\n"
        "x //= if p then 1 elseif q then 2 else 3\n"
        "for k, v in t do continue end\n"
        "@native local function f<T>(a: T, ...: number): T return a end\n");
    ASSERT_FALSE(parsed.error) << parsed.error->message;
    const auto& body = parsed.root->body;

    const auto* interp = body[0]->as<StatLocal>()->values[0]->as<ExprInterp>();
    ASSERT_NE(interp, nullptr);
    ASSERT_EQ(interp->strings.size, 3u);
    EXPECT_EQ(interp->strings[2], "e");
    EXPECT_EQ(interp->expressions.size, 2u);

    const auto* compound = body[1]->as<StatCompoundAssign>();
    ASSERT_NE(compound, nullptr);
    EXPECT_EQ(compound->op, BinaryOp::FloorDiv);
    const auto* ifElse = compound->value->as<ExprIfElse>();
    ASSERT_NE(ifElse, nullptr);
    const auto* elseIf = ifElse->falseExpr->as<ExprIfElse>();
    ASSERT_NE(elseIf, nullptr);
    EXPECT_TRUE(elseIf->isElseIf);
    EXPECT_EQ(elseIf->location.begin.column, 19u);

    const auto* loop = body[2]->as<StatForIn>();
    ASSERT_NE(loop, nullptr);
    EXPECT_TRUE(loop->hasContinue);
    EXPECT_EQ(loop->body->body[0]->kind, StatKind::Continue);

    const auto* fn = body[3]->as<StatLocalFunction>();
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn->func->attributes, static_cast<std::uint8_t>(Attribute::Native));
    EXPECT_EQ(fn->func->generics.size, 1u);
    EXPECT_TRUE(fn->func->vararg);
    ASSERT_NE(fn->func->varargAnnotation, nullptr);
    EXPECT_TRUE(fn->func->hasReturnAnnotation);
    EXPECT_EQ(fn->location.end.line, 4u);
}

} // namespace
