#include "recordform/card_controls.h"

#include "recordform/picture_button.h"

namespace gardalis::recordform {

QLineEdit* shownBox(QWidget* parent, const QString& name, const QRect& at) {
    QLineEdit* box = textBox(parent, name, at);
    box->setEnabled(false);
    return box;
}

QComboBox* dropDown(QWidget* parent, const QString& name, const QRect& at, int rowsShown) {
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    list->setGeometry(at);
    list->setEditable(false);
    list->setMaxVisibleItems(rowsShown);
    list->setInsertPolicy(QComboBox::NoInsert);
    return list;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& caption, const QRect& at,
                    const QString& tip) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(at);
    if (!tip.isEmpty()) setTip(b, tip);
    return b;
}

}  // namespace gardalis::recordform
