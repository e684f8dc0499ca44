// compvrn, the components form ("Composants"): one record per component,
// with its type, brand, supplier, price pair and the machine that holds
// it (with that machine's room); the machines form drives it to add a
// component to a machine.
#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <memory>

#include "inventory/clickable_label.h"
#include "inventory/lookup_field.h"
#include "recordform/price_pair.h"
#include "recordform/record_form_set.h"

namespace gardalis::inventory {

struct ComponentViews {
    xbase::View* composan = nullptr;
    xbase::View* types = nullptr;
    xbase::View* marques = nullptr;
    xbase::View* fourniss = nullptr;
    xbase::View* materiel = nullptr;
    xbase::View* types1 = nullptr;
    xbase::View* marques1 = nullptr;
    xbase::View* fourniss1 = nullptr;
    xbase::View* salles = nullptr;
    xbase::View* materiel1 = nullptr;
    xbase::View* categori = nullptr;
};

struct ComponentCard {
    QLabel* lbltype = nullptr;    // "Type :", edit mode only
    QLabel* lbldesign = nullptr;  // "Désignation :", edit mode only
    QLineEdit* txtDesignmat = nullptr;
    QLineEdit* txtTypemat = nullptr;
    QLineEdit* txtDesign = nullptr;
    QComboBox* combo4 = nullptr;
    QPushButton* cmdPlus = nullptr;
    QLabel* lblDetail = nullptr;
    QLineEdit* txtMarque = nullptr;
    QLineEdit* txtDetail = nullptr;
    QComboBox* combo3 = nullptr;
    QPushButton* cmdPlus2 = nullptr;
    QLabel* lblRefconstr = nullptr;
    QLineEdit* txtRefconstr = nullptr;
    ClickableLabel* lblFournisseur = nullptr;
    QLineEdit* txtReffour = nullptr;
    QLineEdit* txtNomfour = nullptr;
    QComboBox* combo1 = nullptr;
    QPushButton* command1 = nullptr;
    QLabel* lblDachat = nullptr;
    QLineEdit* txtDachat = nullptr;
    QLabel* lblPxmat = nullptr;
    QLineEdit* txtPxmat = nullptr;
    QLineEdit* txtPxeuro = nullptr;
    QLabel* lblAmortis = nullptr;
    QLineEdit* txtAmortis = nullptr;
    QLabel* lblFingar = nullptr;
    QLineEdit* txtFingar = nullptr;
    ClickableLabel* lblMachine = nullptr;  // "Dans la machine :"
    QLineEdit* txtRefpc = nullptr;
    QLineEdit* txtMachine = nullptr;
    QComboBox* combo2 = nullptr;
    QPushButton* cmdPlus4 = nullptr;
    ClickableLabel* lblSalle = nullptr;  // "Salle :"
    QLineEdit* text1 = nullptr;
    QLineEdit* text2 = nullptr;
    QLabel* lblComment = nullptr;
    QPlainTextEdit* edtComment = nullptr;
    QLabel* lblPanne = nullptr;
};

struct ComponentLookups {
    std::unique_ptr<LookupField> type;
    std::unique_ptr<LookupField> brand;
    std::unique_ptr<LookupField> supplier;
    std::unique_ptr<LookupField> host;
};

void buildComponentCard(QWidget* page, ComponentCard& card);

class CompvrnForm : public recordform::RecordFormSet {
    Q_OBJECT
public:
    explicit CompvrnForm(core::AppContext& ctx);
    ~CompvrnForm() override;

    const ComponentViews& views() const { return m_views; }
    ComponentCard& card() { return m_card; }
    ComponentLookups& lookups() { return m_lookups; }
    recordform::PricePair& price() { return *m_price; }

    // The callee's side of "Ajouter composants": a new component of
    // `machine`, in edit mode on the record page, the form held until it
    // is saved or cancelled, New disabled for the rest of its life.
    void addComponentTo(const QString& machine);

    void drillToRoom();      // "Salle :"
    void drillToMachine();   // "Dans la machine :"
    void drillToSupplier();  // "Fournisseur :"
    void createMachine();    // CmdPlus4
    void createSupplier();   // Command1 "+"

protected:
    recordform::FormDefinition definition() const override;
    xbase::Result<xbase::View*> openDataEnvironment(xbase::Session& session) override;
    void buildRecordPage(recordform::RecordPage& page) override;
    void printList() override;
    void printRecord() override;
    QColor rowBackground(const grid::RowData& row) const override;

    void afterInit() override;
    void afterRefresh() override;
    void afterModify() override;
    void afterNew(bool made) override;
    void afterSave(const recordform::SaveContext& context, const recordform::SaveOutcome& outcome) override;
    void afterCancel() override;

private:
    void bindCard();
    void makeLookups();
    void connectCard();
    void showEditLabels(bool edit);
    void showLongDates();
    QString currentText(xbase::View& view, const char* field) const;

    ComponentViews m_views;
    ComponentCard m_card;
    ComponentLookups m_lookups;
    std::unique_ptr<recordform::PricePair> m_price;
};

}  // namespace gardalis::inventory
