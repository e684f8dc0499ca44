/*
 * Turns the text of an expression into a tree, a tree back into text, and a tree into a value.
 * parseExpr() runs a one-use Parser in which parseTerm() and parseArguments() call each other for
 * nested nodes; writeExpr() and evaluate() then walk the finished tree. Parsing leaves the slots
 * unset, so a binding step must fill them before evaluate() can get field values from the
 * EvalContext.
 */
#include "platform/report/expression.h"

#include <functional>

namespace gardalis::report {

namespace {

struct NodeName {
    ExprKind kind;
    const char* name;
};
// Used by both parseTerm() and nameOf(): a kind without an entry here could not be read and would
// be written with an empty name.
constexpr NodeName kNodeNames[] = {
    {ExprKind::kField, "field"},         {ExprKind::kText, "text"},
    {ExprKind::kConcat, "concat"},       {ExprKind::kDate, "date"},
    {ExprKind::kNumber, "number"},       {ExprKind::kLogical, "logical"},
    {ExprKind::kPage, "page"},           {ExprKind::kPrintDate, "printdate"},
    {ExprKind::kCount, "count"},         {ExprKind::kSum, "sum"},
    {ExprKind::kPageCount, "pages"},
};

const char* nameOf(ExprKind kind) {
    for (const NodeName& n : kNodeNames)
        if (n.kind == kind) return n.name;
    return "";
}

const char* scopeName(Scope scope) {
    switch (scope) {
        case Scope::kPage:
            return "page";
        case Scope::kGroup:
            return "group";
        case Scope::kReport:
            break;
    }
    return "report";
}

// The dot belongs to a name, so "prefix.field" is read as one field name.
bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.');
}

// A recursive descent over the text; every failure names what was expected
// and where (1-based character).
class Parser {
public:
    explicit Parser(const QString& text) : m_text(text) {}

