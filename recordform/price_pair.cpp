#include "recordform/price_pair.h"

#include "grid/cell_text.h"
#include "recordform/price_box.h"
#include "recordform/record_page.h"
#include "recordform/typed_text.h"

namespace gardalis::recordform {

namespace {

QString currencyName(PriceSide side) {
    return side == PriceSide::kFrancs ? QStringLiteral("francs") : QStringLiteral("euros");
}

PriceSide other(PriceSide side) {
    return side == PriceSide::kFrancs ? PriceSide::kEuros : PriceSide::kFrancs;
}

}  // namespace

xbase::Decimal francsPerEuro() {
    return xbase::Decimal::fromUnits(655957, 5);
}

xbase::Result<xbase::Decimal> convertPrice(PriceSide from, const xbase::Decimal& value,
                                           const NumberShape& shape) {
    auto converted = from == PriceSide::kFrancs ? value.dividedBy(francsPerEuro(), shape.decimals)
                                                : value.times(francsPerEuro(), shape.decimals);
    if (!converted) return converted.status();
    // The field's own test of fit: its width holds sign, digits and point.
    if (auto text = converted->format(shape.width, shape.decimals); !text) return text.status();
    return converted;
}

PriceChange priceChange(PriceRule rule, PriceSide side, const xbase::Decimal& value,
                        const xbase::Decimal& partner, const NumberShape& partnerShape) {
    PriceChange change;
    const bool partnerEmpty = partner <= xbase::Decimal();
    if (rule == PriceRule::kFillIfEmpty && !partnerEmpty) return change;
    auto converted = convertPrice(side, value, partnerShape);
    if (!converted) {
        change.refusal =
            QStringLiteral("Ce prix en %1 donnerait en %2 un montant trop grand pour son champ "
                           "(%3 chiffres dont %4 décimales) : il n'est pas accepté.")
                .arg(currencyName(side), currencyName(other(side)))
                .arg(partnerShape.width)
                .arg(partnerShape.decimals);
        return change;
    }
    change.partner = *converted;
    return change;
}

PricePair::PricePair(RecordPage& page, QLineEdit* francs, QLineEdit* euros, PriceRule rule,
                     forms::Dialogs& dialogs)
    : QObject(&page), m_page(page), m_rule(rule), m_dialogs(dialogs) {
    m_francs.edit = francs;
    m_euros.edit = euros;
    watch(PriceSide::kFrancs);
    watch(PriceSide::kEuros);
    sizeToField(francs);
    sizeToField(euros);
}

void PricePair::setCurrencies(const QString& francs, const QString& euros) {
    if (m_francs.edit) showCurrency(m_francs.edit, francs);
    if (m_euros.edit) showCurrency(m_euros.edit, euros);
}

void PricePair::sizeToField(QLineEdit* edit) {
    NumberShape shape;
    if (edit && fieldShape(edit, &shape)) edit->setValidator(new PriceValidator(shape.width, shape.decimals, edit));
}

// A box is validated when the user's edit of it ends; a text set by the
// program (a record shown, the partner converted) is no edit.
void PricePair::watch(PriceSide side) {
    QLineEdit* edit = box(side).edit;
    connect(edit, &QLineEdit::textEdited, this, [this, side](const QString& text) {
        box(side).lastEdit = text;
    });
    connect(edit, &QLineEdit::editingFinished, this, [this, side] {
        Box& b = box(side);
        const bool edited = !b.lastEdit.isNull() && b.edit && b.edit->text() == b.lastEdit;
        b.lastEdit = QString();
        if (edited) validate(side);
    });
}

bool PricePair::fieldShape(QLineEdit* edit, NumberShape* shape) const {
    const FieldBinding* binding = m_page.binding(edit);
    if (!binding) return false;
    shape->width = binding->info().width;
    shape->decimals = binding->info().decimals;
    return true;
}

bool PricePair::validate(PriceSide side) {
    Box& own = box(side);
    Box& partner = partnerOf(side);
    NumberShape shape;
    NumberShape ownShape;
    if (!own.edit || !partner.edit || !fieldShape(partner.edit, &shape) || !fieldShape(own.edit, &ownShape))
        return true;
    // A text that is no number, or too large for its own field, is refused
    // by the save, which names the field. The price converted is the one
    // the field stores.
    const auto typed = parseNumber(own.edit->text());
    if (!typed) return true;
    const auto value = typed->rescaled(ownShape.decimals);
    if (!value) return true;
    const xbase::Decimal held = parseNumber(partner.edit->text()).value_or(xbase::Decimal());
    const PriceChange change = priceChange(m_rule, side, *value, held, shape);
    if (!change.refusal.isEmpty()) {
        m_dialogs.inform(forms::MessageIcon::kExclamation, QStringLiteral("Gardalis"), change.refusal);
        // The box goes back to what it held before the refused edit (its
        // undo history starts at the last text the program set), so that
        // nothing half-converted is saved.
        while (own.edit->isUndoAvailable()) own.edit->undo();
        own.lastEdit = QString();
        own.edit->setFocus();
        return false;
    }
    if (change.partner) setPartner(partner, *change.partner);
    // What is accepted now is what a later refusal goes back to.
    own.edit->setText(own.edit->text());
    return true;
}

void PricePair::setPartner(Box& partner, const xbase::Decimal& value) {
    NumberShape shape;
    if (!fieldShape(partner.edit, &shape)) return;
    partner.edit->setText(grid::decimalText(value, shape.decimals));
    partner.edit->setCursorPosition(0);
    partner.lastEdit = QString();
    if (FieldBinding* binding = m_page.binding(partner.edit)) binding->setDirty(true);
}

}  // namespace gardalis::recordform
