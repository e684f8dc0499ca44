#include "recordform/card_controls.h"

#include <QEvent>
#include <QFrame>

#include "recordform/picture_button.h"

namespace gardalis::recordform {

namespace {

// A drop-down list whose list window waits until it is needed: Qt makes
// that window at the first change of font, and the screen fitting changes
// the font of every control of a record page at each opening. The change
// is handed on in full once the list's size or window is asked for.
class DropDown : public QComboBox {
public:
    using QComboBox::QComboBox;
    QSize sizeHint() const override {
        settleFont();
        return QComboBox::sizeHint();
    }
    QSize minimumSizeHint() const override {
        settleFont();
        return QComboBox::minimumSizeHint();
    }
    void showPopup() override {
        settleFont();
        QComboBox::showPopup();
    }

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::FontChange && !windowMade()) {
            // The children have the font already; the size is asked again.
            m_fontPending = true;
            QWidget::changeEvent(event);
            return;
        }
        QComboBox::changeEvent(event);
    }

private:
    // The list window is the one frame among the list's children.
    bool windowMade() const { return findChild<QFrame*>(QString(), Qt::FindDirectChildrenOnly) != nullptr; }
    void settleFont() const {
        if (!m_fontPending) return;
        m_fontPending = false;
        QEvent change(QEvent::FontChange);
        const_cast<DropDown*>(this)->QComboBox::changeEvent(&change);
    }
    mutable bool m_fontPending = false;
};

}  // namespace

QLineEdit* shownBox(QWidget* parent, const QString& name, const QRect& at) {
    QLineEdit* box = textBox(parent, name, at);
    box->setEnabled(false);
    return box;
}

QComboBox* dropDown(QWidget* parent, const QString& name, const QRect& at, bool editable, int rowsShown) {
    auto* list = new DropDown(parent);
    list->setObjectName(name);
    list->setGeometry(at);
    list->setEditable(editable);
    list->setMaxVisibleItems(rowsShown);
    list->setInsertPolicy(QComboBox::NoInsert);
    return list;
}

QPushButton* plusButton(QWidget* parent, const QString& name, const QRect& at) {
    return button(parent, name, QStringLiteral("+"), at, kCreateReferenceTip);
}

QPushButton* button(QWidget* parent, const QString& name, const QString& caption, const QRect& at,
                    const QString& tip) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(at);
    if (!tip.isEmpty()) setTip(b, tip);
    return b;
}

QSpinBox* spinner(QWidget* parent, const QString& name, const QRect& at) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setGeometry(at);
    return spin;
}

DrillLabel* drillLabel(QWidget* parent, const QString& name, const QString& caption, const QRect& at,
                                   const QString& tip) {
    auto* l = new DrillLabel(caption, parent);
    l->setObjectName(name);
    l->setGeometry(at);
    setTip(l, tip);
    return l;
}

}  // namespace gardalis::recordform
