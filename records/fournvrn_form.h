// fournvrn, the suppliers form ("Fournisseurs"): one record per firm that
// sells, services or subcontracts, with its address, telephones, kind,
// mail and web addresses, three contacts and a technician, a discount
// rate and a delay. From a supplier the user writes to it, opens its web
// site, and lists the machines it supplied and the contracts it holds.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "recordform/entity_form.h"

namespace gardalis::records {

// A contact row of the card (the technician's has no function).
struct ContactRow {
    QLineEdit* txtSexe = nullptr;
    QComboBox* titles = nullptr;  // Combo2 .. Combo5
    QLineEdit* txtVendeur = nullptr;  // txtTechnicien for the technician
    QLineEdit* txtSpec = nullptr;
    QComboBox* functions = nullptr;  // Combo6 .. Combo8
    QLineEdit* txtTel = nullptr;
};

struct SupplierCard {
    QLabel* lblnom = nullptr;  // "Nom :", edit mode only
    QLineEdit* txtNomfour = nullptr;
    QLineEdit* txtAdrfour = nullptr;
    QLineEdit* txtCpfour = nullptr;
    QLineEdit* txtVillefour = nullptr;
    QLabel* lblBpfour = nullptr;
    QLineEdit* txtBpfour = nullptr;
    QLabel* lblTelfour = nullptr;
    QLineEdit* txtTelfour = nullptr;
    QLabel* lblFaxfour = nullptr;
    QLineEdit* txtFaxfour = nullptr;
    QLabel* lblTypefour = nullptr;
    QLineEdit* txtTypefour = nullptr;
    QComboBox* combo1 = nullptr;  // the kinds already used
    recordform::DrillLabel* lblEmailfour = nullptr;
    QLineEdit* txtEmailfour = nullptr;
    recordform::DrillLabel* lblApefour = nullptr;
    QLineEdit* txtApefour = nullptr;
    std::array<ContactRow, 4> contacts{};  // three contacts, then the technician
    QLabel* lblRemise = nullptr;
    QLineEdit* txtRemise = nullptr;
    QLabel* lblDelai = nullptr;
    QLineEdit* txtDelai = nullptr;
    QPushButton* command2 = nullptr;  // "Voir le matériel fourni"
    QPushButton* command3 = nullptr;  // "Voir les contrats de maintenance"
    QObject* hyperlink1 = nullptr;
};

void buildSupplierCard(QWidget* page, SupplierCard& card);

class FournvrnForm : public recordform::EntityFormSet {
    Q_OBJECT
public:
    explicit FournvrnForm(core::AppContext& ctx);
    ~FournvrnForm() override;

    SupplierCard& card() { return m_card; }

    void writeMail();       // "Email :"
    void openWebSite();     // "http :"
    void showMachines();    // Command2
    void showContracts();   // Command3
    // A choice list's entry put into its box, as a click on it does.
    void pickFromList(QComboBox* list, int entry);

protected:
    recordform::FormDefinition definition() const override;
    xbase::Result<xbase::View*> openDataEnvironment(xbase::Session& session) override;
    void buildRecordPage(recordform::RecordPage& page) override;

    void afterEntityInit() override;
    void afterModify() override;
    void afterNew(bool made) override;
    void afterSave(const recordform::SaveContext& context, const recordform::SaveOutcome& outcome) override;
    void afterCancel() override;

private:
    void bindCard();
    void fillChoiceLists();
    void fillDistinct(QComboBox* list, const char* field);
    void connectCard();
    void openFilteredOnSupplier(const char* module, const char* field);

    xbase::View* m_fourniss = nullptr;
    xbase::View* m_values = nullptr;  // fourniss again, for the distinct-value lists
    SupplierCard m_card;
};

}  // namespace gardalis::records
