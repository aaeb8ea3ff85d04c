// Type annotations: simple, function, table and generic types and type packs.
#include "luau/parser_internal.h"

namespace qor::luau::detail {

Type* Parser::parseType() {
    Nesting nesting(*this, "type");
    Position begin = cur_.location.begin;
    Type* type = nullptr;
    if (cur_.type != Tok::Pipe && cur_.type != Tok::Ampersand)
        type = parseSimpleType(false).type;
    return parseTypeSuffix(type, begin);
}

Type* Parser::parseTypeSuffix(Type* type, Position begin) {
    std::vector<Type*> parts;
    if (type)
        parts.push_back(type);
    bool isUnion = false;
    bool isIntersection = false;
    while (true) {
        if (cur_.type == Tok::Pipe) {
            advance();
            parts.push_back(parseSimpleType(false).type);
            isUnion = true;
        } else if (cur_.type == Tok::Question) {
            if (parts.empty())
                fail(cur_.location, fmt::format("Expected type, got {}", describe(cur_)));
            auto* optional = newType<TypeOptional>({parts.back()->location.begin, cur_.location.end});
            optional->type = parts.back();
            parts.back() = optional;
            advance();
            isUnion = true;
        } else if (cur_.type == Tok::Ampersand) {
            advance();
            parts.push_back(parseSimpleType(false).type);
            isIntersection = true;
        } else if (cur_.type == Tok::Dot3) {
            fail(cur_.location, "Unexpected '...' after type annotation");
        } else {
            break;
        }
        if (parts.size() > 1000)
            fail(parts.back()->location,
                 "Exceeded allowed type length; simplify your type annotation to make the code compile");
    }
    if (parts.size() == 1 && !(isUnion && isIntersection))
        return parts[0];
    if (isUnion && isIntersection)
        fail(from(begin), "Mixing union and intersection types is not allowed; consider wrapping in parentheses.");
    if (parts.empty())
        fail(cur_.location, fmt::format("Expected type, got {}", describe(cur_)));
    if (isUnion) {
        auto* node = newType<TypeUnion>(from(begin));
        node->types = arena_.copy(parts);
        return node;
    }
    auto* node = newType<TypeIntersection>(from(begin));
    node->types = arena_.copy(parts);
    return node;
}

bool Parser::atTypePack() {
    if (cur_.type == Tok::Dot3)
        return true;
    return cur_.type == Tok::Name && lookahead().type == Tok::Dot3;
}

TypePack* Parser::parseTypePack() {
    Position begin = cur_.location.begin;
    if (cur_.type == Tok::Dot3) {
        advance();
        Type* type = parseType();
        auto* pack = arena_.make<TypePack>();
        pack->kind = TypePackKind::Variadic;
        pack->variadic = type;
        pack->location = from(begin);
        return pack;
    }
    std::string_view name = cur_.text;
    advance();
    advance(); // ...
    auto* pack = arena_.make<TypePack>();
    pack->kind = TypePackKind::Generic;
    pack->genericName = name;
    pack->location = from(begin);
    return pack;
}

// After '...:' in a parameter list: T... or a type standing for ...T.
TypePack* Parser::parseVariadicArgumentPack() {
    if (cur_.type == Tok::Name && lookahead().type == Tok::Dot3)
        return parseTypePack();
    Position begin = cur_.location.begin;
    Type* type = parseType();
    auto* pack = arena_.make<TypePack>();
    pack->kind = TypePackKind::Variadic;
    pack->variadic = type;
    pack->location = from(begin);
    return pack;
}

TypePack* Parser::explicitPack(Position begin, const TypeList& list) {
    auto* pack = arena_.make<TypePack>();
    pack->kind = TypePackKind::Explicit;
    pack->list = list;
    pack->location = from(begin);
    return pack;
}

// Types of a parenthesised list; returns the tail pack if the list ends with one.
TypePack* Parser::parseTypeList(std::vector<Type*>& result, std::vector<ArgName>& names) {
    while (true) {
        if (atTypePack())
            return parseTypePack();
        if (cur_.type == Tok::Name && lookahead().type == Tok::Colon) {
            while (names.size() < result.size())
                names.push_back({});
            names.push_back({cur_.text, cur_.location});
            advance();
            advance(); // :
        } else if (!names.empty()) {
            names.push_back({});
        }
        result.push_back(parseType());
        if (cur_.type != Tok::Comma)
            break;
        advance();
        if (cur_.type == Tok::RightParen)
            fail(cur_.location, "Expected type after ',' but got ')' instead");
    }
    return nullptr;
}

Parser::TypeOrPackResult Parser::parseSimpleType(bool allowPack) {
    Nesting nesting(*this, "type");
    Location location = cur_.location;
    switch (cur_.type) {
        case Tok::Nil: {
            advance();
            auto* node = newType<TypeReference>(location);
            node->name = "nil";
            return {node, nullptr};
        }
        case Tok::True:
        case Tok::False: {
            auto* node = newType<TypeBoolean>(location);
            node->value = cur_.type == Tok::True;
            advance();
            return {node, nullptr};
        }
        case Tok::String:
        case Tok::LongString: {
            if (cur_.malformedEscape)
                fail(location, "String literal contains malformed escape sequence");
            auto* node = newType<TypeString>(location);
            node->value = cur_.text;
            advance();
            return {node, nullptr};
        }
        case Tok::InterpBegin:
        case Tok::InterpSimple:
            fail(location, "Interpolated string literals cannot be used as types");
        case Tok::BrokenString:
            fail(location, "Malformed string; did you forget to finish it?");
        case Tok::Name: {
            if (cur_.text == "typeof") {
                advance();
                Token matchParen = cur_;
                expect(Tok::LeftParen, "typeof type");
                Expr* expr = parseExpr();
                expectMatch(Tok::RightParen, matchParen);
                auto* node = newType<TypeTypeof>(from(location.begin));
                node->expr = expr;
                return {node, nullptr};
            }
            return {parseTypeReference(), nullptr};
        }
        case Tok::LeftBrace:
            return {parseTableType(), nullptr};
        case Tok::LeftParen:
        case Tok::Less:
            return parseFunctionType(allowPack);
        case Tok::Function:
            fail(location,
                 "Using 'function' as a type annotation is not supported, consider replacing with a "
                 "function type annotation e.g. '(...any) -> ...any'");
        default:
            fail(location, fmt::format("Expected type, got {}", describe(cur_)));
    }
}

Type* Parser::parseTypeReference() {
    Position begin = cur_.location.begin;
    std::string_view prefix;
    std::string_view name = cur_.text;
    advance();
    if (cur_.type == Tok::Dot) {
        advance();
        prefix = name;
        name = parseName("field name");
    }
    auto* node = newType<TypeReference>({});
    node->prefix = prefix;
    node->name = name;
    if (cur_.type == Tok::Less) {
        node->hasParameters = true;
        node->parameters = parseTypeParams();
    }
    node->location = from(begin);
    return node;
}

List<TypeOrPack> Parser::parseTypeParams() {
    Token matchLess = cur_;
    advance();
    std::vector<TypeOrPack> params;
    while (true) {
        if (atTypePack()) {
            params.push_back({nullptr, parseTypePack()});
        } else if (cur_.type == Tok::LeftParen) {
            Position begin = cur_.location.begin;
            TypeOrPackResult r = parseSimpleType(true);
            if (r.pack)
                params.push_back({nullptr, r.pack});
            else
                params.push_back({parseTypeSuffix(r.type, begin), nullptr});
        } else if (cur_.type == Tok::Greater && params.empty()) {
            break;
        } else {
            params.push_back({parseType(), nullptr});
        }
        if (cur_.type == Tok::Comma)
            advance();
        else
            break;
    }
    expectMatch(Tok::Greater, matchLess);
    return arena_.copy(params);
}

void Parser::parseGenericTypeList(bool withDefaults, std::vector<GenericName>& names, std::vector<GenericName>& packs) {
    Token matchLess = cur_;
    advance();
    bool seenPack = false;
    bool seenDefault = false;
    while (true) {
        Location nameLocation = cur_.location;
        std::string_view name = parseName(nullptr);
        if (cur_.type == Tok::Dot3 || seenPack) {
            seenPack = true;
            if (cur_.type != Tok::Dot3)
                fail(cur_.location, "Generic types come before generic type packs");
            advance();
            GenericName generic{name, nameLocation};
            if (withDefaults && cur_.type == Tok::Assign) {
                seenDefault = true;
                advance();
                if (atTypePack()) {
                    generic.defaultPack = parseTypePack();
                } else {
                    TypeOrPackResult r = parseSimpleType(true);
                    if (r.type)
                        fail(r.type->location, "Expected type pack after '=', got type");
                    generic.defaultPack = r.pack;
                }
            } else if (seenDefault) {
                fail(cur_.location, "Expected default type pack after type pack name");
            }
            packs.push_back(generic);
        } else {
            GenericName generic{name, nameLocation};
            if (withDefaults && cur_.type == Tok::Assign) {
                seenDefault = true;
                advance();
                generic.defaultType = parseType();
            } else if (seenDefault) {
                fail(cur_.location, "Expected default type after type name");
            }
            names.push_back(generic);
        }
        if (cur_.type != Tok::Comma)
            break;
        advance();
        if (cur_.type == Tok::Greater)
            fail(cur_.location, "Expected type after ',' but got '>' instead");
    }
    expectMatch(Tok::Greater, matchLess);
}

Parser::TypeOrPackResult Parser::parseFunctionType(bool allowPack) {
    Position begin = cur_.location.begin;
    std::vector<GenericName> generics, genericPacks;
    if (cur_.type == Tok::Less)
        parseGenericTypeList(false, generics, genericPacks);
    Token matchParen = cur_;
    expect(Tok::LeftParen, "function parameters");
    std::vector<Type*> params;
    std::vector<ArgName> names;
    TypePack* tail = nullptr;
    if (cur_.type != Tok::RightParen)
        tail = parseTypeList(params, names);
    expectMatch(Tok::RightParen, matchParen);
    bool forceFunction = !names.empty() || !generics.empty() || !genericPacks.empty();
    bool returnIntroducer = cur_.type == Tok::Arrow || cur_.type == Tok::Colon;
    if (params.size() == 1 && !tail && !forceFunction && !returnIntroducer) {
        if (allowPack)
            return {nullptr, explicitPack(begin, {arena_.copy(params), nullptr})};
        auto* group = newType<TypeGroup>(from(begin));
        group->type = params[0];
        return {group, nullptr};
    }
    if (!forceFunction && !returnIntroducer && allowPack)
        return {nullptr, explicitPack(begin, {arena_.copy(params), tail})};
    return {parseFunctionTypeTail(begin, generics, genericPacks, {arena_.copy(params), tail}, names), nullptr};
}

Type* Parser::parseFunctionTypeTail(Position begin, const std::vector<GenericName>& generics,
                                    const std::vector<GenericName>& genericPacks, TypeList args,
                                    const std::vector<ArgName>& names) {
    Nesting nesting(*this, "type");
    if (cur_.type != Tok::Arrow && generics.empty() && genericPacks.empty() && args.types.empty() && !args.tail)
        fail(from(begin), "Expected '->' after '()' when parsing function type; did you mean 'nil'?");
    if (cur_.type == Tok::Colon)
        fail(cur_.location, "Return types in function type annotations are written after '->' instead of ':'");
    expect(Tok::Arrow, "function type");
    TypeList returns = parseReturnType();
    auto* node = newType<TypeFunction>(from(begin));
    node->generics = arena_.copy(generics);
    node->genericPacks = arena_.copy(genericPacks);
    node->args = args;
    node->argNames = arena_.copy(names);
    node->returns = returns;
    return node;
}

TypeList Parser::parseReturnType() {
    Nesting nesting(*this, "type");
    if (cur_.type != Tok::LeftParen) {
        if (atTypePack())
            return {{}, parseTypePack()};
        Type* type = parseType();
        return {arena_.copy(std::vector<Type*>{type}), nullptr};
    }
    Token matchParen = cur_;
    Position begin = cur_.location.begin;
    advance();
    Position innerBegin = cur_.location.begin;
    std::vector<Type*> result;
    std::vector<ArgName> names;
    TypePack* tail = nullptr;
    if (cur_.type != Tok::RightParen)
        tail = parseTypeList(result, names);
    expectMatch(Tok::RightParen, matchParen);
    if (cur_.type != Tok::Arrow && names.empty()) {
        if (result.size() == 1 && !tail) {
            // '(A)' may be followed by unions or intersections: fold over it.
            auto* group = newType<TypeGroup>(from(begin));
            group->type = result[0];
            (void)innerBegin;
            Type* type = parseTypeSuffix(group, begin);
            return {arena_.copy(std::vector<Type*>{type}), nullptr};
        }
        return {arena_.copy(result), tail};
    }
    Type* fn = parseFunctionTypeTail(begin, {}, {}, {arena_.copy(result), tail}, names);
    return {arena_.copy(std::vector<Type*>{fn}), nullptr};
}

Type* Parser::parseTableType() {
    Nesting nesting(*this, "type");
    Token matchBrace = cur_;
    advance();
    std::vector<TableProp> props;
    TableIndexer* indexer = nullptr;
    while (cur_.type != Tok::RightBrace) {
        PropAccess access = PropAccess::ReadWrite;
        if (cur_.type == Tok::Name && (cur_.text == "read" || cur_.text == "write")) {
            Tok next = lookahead().type;
            if (next == Tok::Name || next == Tok::LeftBracket) {
                access = cur_.text == "read" ? PropAccess::Read : PropAccess::Write;
                advance();
            }
        }
        if (cur_.type == Tok::LeftBracket && (lookahead().type == Tok::String || lookahead().type == Tok::LongString)) {
            Token matchBracket = cur_;
            advance();
            if (cur_.malformedEscape)
                fail(cur_.location, "String literal contains malformed escape sequence");
            TableProp prop{cur_.text, matchBracket.location, nullptr, access};
            advance();
            expectMatch(Tok::RightBracket, matchBracket);
            expect(Tok::Colon, "table field");
            prop.type = parseType();
            props.push_back(prop);
        } else if (cur_.type == Tok::LeftBracket) {
            Token matchBracket = cur_;
            advance();
            Type* key = parseType();
            expectMatch(Tok::RightBracket, matchBracket);
            expect(Tok::Colon, "table field");
            Type* value = parseType();
            if (indexer)
                fail(from(matchBracket.location.begin), "Cannot have more than one table indexer");
            indexer = arena_.make<TableIndexer>();
            indexer->key = key;
            indexer->value = value;
            indexer->location = from(matchBracket.location.begin);
            indexer->access = access;
        } else if (props.empty() && !indexer && !(cur_.type == Tok::Name && lookahead().type == Tok::Colon)) {
            Type* value = parseType();
            auto* key = newType<TypeReference>(value->location);
            key->name = "number";
            indexer = arena_.make<TableIndexer>();
            indexer->key = key;
            indexer->value = value;
            indexer->location = value->location;
            break;
        } else {
            Location nameLocation = cur_.location;
            std::string_view name = parseName("table field");
            expect(Tok::Colon, "table field");
            Type* type = parseType();
            props.push_back({name, nameLocation, type, access});
        }
        if (cur_.type == Tok::Comma || cur_.type == Tok::Semicolon)
            advance();
        else if (cur_.type != Tok::RightBrace)
            break;
    }
    expectMatch(Tok::RightBrace, matchBrace);
    auto* node = newType<TypeTable>(from(matchBrace.location.begin));
    node->props = arena_.copy(props);
    node->indexer = indexer;
    return node;
}

} // namespace qor::luau::detail