    // Accepts one whole term followed by nothing but blanks: in "a" "b" the first text parses,
    // then the second is refused as surplus. *error is written only on failure, and may be null.
    std::optional<Expr> parseAll(QString* error) {
        auto e = parseTerm();
        skipBlanks();
        if (e && m_pos < m_text.size()) fail(QStringLiteral("texte en trop"));
        if (!m_error.isEmpty()) {
            if (error)
                *error = QStringLiteral("expression incorrecte (caractère %1) : %2")
                             .arg(m_errorAt + 1)
                             .arg(m_error);
            return std::nullopt;
        }
        return e;
    }

private:
    void skipBlanks() {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace()) ++m_pos;
    }
    void fail(const QString& what) {
        // The first failure is kept with its position; a later one cannot replace it.
        if (m_error.isEmpty()) {
            m_error = what;
            m_errorAt = m_pos;
        }
    }
    // Blanks are skipped even when c is not found, so an error raised next points at a real
    // character. In concat("a" "b") the missing bracket is reported at character 12, the opening
    // quote of "b".
    bool eat(QChar c) {
        skipBlanks();
        if (m_pos < m_text.size() && m_text.at(m_pos) == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    bool expect(QChar c) {
        if (eat(c)) return true;
        fail(QStringLiteral("« %1 » attendu").arg(c));
        return false;
    }
    QString name() {
        skipBlanks();
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && isNameChar(m_text.at(m_pos))) ++m_pos;
        return m_text.mid(start, m_pos - start);
    }
    std::optional<QString> string() {
        skipBlanks();
        if (!eat(QLatin1Char('"'))) {
            fail(QStringLiteral("texte entre guillemets attendu"));
            return std::nullopt;
        }
        QString out;
        while (m_pos < m_text.size()) {
            QChar c = m_text.at(m_pos++);
            if (c == QLatin1Char('"')) return out;
            if (c == QLatin1Char('\\') && m_pos < m_text.size()) c = m_text.at(m_pos++);
            out += c;
        }
        fail(QStringLiteral("guillemet fermant manquant"));
        return std::nullopt;
    }
    std::optional<int> integer() {
        // name() takes the whole word, letters and dots included, so 2x and 2.5 are refused
        // instead of being read as 2 with something left over.
        const QString digits = name();
        bool ok = false;
        const int n = digits.toInt(&ok);
        if (!ok || n < 0 || n > 9) {
            fail(QStringLiteral("nombre de décimales de 0 à 9 attendu"));
            return std::nullopt;
        }
        return n;
    }
    std::optional<Scope> scope() {
        const QString s = name();
        if (s == QLatin1String("report")) return Scope::kReport;
        if (s == QLatin1String("page")) return Scope::kPage;
        if (s == QLatin1String("group")) return Scope::kGroup;
        fail(QStringLiteral("portée report, page ou group attendue"));
        return std::nullopt;
    }
    // One more argument after a comma, or none before the closing bracket.
    bool more() {
        if (eat(QLatin1Char(','))) return true;
        return false;
    }

    std::optional<Expr> parseTerm() {
        skipBlanks();
        // A bare quoted text is the short form of text("..."): both give the same kText node, and
        // writeExpr() writes the short one.
        if (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char('"')) {
            auto s = string();
            if (!s) return std::nullopt;
            return Expr::literal(*s);
        }
        const qsizetype at = m_pos;
        const QString word = name();
        for (const NodeName& n : kNodeNames) {
            if (word != QLatin1String(n.name)) continue;
            if (!expect(QLatin1Char('('))) return std::nullopt;
            Expr e;
            e.kind = n.kind;
            if (!parseArguments(e) || !expect(QLatin1Char(')'))) return std::nullopt;
            return e;
        }
        // Going back to the start of the word makes the error point at it: in concat(foo()) the
        // unknown foo is reported at character 8.
        m_pos = at;
        fail(word.isEmpty() ? QStringLiteral("expression attendue")
                            : QStringLiteral("élément inconnu « %1 »").arg(word));
        return std::nullopt;
    }

    bool parseFieldName(Expr& e) {
        e.text = name();
        if (e.text.isEmpty()) fail(QStringLiteral("nom de champ attendu"));
        return !e.text.isEmpty();
    }
    bool parseChild(Expr& e) {
        auto child = parseTerm();
        if (!child) return false;
        e.args.push_back(std::move(*child));
        return true;
    }
    bool parseString(QString& into) {
        auto s = string();
        if (s) into = *s;
        return s.has_value();
    }

    // Reads what stands between the brackets for the kind already set in e; parseTerm() eats the
    // brackets. On false the node may be half filled, and parseTerm() drops it.
    bool parseArguments(Expr& e) {
        switch (e.kind) {
            case ExprKind::kField:
                return parseFieldName(e);
            case ExprKind::kText:
                return parseString(e.text);
            case ExprKind::kConcat:
                // At least one part is required and a comma calls for another, so concat() and
                // concat("a",) both fail.
                do {
                    if (!parseChild(e)) return false;
                } while (more());
                return true;
            case ExprKind::kDate:
                // The default goes in first, so only a given pattern replaces it. As it is then
                // part of the tree, date(field(d)) is written back as date(field(d),
                // "dd/MM/yyyy"), which parses to an equal tree.
                e.text = QStringLiteral("dd/MM/yyyy");
                return parseChild(e) && (!more() || parseString(e.text));
            case ExprKind::kNumber: {
                if (!parseChild(e) || !expect(QLatin1Char(','))) return false;
                auto n = integer();
                if (n) e.decimals = *n;
                return n.has_value();
            }
            case ExprKind::kLogical:
                return parseChild(e) && expect(QLatin1Char(',')) && parseString(e.text) &&
                       expect(QLatin1Char(',')) && parseString(e.other);
            case ExprKind::kPage:
            case ExprKind::kPageCount:
            case ExprKind::kPrintDate:
                return true;
            case ExprKind::kCount:
                return parseScopeIfAny(e);
            case ExprKind::kSum:
                // Without a second argument the scope stays kReport, so sum(pxeuro) and
                // sum(pxeuro, report) give the same tree.
                return parseFieldName(e) && (!more() || parseScopeInto(e));
        }
        return false;
    }
    bool parseScopeInto(Expr& e) {
        auto s = scope();
        if (s) e.scope = *s;
        return s.has_value();
    }
    // With no argument before the scope, no comma announces it. The closing bracket is therefore
    // looked at but not eaten, since parseTerm() still expects it.
    bool parseScopeIfAny(Expr& e) {
        skipBlanks();
        if (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char(')')) return true;
        return parseScopeInto(e);
    }

    // Held by reference, so the text must outlive the parser.
    const QString& m_text;
    qsizetype m_pos = 0;
    QString m_error;
    qsizetype m_errorAt = 0;
};

QString joinArgs(const Expr& e) {
    QStringList parts;
    for (const Expr& a : e.args) parts << writeExpr(a);
    return parts.join(QStringLiteral(", "));
}

}  // namespace

QString quoteText(const QString& text) {
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        // Escapes the two characters that string() treats specially, so a"b is written as "a\"b"
        // and reads back unchanged.
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) out += QLatin1Char('\\');
        out += c;
    }
    return out + QLatin1Char('"');
}

Expr Expr::field(const QString& name) {
    Expr e;
    e.kind = ExprKind::kField;
    e.text = name;
    return e;
}

Expr Expr::literal(const QString& text) {
    Expr e;
    e.kind = ExprKind::kText;
    e.text = text;
    return e;
}

// slot and accumulator are left out, so a tree stays equal to itself before and after binding. The
// children are compared in order by this same operator.
bool operator==(const Expr& a, const Expr& b) {
    return a.kind == b.kind && a.text == b.text && a.other == b.other &&
           a.decimals == b.decimals && a.scope == b.scope && a.args == b.args;
}

