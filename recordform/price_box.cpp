/*
 * Limits what can be typed in a price box and draws the currency inside it, as two parts that
 * share no state. The validator first rewrites the text it is given, then counts digits on either
 * side of the separator and answers only yes or no. The currency is a child label of the box,
 * found again by its object name, so no caller has to keep a pointer to it. An event filter puts
 * it back in place when the box changes.
 */
#include "recordform/price_box.h"

#include <QEvent>
#include <algorithm>

namespace gardalis::recordform {

namespace {

const char* const kCurrencyName = "currency";
constexpr int kGap = 3;  // pixels between the currency and the box's edge

bool isDecimalSeparator(QChar c) {
    return c == QLatin1Char(',') || c == QLatin1Char('.');
}

void placeCurrency(QLineEdit* box, QLabel* label) {
    const int width = label->sizeHint().width();
    // A box 100 wide with a label 12 wide puts the label at 85 and gives the text a right margin
    // of 15.
    label->setGeometry(std::max(0, box->width() - width - kGap), 0, width, box->height());
    box->setTextMargins(0, 0, width + kGap, 0);
}

// Keeps the currency label at the right end of its box.
class CurrencyPlacer : public QObject {
public:
    // The label is the parent, so the filter is destroyed with it.
    CurrencyPlacer(QLineEdit* box, QLabel* label) : QObject(label), m_box(box), m_label(label) {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange)
            placeCurrency(m_box, m_label);
        return QObject::eventFilter(watched, event);
    }

private:
    QLineEdit* m_box;
    QLabel* m_label;
};

}  // namespace

// The field's width holds the point and the decimals besides the digits.
PriceValidator::PriceValidator(int width, int decimals, QObject* parent)
    : QValidator(parent),
      m_integerDigits(std::max(1, decimals > 0 ? width - decimals - 1 : width)),
      m_decimals(std::max(0, decimals)) {}

// Blanks (a French amount groups its thousands with them) and a currency
// at the end are not part of the number: an amount pasted as "1 500,00 F"
// becomes 1500,00.
void PriceValidator::dropBlanksAndCurrency(QString& input, int& pos) {
    for (const QString& currency : {QStringLiteral("euro"), QStringLiteral("eur"), QStringLiteral("€"),
                                    QStringLiteral("f")}) {
        // Only one currency is taken off: "5 F F" keeps an F and is then refused.
        if (input.trimmed().endsWith(currency, Qt::CaseInsensitive)) {
            input = input.trimmed();
            input.chop(currency.size());
            pos = std::min(pos, int(input.size()));
            break;
        }
    }
    QString kept;
    // The cursor is counted apart, since pos must still index the old text: at the end of "1 500"
    // it goes from 5 to 4.
    int keptPos = pos;
    for (qsizetype i = 0; i < input.size(); ++i) {
        if (input[i].isSpace()) {
            if (i < pos) --keptPos;
        } else {
            kept += input[i];
        }
    }
    input = kept;
    pos = keptPos;
}

QValidator::State PriceValidator::validate(QString& input, int& pos) const {
    dropBlanksAndCurrency(input, pos);
    qsizetype i = 0;
    if (i < input.size() && (input[i] == QLatin1Char('-') || input[i] == QLatin1Char('+'))) ++i;
    int integers = 0, decimals = 0;
    bool separator = false;
    for (; i < input.size(); ++i) {
        const QChar c = input[i];
        // isDigit() also accepts the digits of other scripts.
        if (c.isDigit() && c.unicode() < 128) {
            // N(10,2) leaves 10 - 2 - 1 = 7 integer digits, so the eighth is refused; a sign is
            // not counted.
            if (separator ? ++decimals > m_decimals : ++integers > m_integerDigits) return Invalid;
        } else if (isDecimalSeparator(c) && !separator && m_decimals > 0) {
            separator = true;
        } else {
            return Invalid;
        }
    }
    // Empty text, a lone sign and a lone separator get here too.
    return Acceptable;
}

QLabel* showCurrency(QLineEdit* box, const QString& currency) {
    auto* label = box->findChild<QLabel*>(QString::fromLatin1(kCurrencyName), Qt::FindDirectChildrenOnly);
    if (!label) {
        label = new QLabel(box);
        label->setObjectName(QString::fromLatin1(kCurrencyName));
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Created with the label only, so later calls add no second filter.
        new CurrencyPlacer(box, label);
    }
    label->setText(currency);
    // A new text can change the label's width without any resize of the box.
    placeCurrency(box, label);
    return label;
}

QString currencyShown(const QLineEdit* box) {
    const auto* label = box->findChild<QLabel*>(QString::fromLatin1(kCurrencyName), Qt::FindDirectChildrenOnly);
    return label ? label->text() : QString();
}

}  // namespace gardalis::recordform
