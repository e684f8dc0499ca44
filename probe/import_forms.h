// The import forms parc and logscan: record forms over a file of the
// probe program (its machines, its software), chosen by the user before
// the form opens, whose rows are sent into the data folder's machine or
// software table under new references. The probe file itself may be
// browsed, filtered, edited and pruned like any table.
#pragma once

#include <QPlainTextEdit>
#include <QPushButton>

#include "recordform/record_form_set.h"

namespace gardalis::probe {

// What tells the two import forms apart.
struct ImportKind {
    const char* alias;      // "parc": the probe file's alias
    const char* nameEnd;    // "PARC.DBF": how the chosen file's name must end
    QString choiceMessage;  // before the file dialog
    QString dialogPrompt;   // "Sélectionnez parc.dbf"
    const char* receiving;  // "materiel"
    const char* keyField;   // "refmat"
    const char* memoField;  // "divers", shown in memoBox
    const char* memoBox;    // "edtDivers"
    QString caption;
    QStringList columnCaptions;
    QString sendAllCaption;
    QString sendOneCaption;
};

class ImportForm : public recordform::RecordFormSet {
    Q_OBJECT
public:
    ImportForm(core::AppContext& ctx, ImportKind kind);
    ~ImportForm() override;

    const QString& probeFile() const { return m_path; }
    xbase::View& receiving() { return *m_receiving; }
    QPushButton* sendAllButton() const { return m_sendAll; }
    QPushButton* sendOneButton() const { return m_sendOne; }
    QPlainTextEdit* memoBox() const { return m_memo; }

    // The list page's Command1: every row the list shows, then the form
    // closes; false (the form stays, nothing written) on a refusal.
    bool sendAll();
    // The record page's Command1: the row on show; the form stays.
    bool sendOne();

protected:
    recordform::FormDefinition definition() const override;
    bool checkDataFolder() override;
    xbase::Result<xbase::View*> openDataEnvironment(xbase::Session& session) override;
    void buildListPage(recordform::ListPage& page) override;
    void buildRecordPage(recordform::RecordPage& page) override;
    void printList() override {}
    void printRecord() override {}
    void afterInit() override;
    // A new probe row has no use and no counter to number it.
    bool newRecordStep() override { return false; }
    void copiesStep(const QPoint&) override {}

    const ImportKind& kind() const { return m_kind; }

private:
    bool chooseFile();
    QString probeFileProblem(const QString& path);
    bool send(const std::vector<xbase::NamedValues>& rows);
    void refused(const xbase::Status& status);

    ImportKind m_kind;
    QString m_path;
    xbase::View* m_receiving = nullptr;
    QPushButton* m_sendAll = nullptr;
    QPushButton* m_sendOne = nullptr;
    QPlainTextEdit* m_memo = nullptr;
};

// parc: "Fichier des PC récupérés par Tovanes", into materiel.
class ParcForm : public ImportForm {
    Q_OBJECT
public:
    explicit ParcForm(core::AppContext& ctx);
};

// logscan: "Informations sur les logiciels récupérés par Kavrels", into
// logiciel; its list page activation leaves the record page's tab as it
// is, and Enter in the first ten columns does nothing.
class LogscanForm : public ImportForm {
    Q_OBJECT
public:
    explicit LogscanForm(core::AppContext& ctx);

protected:
    void listPageActivationStep() override;
    void afterInit() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

inline const QString kWrongChoice = QStringLiteral("Mauvais choix. Recommencez");

}  // namespace gardalis::probe
