#include "recordform/plain_form.h"

#include <QHeaderView>

namespace gardalis::recordform {

FormDefinition PlainRecordForm::definition() const {
    FormDefinition d = plainDefinition();
    if (d.caption.isEmpty()) d.caption = QStringLiteral("Sans nom");
    d.counter.clear();  // it numbers from its own table
    d.plain = true;
    return d;
}

void PlainRecordForm::afterInit() {
    grid().setObjectName(QStringLiteral("Grid1"));
    grid().horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    listPage().command4->setText(kPlainDeletionHint);
    // No tooltips; the controls keep their accessible names.
    for (QWidget* w : formWindow()->findChildren<QWidget*>()) w->setToolTip(QString());
    afterPlainInit();
}

}  // namespace gardalis::recordform
