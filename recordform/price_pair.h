// A price held twice, in francs and in euros, in two N fields of one row.
// Validating one box converts its value into the other at 6.55957 francs
// per euro, in exact decimals rounded half away from zero to the partner
// field's decimals: never through a double (500 euros are exactly 3279.785
// francs, which a double prints as 3279.78).
//
// Two rules: fill-if-empty converts only into a partner that holds 0 or
// less; always recomputes the partner every time. Either runs only when the
// user changed the box, so leaving a box untouched never makes a converted
// price drift by a cent. A partner that would not fit its field refuses
// the input with a message and changes nothing.
//
// Both boxes take only what their field can hold, sized from the field
// (price_box.h); they show their currency inside when the form asks.
#pragma once

#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

#include "platform/forms/dialogs.h"
#include "platform/xbase/value.h"

namespace gardalis::recordform {

class RecordPage;

enum class PriceRule { kFillIfEmpty, kAlways };
enum class PriceSide { kFrancs, kEuros };

// 6.55957 francs per euro.
xbase::Decimal francsPerEuro();

// The shape of an N field: N(width, decimals).
struct NumberShape {
    int width = 10;
    int decimals = 2;
};

// The other currency's amount, at `shape`'s decimals; refused with
// kDoesNotFit when it does not fit the field.
xbase::Result<xbase::Decimal> convertPrice(PriceSide from, const xbase::Decimal& value,
                                           const NumberShape& shape);

struct PriceChange {
    std::optional<xbase::Decimal> partner;  // the partner's new value; none: left as it was
    QString refusal;                        // not empty: the input is refused, nothing changes
};

// What validating `side` with `value` does to a partner holding `partner`.
PriceChange priceChange(PriceRule rule, PriceSide side, const xbase::Decimal& value,
                        const xbase::Decimal& partner, const NumberShape& partnerShape);

// The pair on a record page: two text boxes bound to the two fields.
// Validation is the end of an edit of a box whose text the user changed
// since it took the focus (or since the record was shown).
class PricePair : public QObject {
    Q_OBJECT
public:
    PricePair(RecordPage& page, QLineEdit* francs, QLineEdit* euros, PriceRule rule,
              forms::Dialogs& dialogs);

    PriceRule rule() const { return m_rule; }
    // Shows the currencies inside the boxes, after the amounts ("F", "€"),
    // for a form that places no currency labels of its own beside them.
    void setCurrencies(const QString& francs, const QString& euros);
    // Runs the rule for a box as its validation does (the user's edit of it
    // ended); false when the input was refused.
    bool validate(PriceSide side);

private:
    struct Box {
        QPointer<QLineEdit> edit;
        QString lastEdit;  // the text the user last typed; null when not edited since
    };
    void watch(PriceSide side);
    void sizeToField(QLineEdit* edit);
    Box& box(PriceSide side) { return side == PriceSide::kFrancs ? m_francs : m_euros; }
    Box& partnerOf(PriceSide side) { return side == PriceSide::kFrancs ? m_euros : m_francs; }
    bool fieldShape(QLineEdit* edit, NumberShape* shape) const;
    void setPartner(Box& partner, const xbase::Decimal& value);

    RecordPage& m_page;
    Box m_francs;
    Box m_euros;
    PriceRule m_rule;
    forms::Dialogs& m_dialogs;
};

}  // namespace gardalis::recordform
