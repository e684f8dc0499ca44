// espiolog, the installed-applications reader ("Recherche d'applications
// sur cette machine"): the known programs found on this machine, a file
// dialog for any other, the reading of an executable's version
// information, and the addition of the program to the software table
// (numbered after the highest reference of any row, deleted ones too).
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <memory>

#include "grid/row_source.h"
#include "grid/view_model.h"
#include "platform/forms/form_registry.h"
#include "platform/xbase/session.h"
#include "probe/probe_services.h"
#include "probe/software_rules.h"

namespace gardalis::core {
class AppContext;
}

namespace gardalis::probe {

// A program the reader knows: its entry and candidate files, in order.
struct KnownProgram {
    QString entry;
    QStringList candidates;  // paths as written on the program's platform ("c:\...")
};
const std::vector<KnownProgram>& knownPrograms();

class EspiologForm : public forms::Form {
    Q_OBJECT
public:
    EspiologForm(core::AppContext& ctx, ProbeServices& services);
    ~EspiologForm() override;
    QWidget* window() const override { return m_window.get(); }
    bool insideMainWindow() const override { return false; }
    bool modal() const override { return true; }

    QListWidget* list1 = nullptr;
    QComboBox* combo1 = nullptr;
    QPushButton* option1 = nullptr;  // "Raccourci du menu démarrer"
    QPushButton* option2 = nullptr;  // "Exécutable (*.exe)"
    QLineEdit* txtfilename = nullptr;
    QPushButton* cmdrefresh = nullptr;
    QPlainTextEdit* editverinfo = nullptr;
    QTableView* grdLogiciel = nullptr;
    QPushButton* command2 = nullptr;

    // -- the user's choices and clicks
    void chooseKnown(int row);         // List1
    void chooseOffice(int index);      // Combo1
    void chooseOther(bool startMenu);  // Optiongroup1's two buttons
    void readVersion();                // cmdrefresh, or a path the form put in txtfilename
    // Command2: false when nothing was added (no information, or a write
    // refused, which the user is told).
    bool add();

    const KeptElements& kept() const { return m_kept; }
    // The start folder of the file dialog.
    QString startFolder(bool startMenu) const;
    xbase::View& software() { return *m_logiciel; }

protected:
    void opened() override;
    void releasing() override;

private:
    void buildWindow();
    void buildChoices();
    void buildReading();
    void fillKnownLists();
    void choose(const QString& entry);
    void putPath(const QString& path);
    void showLatestFirst();

    core::AppContext& m_ctx;
    ProbeServices& m_services;
    std::unique_ptr<QWidget> m_window;
    xbase::Session m_session;
    xbase::View* m_logiciel = nullptr;
    std::unique_ptr<grid::RowSource> m_rows;
    grid::ViewModel* m_model = nullptr;
    KeptElements m_kept;
};

}  // namespace gardalis::probe
