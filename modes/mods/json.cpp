#include "modes/mods/json.h"

#include <string>

namespace qor::modes::script::json {

namespace {

using qor::json::GrammarFault;
using qor::json::ReadFault;
using qor::json::ReadProblem;

[[noreturn]] void failAt(std::string_view text, const std::string& message, std::size_t at) {
    throw ParseError(message + " (line " + std::to_string(qor::json::lineOf(text, at)) + ")");
}

[[noreturn]] void word(std::string_view text, const ReadProblem& p) {
    switch (p.fault) {
        case ReadFault::ValueExpected:
            failAt(text, "a value missing", p.at);
        case ReadFault::Unexpected:
            failAt(text, std::string("unexpected '") + text[p.at] + "'", p.at);
        case ReadFault::KeyExpected:
            failAt(text, "a key expected", p.at);
        case ReadFault::ColonExpected:
            failAt(text, "':' expected after \"" + std::string(p.key) + "\"", p.at);
        case ReadFault::ObjectEnd:
            failAt(text, "',' or '}' expected", p.at);
        case ReadFault::ArrayEnd:
            failAt(text, "',' or ']' expected", p.at);
        case ReadFault::TooDeep:
            failAt(text, "nested too deep", p.at);
        case ReadFault::BadNumber:
            failAt(text, "a bad number", p.start);
        case ReadFault::TextAfter:
            failAt(text, "text after the value", p.at);
        case ReadFault::RepeatedKey: // the later value wins: never reported
        case ReadFault::BadString:
            break;
    }
    const qor::json::GrammarResult& r = p.string;
    switch (r.fault) {
        case GrammarFault::UnclosedString:
        case GrammarFault::UnclosedEscape:
            failAt(text, "a string not closed", text.size());
        case GrammarFault::ControlByte:
            failAt(text, "a control character in a string", r.at + 1);
        case GrammarFault::UnknownEscape:
            failAt(text, std::string("a bad escape \\") + text[r.at], r.at + 1);
        case GrammarFault::BadUnicodeEscape:
            if (text.size() - r.escapeDigits < 4)
                failAt(text, "a short \\u escape", text.size());
            failAt(text, "a bad \\u escape", r.at + 1);
        case GrammarFault::None:
        case GrammarFault::BadNumber:
            break;
    }
    failAt(text, "a bad string", r.at);
}

} // namespace

Value parse(const char* bytes, std::size_t size) {
    qor::json::ReadRules rules;
    rules.formFeedIsSpace = true;
    rules.laterKeyWins = true;
    rules.signedNumberRun = true;
    rules.fail = word;
    return qor::json::parse(std::string_view(bytes, size), rules);
}

Value parse(std::string_view text) {
    return parse(text.data(), text.size());
}

} // namespace qor::modes::script::json
