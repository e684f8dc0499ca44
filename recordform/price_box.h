// The look and the typing of a price box: the amount as the user types it,
// its currency shown after it inside the box ("1500,00 F"), and keys that
// would make a number too wide for the field refused as they are typed.
//
// A validator and a drawn suffix rather than an input mask: a mask pads the
// text with blanks, moves the cursor to its literals, hands its literals
// back in text() and has no place for a decimal comma; here text() is the
// number alone, so what the box shows is what the field stores, and a value
// the user did not touch is never rewritten by the box.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QValidator>

namespace gardalis::recordform {

// What a box bound to an N(width, decimals) field lets the user type: a
// sign, as many digits before the point as the field holds, then a "," or
// a "." and at most `decimals` digits; blanks and a currency at the end
// are dropped. Every entry it lets through counts
// as acceptable, so that the end of an edit always reaches the price rule;
// a value that still does not fit (a sign on the widest number) is refused
// by the save, which names the field.
class PriceValidator : public QValidator {
public:
    PriceValidator(int width, int decimals, QObject* parent);
    State validate(QString& input, int& pos) const override;

private:
    static void dropBlanksAndCurrency(QString& input, int& pos);

    int m_integerDigits;
    int m_decimals;
};

// Shows `currency` at the right end inside `box`, kept there when the box
// is resized or its font changes (screen fitting); the text stays clear of
// it. Called again, it changes the currency shown.
QLabel* showCurrency(QLineEdit* box, const QString& currency);

// The currency shown in `box`; empty when it shows none.
QString currencyShown(const QLineEdit* box);

}  // namespace gardalis::recordform
