// Page3, the record page ("Mode Fiche"): the framework's navigation,
// modify, save, cancel, delete and print buttons and the key box txtref,
// the controls a record form adds, and the binding of those controls to
// the fields of the form's main view.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QWidget>
#include <memory>
#include <vector>

#include "recordform/field_binding.h"

namespace gardalis::recordform {

class RecordPage : public QWidget {
    Q_OBJECT
public:
    explicit RecordPage(QWidget* parent = nullptr);
    ~RecordPage() override;

    // Binds a control to a field of `view`'s table (txtref is bound to field 1).
    xbase::Status bind(QWidget* control, xbase::View& view, const QString& field);
    const std::vector<std::unique_ptr<FieldBinding>>& bindings() const { return m_bindings; }
    FieldBinding* binding(const QWidget* control) const;

    // Shows the view's current row in every bound control (blank when none).
    xbase::Status load(xbase::View& view);
    // Writes what the user changed into the view's buffer. The control
    // whose value is refused, and why, when one is.
    struct Refusal {
        QWidget* control = nullptr;
        xbase::Status status;
    };
    std::optional<Refusal> write(xbase::View& view);

    QToolButton* btnDeb;
    QToolButton* btnPrec;
    QToolButton* btnSuiv;
    QToolButton* btnFin;
    QLabel* label1;
    QLineEdit* txtref;
    QToolButton* cmdModif;
    QToolButton* cmdNelleFiche;
    QToolButton* cmdValid;
    QToolButton* cmdAnnul;
    QToolButton* cmdSupprFiche;
    QToolButton* cmdImpr;

private:
    std::vector<std::unique_ptr<FieldBinding>> m_bindings;
};

inline const QString kPrintRecordTip = QStringLiteral("Imprimer cette fiche");

}  // namespace gardalis::recordform
