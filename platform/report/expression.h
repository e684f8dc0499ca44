// Structured expressions of a layout: a tree of known nodes (a field, a
// text, a concatenation, formats, the page number, the date of printing,
// counts and sums). A layout's text spells the tree out, as in
//   concat("Total : ", number(sum(pxeuro), 2), " €")
// and nothing in it is run as code: an unknown node is refused.
#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "platform/report/cell.h"

namespace gardalis::report {

enum class ExprKind {
    kField,      // field(name): a cell of the row
    kText,       // "text"
    kConcat,     // concat(a, b, ...)
    kDate,       // date(e, "dd/MM/yyyy")
    kNumber,     // number(e, decimals)
    kLogical,    // logical(e, "Oui", "Non")
    kPage,       // page(): number of the page
    kPageCount,  // pages(): number of pages of the whole report
    kPrintDate,  // printdate(): the day the report is printed
    kCount,      // count(scope): rows so far in the scope
    kSum,        // sum(field, scope): sum of a number field so far in the scope
};

// Over which rows a count or a sum runs: the whole report, the current
// page, or the current group (the innermost one where the item stands).
enum class Scope { kReport, kPage, kGroup };

struct Expr {
    ExprKind kind = ExprKind::kText;
    QString text;   // field name, literal, date pattern, true text of logical()
    QString other;  // false text of logical()
    int decimals = 0;
    Scope scope = Scope::kReport;
    std::vector<Expr> args;
    int slot = -1;         // set by the binding: the field's place in the row
    int accumulator = -1;  // set by the binding: the running total of a sum

    static Expr field(const QString& name);
    static Expr literal(const QString& text);
    friend bool operator==(const Expr& a, const Expr& b);
};

// "text" with \" and \\ escaped, as texts are written in expressions and
// in layout files.
QString quoteText(const QString& text);

// The tree of a text; on failure nothing, and *error says what is wrong.
std::optional<Expr> parseExpr(const QString& text, QString* error);
// The text of a tree (parseExpr gives the same tree back).
QString writeExpr(const Expr& expr);
// Calls `visit` on the node and every node below it.
void forEachNode(Expr& expr, const std::function<void(Expr&)>& visit);
void forEachNode(const Expr& expr, const std::function<void(const Expr&)>& visit);

// What evaluation reads: the row's cells, the page, the date, the totals.
class EvalContext {
public:
    virtual ~EvalContext() = default;
    virtual Cell cell(int slot) const = 0;
    virtual int page() const = 0;
    virtual int pageCount() const = 0;
    virtual QDate printDate() const = 0;
    virtual Number sum(const Expr& node) const = 0;
    virtual int64_t count(Scope scope) const = 0;
};

// The value of a bound tree (a field not bound reads as empty).
Cell evaluate(const Expr& expr, const EvalContext& context);
// Its text as printed.
QString evaluateText(const Expr& expr, const EvalContext& context);

}  // namespace gardalis::report
