#include "recordform/card_controls.h"

#include "recordform/picture_button.h"

namespace gardalis::recordform {

QLineEdit* shownBox(QWidget* parent, const QString& name, const QRect& at) {
    QLineEdit* box = textBox(parent, name, at);
    box->setEnabled(false);
    return box;
}

QComboBox* dropDown(QWidget* parent, const QString& name, const QRect& at, bool editable, int rowsShown) {
    auto* list = new QComboBox(parent);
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
