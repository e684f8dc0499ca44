// logivrn: the software inventory. One record per title owned (table
// logiciel), the machines each is installed on as rows of instalog. The
// list greys the titles out on loan and has two quick filters (a software
// type, the available titles) and the probe of this computer's programs;
// removing titles asks whether their installation rows go with them. The
// record page shows a title with its brand, supplier and type lookups, its
// price and upgrade price in francs and euros (the last box the user
// changed decides the pair), its availability toggle and the machines it
// is installed on.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "inventory/type_categories.h"
#include "recordform/view_rows_model.h"
#include "recordform/entity_form.h"

namespace gardalis::inventory {

// The form's views, by the aliases its tables open under.
struct SoftwareViews {
    xbase::View* logiciel = nullptr;   // main table, in type order
    xbase::View* marques = nullptr;    // brand of the title shown
    xbase::View* fourniss = nullptr;   // supplier of the title shown
    xbase::View* types = nullptr;      // type of the title shown
    xbase::View* instalog = nullptr;   // installation rows of the title shown
    xbase::View* materiel = nullptr;   // machine of each installation row
    xbase::View* types1 = nullptr;     // software types: quick filter and the card's list
    xbase::View* fourniss1 = nullptr;  // the card's supplier list
    xbase::View* marques1 = nullptr;   // the brands dialog, written at once
    xbase::View* categori = nullptr;   // the types dialog's categories, written at once
    xbase::View* types2 = nullptr;     // the types dialog's types, every category, written at once
    xbase::View* marques2 = nullptr;   // the card's brand list
    xbase::View* instalog1 = nullptr;  // installation rows removed with their titles
};

class LogivrnForm : public recordform::EntityFormSet {
    Q_OBJECT
public:
    explicit LogivrnForm(core::AppContext& ctx);
    ~LogivrnForm() override;

    const SoftwareViews& views() const { return m_views; }

    // -- list page
    QComboBox* listypes = nullptr;  // Listypes: the type quick filter
    QPushButton* combo1 = nullptr;  // Combo1: "Logiciels disponibles"
    QToolButton* command1 = nullptr;  // the probe of this computer's programs
    // Combo1: the available titles (dispo true) alone.
    void showAvailableOnly();
    // Command1: espiolog, the programs installed on this computer.
    void probeThisComputer();

    // -- record page
    QLineEdit* txtTitre = nullptr;
    QLineEdit* txtVersion = nullptr;
    QLineEdit* txtSupport = nullptr;
    QLineEdit* txtNbsupport = nullptr;
    QLineEdit* txtMarque = nullptr;
    QLineEdit* txtDetail = nullptr;
    QComboBox* cboMarque = nullptr;     // Combo1 of the record page
    QPushButton* cmdPlusMarque = nullptr;  // Command1 of the record page
    QLineEdit* txtNumlicence = nullptr;
    QLineEdit* txtTypelicenc = nullptr;
    QLineEdit* txtReffour = nullptr;
    QLineEdit* txtNomfour = nullptr;
    recordform::DrillLabel* lblFournisseur = nullptr;
    QComboBox* cboFournisseur = nullptr;  // Combo3
    QPushButton* cmdPlusFournisseur = nullptr;  // Command2
    QLineEdit* txtPrix = nullptr;
    QLineEdit* txtPxeuro = nullptr;
    QLineEdit* txtDatachat = nullptr;
    QLineEdit* txtPrixmaj = nullptr;
    QLineEdit* txtMajeuro = nullptr;
    QPlainTextEdit* edtDescriptio = nullptr;
    QLineEdit* txtDatemaj = nullptr;
    QLineEdit* txtProtection = nullptr;
    QLineEdit* txtType = nullptr;
    QLineEdit* txtDesign = nullptr;
    QComboBox* cboType = nullptr;  // Combo2
    QPushButton* cmdPlus5 = nullptr;
    QCheckBox* chkReseau = nullptr;
    QPushButton* chkDispo = nullptr;
    QTableView* grdInstallations = nullptr;

    recordform::LookupField* brand = nullptr;
    recordform::LookupField* supplier = nullptr;
    recordform::LookupField* type = nullptr;
    recordform::PricePair* price = nullptr;
    recordform::PricePair* upgradePrice = nullptr;
    recordform::ChoixTypes* choixmodif12 = nullptr;
    recordform::ChoixMarques* choixmarques12 = nullptr;

    // chkDispo: the title's availability flipped (edit mode only).
    void toggleAvailability();
    // The "Fournisseur :" label: the supplier's record.
    void openSupplier();
    // A double-click in the equipped-machines grid: that machine's record.
    void openMachine(int row);
    recordform::ViewRowsModel* installations() const { return m_installations.get(); }

protected:
    recordform::FormDefinition definition() const override;
    xbase::Result<xbase::View*> openDataEnvironment(xbase::Session& session) override;
    void buildRecordPage(recordform::RecordPage& page) override;
    QColor rowBackground(const grid::RowData& row) const override;

    bool beforeInit() override;
    void afterEntityInit() override;
    void afterEntityRefresh() override;
    void afterEntityFilterToggle(bool on) override;
    void deleteAllStep() override;
    xbase::Status stageWithListDeletion(std::vector<xbase::View*>& views) override;
    void afterModify() override;
    void afterSave(const recordform::SaveContext& context, const recordform::SaveOutcome& outcome) override;
    void afterCancel() override;
    void afterNew(bool made) override;
    bool beforeDeleteRecord() override;
    xbase::Status stageWithDeletion(std::vector<xbase::View*>& views) override;
    void releasing() override;

private:
    void buildListControls();
    void buildIdentity(recordform::RecordPage& page);
    void buildLookups(recordform::RecordPage& page);
    void buildPrices(recordform::RecordPage& page);
    void buildOthers(recordform::RecordPage& page);
    void buildInstallations(recordform::RecordPage& page);
    void bindFields(recordform::RecordPage& page);
    void declareElements();
    void declarePickLists();
    // Why a type code may not be a software's (empty: it may).
    QString typeRefusal(const QString& code) const;
    void showAvailability();
    void showInstallations();
    void setAvailabilityEnabled(bool enabled);
    // Stages the removal of every installation row of `reflog` in instalog1.
    xbase::Status stageInstallationsRemoval(const std::string& reflog);
    // Whether `reflog` has installation rows on disk.
    bool hasInstallations(const std::string& reflog);
    xbase::Status deletedTitles(std::vector<std::pair<std::string, std::string>>& deleted);

    SoftwareViews m_views;
    std::unique_ptr<recordform::ViewRowsModel> m_installations;
    bool m_removeInstallations = false;  // the card deletion's first answer
    bool m_probeAllowed = false;
};

// The types a software takes: those of the category "logi", whatever the case.
inline bool isSoftwareType(const xbase::Row& type) {
    return typeOfCategory(type, "logi");
}

inline const QString kProbeTip = QStringLiteral("Rechercher les logiciels installés dans cette machine");
inline const QString kNoMemoSortHere = QStringLiteral("Pas de tri possible sur un champ memo");

}  // namespace gardalis::inventory
