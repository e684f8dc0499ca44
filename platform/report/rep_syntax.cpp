/*
 * Cuts one line of a layout file into words and key=value attributes, without judging which of
 * them are valid. split() walks the line with a single index, `at`, which the helpers move past
 * whatever they read. Bare words that come after an attribute become attributes without value, so
 * flags may stand on either side of the pairs.
 */
#include "platform/report/rep_syntax.h"

namespace gardalis::report::syntax {

namespace {

// Reads a quoted text from `at` (on the opening quote); moves past it.
std::optional<QString> readQuoted(const QString& line, qsizetype& at) {
    QString out;
    for (++at; at < line.size(); ++at) {
        QChar c = line.at(at);
        if (c == QLatin1Char('"')) {
            ++at;
            return out;
        }
        // A backslash takes the next character as it is: \" gives a quote and \n the letter n.
        if (c == QLatin1Char('\\') && at + 1 < line.size()) c = line.at(++at);
        out += c;
    }
    return std::nullopt;
}

// Reads a bare value: up to a blank that is outside quotes and brackets.
std::optional<QString> readBare(const QString& line, qsizetype& at) {
    const qsizetype start = at;
    int depth = 0;
    bool inQuote = false;
    for (; at < line.size(); ++at) {
        const QChar c = line.at(at);
        if (inQuote) {
            // Steps over the escaped character, so that \" does not close the quote.
            if (c == QLatin1Char('\\')) ++at;
            else if (c == QLatin1Char('"')) inQuote = false;
            continue;
        }
        if (c == QLatin1Char('"')) inQuote = true;
        else if (c == QLatin1Char('(')) ++depth;
        else if (c == QLatin1Char(')')) --depth;
        else if (c.isSpace() && depth <= 0) break;
    }
    // One closing bracket too many leaves the depth at -1 and is refused as well.
    if (inQuote || depth != 0) return std::nullopt;
    // Quotes and backslashes stay in the value, unlike in readQuoted(): f(a, "b c") comes back
    // whole.
    return line.mid(start, at - start);
}

}  // namespace

namespace {

// Reads "key=value" from `at`, the key already read; false when the value
// runs unterminated.
bool readValue(const QString& line, qsizetype& at, Attribute& a) {
    std::optional<QString> value;
    if (at < line.size() && line.at(at) == QLatin1Char('"')) {
        a.quoted = true;
        value = readQuoted(line, at);
    } else {
        value = readBare(line, at);
    }
    if (value) a.value = *value;
    return value.has_value();
}

}  // namespace

std::optional<Statement> split(const QString& line, QString* error) {
    Statement st;
    qsizetype at = 0;
    while (true) {
        while (at < line.size() && line.at(at).isSpace()) ++at;
        if (at >= line.size()) break;
        if (line.at(at) == QLatin1Char('"')) {
            // A quoted word: the name of the layout.
            auto text = readQuoted(line, at);
            if (!text) break;
            st.words << *text;
            continue;
        }
        const qsizetype start = at;
        while (at < line.size() && !line.at(at).isSpace() && line.at(at) != QLatin1Char('=')) ++at;
        const QString key = line.mid(start, at - start);
        if (at >= line.size() || line.at(at) != QLatin1Char('=')) {
            // "label bold x=5 italic" gives the words label and bold, then the attributes x=5 and
            // italic.
            if (st.attributes.empty()) st.words << key;
            else st.attributes.push_back({key, {}, false, false});
            continue;
        }
        // No blank may stand around the sign: "x= 5" gives x an empty value and leaves 5 as an
        // attribute of its own.
        ++at;  // '='
        Attribute a{key, {}, true, false};
        if (!readValue(line, at, a)) {
            if (error) *error = QStringLiteral("guillemet ou parenthèse non fermé");
            return std::nullopt;
        }
        st.attributes.push_back(a);
    }
    if (at < line.size()) {
        if (error) *error = QStringLiteral("guillemet non fermé");
        return std::nullopt;
    }
    return st;
}

}  // namespace gardalis::report::syntax
