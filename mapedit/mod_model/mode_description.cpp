#include "mapedit/mod_model/mode_description.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace qor::mapedit {

using qor::json::Kind;
using qor::json::Value;

namespace {

const char* kindName(ModeDescription::OptionKind kind) {
    switch (kind) {
        case ModeDescription::OptionKind::Choice:
            return "choice";
        case ModeDescription::OptionKind::Number:
            return "number";
        case ModeDescription::OptionKind::Text:
            return "text";
        case ModeDescription::OptionKind::Toggle:
            break;
    }
    return "toggle";
}

ModeDescription::Option readOption(const Value& element) {
    ModeDescription::Option o;
    if (element.kind != Kind::Object)
        return o;
    o.key = stringOr(element, "key", "");
    o.label = stringOr(element, "label", o.key);
    const std::string kind = stringOr(element, "kind", "");
    if (kind == "choice")
        o.kind = ModeDescription::OptionKind::Choice;
    else if (kind == "number")
        o.kind = ModeDescription::OptionKind::Number;
    else if (kind == "text")
        o.kind = ModeDescription::OptionKind::Text;
    if (const Value* choices = element.find("choices"); choices && choices->kind == Kind::Array)
        for (const Value& c : choices->items)
            o.choices.push_back(c.kind == Kind::String ? c.text : std::string());
    o.min = intOr(element.find("min"), 0);
    o.max = intOr(element.find("max"), 100);
    o.defaultValue = intOr(element.find("default"), o.kind == ModeDescription::OptionKind::Number ? o.min : 0);
    return o;
}

Value writeOption(const ModeDescription::Option& o) {
    Value v = Value::object();
    v.set("key", Value(std::string_view(o.key)));
    if (!o.label.empty() && o.label != o.key)
        v.set("label", Value(std::string_view(o.label)));
    v.set("kind", Value(kindName(o.kind)));
    switch (o.kind) {
        case ModeDescription::OptionKind::Number:
            v.set("min", Value(o.min));
            v.set("max", Value(o.max));
            v.set("default", Value(o.defaultValue));
            break;
        case ModeDescription::OptionKind::Choice: {
            std::vector<Value> choices;
            for (const std::string& c : o.choices)
                choices.emplace_back(std::string_view(c));
            v.set("choices", Value(std::move(choices)));
            v.set("default", Value(o.defaultValue));
            break;
        }
        case ModeDescription::OptionKind::Toggle:
            v.set("default", Value(std::int32_t{o.defaultValue != 0 ? 1 : 0}));
            break;
        case ModeDescription::OptionKind::Text:
            break;
    }
    return v;
}

} // namespace

std::int32_t intOr(const Value* value, std::int32_t fallback) {
    if (!value || value->kind != Kind::Number)
        return fallback;
    const double d = value->number();
    if (!(d >= -1e9 && d <= 1e9))
        return fallback;
    return static_cast<std::int32_t>(std::round(d));
}

std::string stringOr(const Value& object, std::string_view key, std::string_view fallback) {
    const Value* v = object.find(key);
    return v && v->kind == Kind::String ? v->text : std::string(fallback);
}

void setDescriptionKey(Value& document, std::string_view key, Value value) {
    if (Value* there = document.find(key)) {
        *there = std::move(value);
        return;
    }
    if (document.kind != Kind::Object)
        document = Value::object();
    std::optional<std::string> after;
    for (std::string_view k : canonicalModeKeys) {
        if (k == key)
            break;
        if (document.find(k))
            after = std::string(k);
    }
    if (after)
        return document.setAfter(key, std::move(value), *after);
    document.members.insert(document.members.begin(), qor::json::Member{std::string(key), std::move(value)});
}

void updateStringKey(Value& document, std::string_view key, std::string_view text, std::string_view old,
                     std::optional<std::string_view> defaultText) {
    if (text == old)
        return;
    if (defaultText && text == *defaultText) {
        document.remove(key);
        return;
    }
    setDescriptionKey(document, key, Value(text));
}

ModeDescription::ModeDescription(const Value& d) {
    if (d.kind != Kind::Object)
        return;
    id = stringOr(d, "id", "");
    name = stringOr(d, "name", id);
    description = stringOr(d, "description", "");
    if (const Value* players = d.find("players");
        players && players->kind == Kind::Array && players->items.size() == 2) {
        playersMin = intOr(&players->items[0], 1);
        playersMax = intOr(&players->items[1], 16);
    }
    if (const Value* stock = d.find("stockClients"); stock && stock->kind == Kind::Bool)
        stockClients = stock->flag;
    generatedLevels = stringOr(d, "levels", "") == "generated";
    mapPrefix = stringOr(d, "mapPrefix", "");
    server = stringOr(d, "server", "server/main.luau");
    ui = stringOr(d, "ui", "");
    uiApi = intOr(d.find("uiApi"), 1);
    looksLike = stringOr(d, "looksLike", "");
    if (const Value* list = d.find("options"); list && list->kind == Kind::Array)
        for (const Value& element : list->items)
            options.push_back(readOption(element));
}

void ModeDescription::applyTo(Value& document) const {
    if (document.kind != Kind::Object)
        document = Value::object();
    const ModeDescription old(document);
    if (!document.find("api"))
        setDescriptionKey(document, "api", Value(std::int32_t{1}));
    updateStringKey(document, "id", id, old.id, std::nullopt);
    if (name != old.name)
        setDescriptionKey(document, "name", Value(std::string_view(name)));
    updateStringKey(document, "description", description, old.description, std::nullopt);
    if (playersMin != old.playersMin || playersMax != old.playersMax)
        setDescriptionKey(document, "players", Value(std::vector<Value>{Value(playersMin), Value(playersMax)}));
    if (stockClients != old.stockClients)
        setDescriptionKey(document, "stockClients", Value(stockClients));
    if (generatedLevels != old.generatedLevels)
        setDescriptionKey(document, "levels", Value(generatedLevels ? "generated" : "mapFiles"));
    updateStringKey(document, "mapPrefix", mapPrefix, old.mapPrefix, "");
    updateStringKey(document, "server", server, old.server, std::nullopt);
    updateStringKey(document, "ui", ui, old.ui, "");
    if (uiApi != old.uiApi) {
        if (uiApi == 1 && document.find("uiApi"))
            document.remove("uiApi");
        else
            setDescriptionKey(document, "uiApi", Value(uiApi));
    }
    updateStringKey(document, "looksLike", looksLike, old.looksLike, "");

    if (options == old.options)
        return;
    if (options.empty()) {
        document.remove("options");
        return;
    }
    const Value* there = document.find("options");
    const bool isArray = there && there->kind == Kind::Array;
    std::vector<Value> list;
    list.reserve(options.size());
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (isArray && i < old.options.size() && i < there->items.size() && old.options[i] == options[i])
            list.push_back(there->items[i]);
        else
            list.push_back(writeOption(options[i]));
    }
    setDescriptionKey(document, "options", Value(std::move(list)));
}

} // namespace qor::mapedit
