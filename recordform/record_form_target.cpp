// What a form that opens a record form steers of it: the record page
// first, the list page locked, conditions handed and the filter pressed,
// the filter controls covered, navigation hidden, New disabled.
#include <QTabBar>

#include "recordform/record_form_set.h"

namespace gardalis::recordform {

void RecordFormSet::putRecordPageFirst() {
    QTabWidget* frame = m_window->pageframe();
    frame->tabBar()->moveTab(frame->indexOf(m_recordPage), 0);
    showRecordPage();
}

void RecordFormSet::setListPageEnabled(bool enabled) {
    QTabWidget* frame = m_window->pageframe();
    frame->setTabEnabled(frame->indexOf(m_listPage), enabled);
}

// Conditions handed by another form show in the condition boxes as if the
// user had chosen them, so that the list never holds a filter the screen
// does not tell.
void RecordFormSet::handConditions(const std::vector<core::HandedCondition>& conditions) {
    for (size_t i = 0; i < conditions.size() && i < 3; ++i) {
        const core::HandedCondition& c = conditions[i];
        const int column = m_rows->fieldIndex(c.field) + 1;
        const QString caption = column > 0 ? grid().viewModel()->caption(column) : c.field;
        m_filter->setCondition(int(i), c.field, caption, {c.field.toStdString(), c.op, c.value, {}});
    }
}

void RecordFormSet::showFilterCover() {
    if (m_definition.plain) return;  // the plain form has no filter cover
    m_listPage->cacheFiltre->show();
    m_listPage->cacheFiltre->raise();
}

void RecordFormSet::hideNavigation() {
    for (QWidget* w : {m_recordPage->btnDeb, m_recordPage->btnFin, m_recordPage->btnSuiv, m_recordPage->btnPrec})
        w->hide();
}

void RecordFormSet::setNewEnabled(bool enabled) {
    m_recordPage->cmdNelleFiche->setEnabled(enabled);
}

}  // namespace gardalis::recordform
