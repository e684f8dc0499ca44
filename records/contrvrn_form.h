// contrvrn, the maintenance contracts form ("Contrats de maintenance"):
// one record per contract, numbered by the user, with its nature, end
// date, delay, cost in francs and euros, payment date, duration and
// supplier, and the machines the contract covers. The list page filters
// the expired contracts in one click ("Contrats périmés").
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "recordform/entity_form.h"
#include "recordform/nested_cell.h"
#include "recordform/related_grid.h"

namespace gardalis::records {

struct ContractViews {
    xbase::View* ctrmaint = nullptr;   // main table, record order
    xbase::View* fourniss = nullptr;   // the contract's supplier
    xbase::View* materiel = nullptr;   // the machines under the contract
    xbase::View* types = nullptr;      // each machine's type
    xbase::View* fourniss1 = nullptr;  // every supplier, for the supplier list
    xbase::View* fourniss2 = nullptr;  // the suppliers the list's cells name
};

struct ContractCard {
    QLineEdit* txtNumcontrt = nullptr;
    QLineEdit* txtDetail = nullptr;
    QLineEdit* txtFinmaint = nullptr;
    QLineEdit* txtDelaicontr = nullptr;
    QLineEdit* txtCoutctrt = nullptr;
    QLineEdit* txtCouteuro = nullptr;
    QLineEdit* txtDatereglmt = nullptr;
    QLineEdit* txtDureectrt = nullptr;
    recordform::DrillLabel* label3 = nullptr;  // "Fournisseur :"
    QLineEdit* txtNumfour = nullptr;
    QComboBox* combo4 = nullptr;
    QPushButton* cmdPlus3 = nullptr;
    QLineEdit* txtNomfour = nullptr;
    QLineEdit* txtVillefour = nullptr;
    QLineEdit* txtCpfour = nullptr;
    QLabel* label6 = nullptr;  // "Matériel sous ce contrat :"
    recordform::RelatedGrid* grdMaterielvq = nullptr;
};

void buildContractCard(QWidget* page, ContractCard& card);

class ContrvrnForm : public recordform::EntityFormSet {
    Q_OBJECT
public:
    explicit ContrvrnForm(core::AppContext& ctx);
    ~ContrvrnForm() override;

    const ContractViews& views() const { return m_views; }
    ContractCard& card() { return m_card; }
    recordform::LookupField& supplier() { return *m_supplier; }
    QPushButton* command2 = nullptr;  // "Contrats périmés", on the list page
    // The reference and name a list row's supplier cell shows.
    QStringList supplierCells(const QString& code);

    void showExpired();         // Command2
    void drillToSupplier();     // "Fournisseur :"
    void createSupplier();      // CmdPlus3
    void openMachine(int row);  // double-click in grdMaterielvq

protected:
    recordform::FormDefinition definition() const override;
    xbase::Result<xbase::View*> openDataEnvironment(xbase::Session& session) override;
    void buildListPage(recordform::ListPage& page) override;
    void buildRecordPage(recordform::RecordPage& page) override;
    void openItems() override { showExpired(); }
    void offerRelatedTables(report::ViewRowSource& rows) override;

    void afterEntityInit() override;
    void afterEntityRefresh() override;
    void afterEntityFilterToggle(bool on) override;
    bool newRecordStep() override;
    bool beforeSave(recordform::SaveContext& context) override;
    void afterSave(const recordform::SaveContext& context, const recordform::SaveOutcome& outcome) override;

private:
    void bindCard();
    void connectCard();
    void mirrorNumber(QLineEdit* from, QLineEdit* to);
    void loadMachines();

    ContractViews m_views;
    ContractCard m_card;
    recordform::LookupField* m_supplier = nullptr;
    std::unique_ptr<recordform::KeyedCells> m_supplierCells;  // read as the list paints them
    bool m_placeholderRefused = false;
};

inline const QString kNoContractNumber = QStringLiteral("Vous n'avez pas saisi de référence");

}  // namespace gardalis::records
