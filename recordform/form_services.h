// Services of the record forms that the application context does not
// carry: the copies chooser and the printing of a form's list and card.
// One set per context, made on first use with the screen's own chooser and
// no report engine; the main program and the tests put theirs in.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "platform/xbase/session.h"
#include "recordform/copies.h"

namespace gardalis::core {
class AppContext;
}

namespace gardalis::recordform {

// The report engine as the print buttons of a record form call it, by the
// form's layout prefix ("MAT": the layouts MAT*.rep are offered).
class FormReports {
public:
    virtual ~FormReports() = default;
    // The rows of the list: the view's table in its order and filter.
    virtual void printList(const QString& prefix, xbase::View& view) = 0;
    // The card: the rows whose `keyField` holds exactly `key`.
    virtual void printCard(const QString& prefix, xbase::View& view, const QString& keyField,
                           const xbase::Value& key) = 0;
};

class FormServices : public QObject {
    Q_OBJECT
public:
    // The services of `ctx`'s forms.
    static FormServices& of(core::AppContext& ctx);

    CopiesChooser& copies() { return m_copies ? *m_copies : m_screenCopies; }
    void setCopies(CopiesChooser* chooser) { m_copies = chooser; }
    // Null until a report engine is given.
    FormReports* reports() const { return m_reports; }
    void setReports(FormReports* reports) { m_reports = reports; }

private:
    explicit FormServices(QObject* owner) : QObject(owner) {}

    QtCopiesChooser m_screenCopies;
    CopiesChooser* m_copies = nullptr;
    FormReports* m_reports = nullptr;
};

}  // namespace gardalis::recordform
