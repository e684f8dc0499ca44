// choixlog: the modal dialog "Logiciels" in which the user says which
// software titles are installed on one machine. It lists every title and
// the machine's installation rows; a double-click on a title assigns it, a
// ticked mark unassigns a row, "Annuler" undoes the pending change of the
// assigned list's current row alone, and nothing is written before "Ok".
// The machine is the one the opener named in `matos`, copied when the
// dialog opens, so that nothing changes it while the dialog is open.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <memory>

#include "recordform/view_rows_model.h"
#include "platform/forms/form_registry.h"
#include "platform/xbase/session.h"

namespace gardalis::core {
class AppContext;
}

namespace gardalis::inventory {

class ChoixlogWindow;

class ChoixlogDialog : public forms::Form {
    Q_OBJECT
public:
    explicit ChoixlogDialog(core::AppContext& ctx);
    ~ChoixlogDialog() override;

    QWidget* window() const override;
    bool insideMainWindow() const override { return false; }
    bool modal() const override { return true; }

    // The machine whose software is assigned.
    const QString& machine() const { return m_machine; }

    QLabel* label1 = nullptr;
    QTableView* grdLogiciel = nullptr;
    QLabel* label2 = nullptr;
    QLabel* label3 = nullptr;
    QTableView* grdInstalog = nullptr;
    QLineEdit* text1 = nullptr;
    QPushButton* command1 = nullptr;  // "Ok"
    QPushButton* command2 = nullptr;  // "Créer une nouvelle fiche logiciel"
    QPushButton* command3 = nullptr;  // "Annuler"
    QToolButton* closeBox = nullptr;  // in the dialog's own caption bar

    recordform::ViewRowsModel* titles() const { return m_titles.get(); }
    recordform::ViewRowsModel* assigned() const { return m_assigned.get(); }

    // -- the dialog's operations, as the user's clicks run them
    // A double-click on a row of grdLogiciel: that title assigned (pending).
    void assign(int titleRow);
    // The mark of a row of grdInstalog set or cleared (pending).
    void markAssigned(int row, bool marked);
    // Command1: the pending rows written, the dialog closed; false (the
    // dialog stays open, nothing written) when the write is refused.
    bool ok();
    // Command3: the pending change of the assigned list's current row undone.
    void cancelCurrent();
    // Command2: the software form, for a title that is missing.
    void createTitle();
    // The close box: nothing is written.
    void closeWithoutWriting();
    // The count and both lists read again, the assigned list on its first row.
    void refreshLists();
    // The number the dialog shows in Text1.
    int assignedCount() const;

protected:
    void opened() override;
    void activated() override;
    void releasing() override;

private:
    bool openTables();
    void makeLists();
    void buildWindow();
    void connectControls();
    void centre();
    void showCount();
    void firstAssignedRow();
    void showError(const xbase::Status& status);
    // The software form opened by Command2 has gone: the dialog is back.
    void titleFormGone(const forms::Form* form);

    core::AppContext& m_ctx;
    xbase::Session m_session;
    xbase::View* m_logiciel = nullptr;
    xbase::View* m_types = nullptr;
    xbase::View* m_instalog = nullptr;
    xbase::View* m_logiciel1 = nullptr;
    QString m_machine;
    std::unique_ptr<ChoixlogWindow> m_window;
    std::unique_ptr<recordform::ViewRowsModel> m_titles;
    std::unique_ptr<recordform::ViewRowsModel> m_assigned;
    QPointer<forms::Form> m_titleForm;  // the software form Command2 opened
};

// The machines form's "Ajouter logiciel": `machine` handed in `matos`,
// then the dialog opened by its module name; null when it did not open.
ChoixlogDialog* openChoixlog(core::AppContext& ctx, const QString& machine);

inline const QString kChooseTitleText =
    QStringLiteral("Choisissez un logiciel en double cliquant dans le tableau ci-dessous");
inline const QString kUnassignText =
    QStringLiteral("Pour désaffecter un logiciel, noircissez la case de gauche correspondante");

}  // namespace gardalis::inventory
