/*
 * Turns a row of one table into named values that fit another table's fields. copiedValues() pairs
 * the fields by name and hands each value to convertValue(), which chooses by the receiving type
 * and goes through text when the types have no direct match. Text and numbers that do not fit are
 * refused, and the first refusal ends the row; unreadable dates and numbers become empty or zero
 * instead.
 */
#include "probe/import_copy.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>

#include "probe/field_text.h"

namespace gardalis::probe {

namespace {

using xbase::Code;
using xbase::Decimal;
using xbase::FieldInfo;
using xbase::Value;

// The message has no capital and no full stop because copiedValues() sets it inside a sentence
// that begins with the list position.
xbase::Status doesNotFit(const FieldInfo& to, const QString& why) {
    return {Code::kDoesNotFit, QStringLiteral("la valeur du champ « %1 » %2")
                                   .arg(QString::fromStdString(to.name), why)
                                   .toStdString()};
}

// Dates come out day first with zeros, 5 March 2001 as "05/03/2001", the first form dateOfText()
// tries. Null, empty dates and non-text values of binary fields give an empty text.
QString textOf(const FieldInfo& from, const Value& v) {
    if (const auto* s = std::get_if<std::string>(&v)) return QString::fromStdString(*s).trimmed();
    if (const auto* b = std::get_if<bool>(&v))
        return *b ? QStringLiteral("T") : QStringLiteral("F");
    if (const auto* d = std::get_if<xbase::Date>(&v)) {
        if (d->isEmpty()) return {};
        int y = 0, m = 0, day = 0;
        d->toYmd(&y, &m, &day);
        return QStringLiteral("%1/%2/%3")
            .arg(day, 2, 10, QLatin1Char('0'))
            .arg(m, 2, 10, QLatin1Char('0'))
            .arg(y, 4, 10, QLatin1Char('0'));
    }
    if (std::holds_alternative<std::monostate>(v) || from.isBinary()) return {};
    return QString::fromStdString(xbase::toDisplayText(v)).trimmed();
}

// The leading number of a text ("12 Mo" gives 12), else 0.
Decimal numberOfText(const QString& text) {
    // Anchored at the start and needs a digit before the separator: "-3,5 Go" gives -3.5, while
    // "Mo 12" and ",5" give 0.
    static const QRegularExpression leading(QStringLiteral("^[-+]?\\d+([.,]\\d+)?"));
    const auto match = leading.match(text.trimmed());
    if (!match.hasMatch()) return {};
    auto d = Decimal::parse(match.captured(0)
                                .replace(QLatin1Char(','), QLatin1Char('.'))
                                .remove(QLatin1Char('+'))
                                .toStdString());
    return d ? *d : Decimal();
}

xbase::Result<Value> toNumber(const FieldInfo& fromField, const Value& from, const FieldInfo& to) {
    Decimal d;
    if (const auto* n = std::get_if<Decimal>(&from))
        d = *n;
    else if (const auto* i = std::get_if<int32_t>(&from))
        d = Decimal::fromInt(*i);
    else if (const auto* b = std::get_if<bool>(&from))
        d = Decimal::fromInt(*b ? 1 : 0);
    else
        d = numberOfText(textOf(fromField, from));
    // Scales first, then formats only to test the width; the formatted text is dropped. With width
    // 3 and no decimals, 1024 is refused, and the message quotes the value before scaling.
    auto scaled = d.rescaled(to.decimals);
    if (!scaled || !scaled->format(to.width, to.decimals))
        return doesNotFit(to, QStringLiteral("(%1) ne tient pas dans %2 chiffres")
                                  .arg(QString::fromStdString(d.toString()))
                                  .arg(to.width));
    return Value(*scaled);
}

// The first form that yields a valid date wins: "20010305" fails the first and matches the second.
// "31/02/2001" matches none and gives an empty date.
xbase::Date dateOfText(const QString& text) {
    for (const char* form : {"dd/MM/yyyy", "yyyyMMdd", "dd/MM/yy"}) {
        const QDate q = QDate::fromString(text.trimmed(), QString::fromLatin1(form));
        if (!q.isValid()) continue;
        if (auto d = xbase::Date::fromYmd(q.year(), q.month(), q.day())) return *d;
    }
    return {};
}

}  // namespace

xbase::Result<Value> convertValue(const FieldInfo& fromField, const Value& from,
                                  const FieldInfo& to) {
    if (std::holds_alternative<std::monostate>(from)) return Value();
    switch (to.type) {
        case 'C': {
            const QString text = textOf(fromField, from);
            // Too long a text is an error here, not cut as cutToField() would: 11 characters for a
            // width of 10 fail the row.
            if (text.size() > to.width)
                return doesNotFit(to, QStringLiteral("est trop longue (%1 caractères, %2 au plus)")
                                          .arg(text.size())
                                          .arg(to.width));
            return Value(text.toStdString());
        }
        case 'M':
            return Value(textOf(fromField, from).toStdString());
        case 'N':
        case 'F':
            return toNumber(fromField, from, to);
        case 'D':
            if (const auto* d = std::get_if<xbase::Date>(&from)) return Value(*d);
            return Value(dateOfText(textOf(fromField, from)));
        case 'L': {
            if (const auto* b = std::get_if<bool>(&from)) return Value(*b);
            if (const auto* n = std::get_if<Decimal>(&from)) return Value(!n->isZero());
            const QString t = textOf(fromField, from);
            // Only the first character counts: "Oui", "yes", "Vrai" and "1" are true; "Non" and an
            // empty text are false.
            return Value(!t.isEmpty() && QStringLiteral("TtYyOoVv1").contains(t[0]));
        }
        default:
            return Value();  // a type the receiving tables do not have
    }
}

// Fields without a namesake in the row, and null values, are left out of the result instead of
// being set empty. listPosition serves only the error message.
xbase::Result<xbase::NamedValues> copiedValues(const xbase::Row& row,
                                               const xbase::TableDescription& target,
                                               int listPosition) {
    xbase::NamedValues out;
    const auto& fromFields = row.table().fields();
    for (const FieldInfo& to : target.fields()) {
        // The first probe field of that name (names are kept in lower case).
        auto from = std::find_if(fromFields.begin(), fromFields.end(),
                                 [&](const FieldInfo& f) { return f.name == to.name; });
        if (from == fromFields.end()) continue;
        auto value = row.value(int(from - fromFields.begin()));
        if (!value) return value.status();
        auto converted = convertValue(*from, *value, to);
        if (!converted)
            return xbase::Status{converted.status().code(),
                                 QStringLiteral("à la ligne %1 de la liste, %2.")
                                     .arg(listPosition)
                                     .arg(QString::fromStdString(converted.status().message()))
                                     .toStdString()};
        // Done after the width check, which stays valid because each character is kept or becomes
        // a single "?".
        if (auto* text = std::get_if<std::string>(&*converted))
            *text = storableText(target.codePage(), QString::fromStdString(*text)).toStdString();
        if (!std::holds_alternative<std::monostate>(*converted))
            out.emplace_back(to.name, std::move(*converted));
    }
    return out;
}

}  // namespace gardalis::probe
