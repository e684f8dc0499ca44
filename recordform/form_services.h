// Services of the record forms that the application context does not
// carry: the copies chooser of the New button. One set per context, made
// on first use with the screen's own chooser; tests put theirs in.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "recordform/copies.h"

namespace gardalis::core {
class AppContext;
}

namespace gardalis::recordform {

class FormServices : public QObject {
    Q_OBJECT
public:
    // The services of `ctx`'s forms.
    static FormServices& of(core::AppContext& ctx);

    CopiesChooser& copies() { return m_copies ? *m_copies : m_screenCopies; }
    void setCopies(CopiesChooser* chooser) { m_copies = chooser; }

private:
    explicit FormServices(QObject* owner) : QObject(owner) {}

    QtCopiesChooser m_screenCopies;
    CopiesChooser* m_copies = nullptr;
};

}  // namespace gardalis::recordform