std::optional<Expr> parseExpr(const QString& text, QString* error) {
    return Parser(text).parseAll(error);
}

// Writes a standard form, not the text that was parsed: blanks are evened out and the report
// scope, being the default, is omitted.
QString writeExpr(const Expr& e) {
    const QString name = QLatin1String(nameOf(e.kind));
    switch (e.kind) {
        case ExprKind::kText:
            return quoteText(e.text);
        case ExprKind::kField:
            return name + QLatin1Char('(') + e.text + QLatin1Char(')');
        case ExprKind::kConcat:
            return name + QLatin1Char('(') + joinArgs(e) + QLatin1Char(')');
        case ExprKind::kDate:
            return name + QLatin1Char('(') + joinArgs(e) + QStringLiteral(", ") + quoteText(e.text) +
                   QLatin1Char(')');
        case ExprKind::kNumber:
            return name + QLatin1Char('(') + joinArgs(e) + QStringLiteral(", ") +
                   QString::number(e.decimals) + QLatin1Char(')');
        case ExprKind::kLogical:
            return name + QLatin1Char('(') + joinArgs(e) + QStringLiteral(", ") + quoteText(e.text) +
                   QStringLiteral(", ") + quoteText(e.other) + QLatin1Char(')');
        case ExprKind::kPage:
        case ExprKind::kPageCount:
        case ExprKind::kPrintDate:
            return name + QStringLiteral("()");
        case ExprKind::kCount:
            return e.scope == Scope::kReport
                       ? name + QStringLiteral("()")
                       : name + QLatin1Char('(') + QLatin1String(scopeName(e.scope)) + QLatin1Char(')');
        case ExprKind::kSum:
            return e.scope == Scope::kReport
                       ? name + QLatin1Char('(') + e.text + QLatin1Char(')')
                       : name + QLatin1Char('(') + e.text + QStringLiteral(", ") +
                             QLatin1String(scopeName(e.scope)) + QLatin1Char(')');
    }
    return {};
}

// The node is visited before its args are walked, so a visitor that changes args decides which
// children are visited next.
void forEachNode(Expr& expr, const std::function<void(Expr&)>& visit) {
    visit(expr);
    for (Expr& a : expr.args) forEachNode(a, visit);
}

void forEachNode(const Expr& expr, const std::function<void(const Expr&)>& visit) {
    visit(expr);
    for (const Expr& a : expr.args) forEachNode(a, visit);
}

namespace {

// The value of a format node: date(), number() and logical().
Cell formatted(const Expr& e, const EvalContext& context) {
    // front() needs at least one argument. The parser makes sure of it for these three kinds; a
    // tree built in memory must do the same.
    const Cell c = evaluate(e.args.front(), context);
    if (e.kind == ExprKind::kLogical) {
        if (auto b = std::get_if<bool>(&c)) return *b ? e.text : e.other;
        // A value that is not a bool, an empty cell included, prints as nothing rather than as the
        // false text.
        return QString();
    }
    if (auto d = std::get_if<QDate>(&c); d && e.kind == ExprKind::kDate) return formatDate(*d, e.text);
    if (auto n = std::get_if<Number>(&c); n && e.kind == ExprKind::kNumber) return formatNumber(*n, e.decimals);
    // A value of another type than the format expects, such as a date inside number(), falls back
    // to its default text.
    return defaultText(c);
}

}  // namespace

Cell evaluate(const Expr& e, const EvalContext& context) {
    switch (e.kind) {
        case ExprKind::kField: {
            if (e.slot < 0) return {};
            // Fixed-width texts print without the blanks that pad them.
            Cell c = context.cell(e.slot);
            if (auto t = std::get_if<QString>(&c)) return rightTrimmed(*t);
            return c;
        }
        case ExprKind::kText:
            return e.text;
        case ExprKind::kConcat: {
            QString out;
            // Parts are joined as text, so a number takes its default form here unless number()
            // wraps it.
            for (const Expr& a : e.args) out += evaluateText(a, context);
            return out;
        }
        case ExprKind::kDate:
        case ExprKind::kNumber:
        case ExprKind::kLogical:
            return formatted(e, context);
        case ExprKind::kPage:
            return Number{context.page(), 0};
        case ExprKind::kPageCount:
            return Number{context.pageCount(), 0};
        case ExprKind::kPrintDate:
            return context.printDate();
        case ExprKind::kCount:
            return Number{context.count(e.scope), 0};
        case ExprKind::kSum:
            return context.sum(e);
    }
    return {};
}

QString evaluateText(const Expr& expr, const EvalContext& context) {
    return defaultText(evaluate(expr, context));
}

}  // namespace gardalis::report
