// compvrn, the components form ("Composants"): one record per component,
// with its type, brand, supplier, price pair and the machine that holds
// it (with that machine's room); the machines form drives it to add a
// component to a machine.
#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "recordform/entity_form.h"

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
    recordform::DrillLabel* lblFournisseur = nullptr;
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
    recordform::DrillLabel* lblMachine = nullptr;  // "Dans la machine :"
    QLineEdit* txtRefpc = nullptr;
    QLineEdit* txtMachine = nullptr;
    QComboBox* combo2 = nullptr;
    QPushButton* cmdPlus4 = nullptr;
    recordform::DrillLabel* lblSalle = nullptr;  // "Salle :"
    QLineEdit* text1 = nullptr;
    QLineEdit* text2 = nullptr;
    QLabel* lblComment = nullptr;
    QPlainTextEdit* edtComment = nullptr;
    QLabel* lblPanne = nullptr;
};

struct ComponentLookups {
    recordform::LookupField* type = nullptr;
    recordform::LookupField* brand = nullptr;
    recordform::LookupField* supplier = nullptr;
    recordform::LookupField* host = nullptr;
};

void buildComponentCard(QWidget* page, ComponentCard& card);

class CompvrnForm : public recordform::EntityFormSet {
    Q_OBJECT
public:
    explicit CompvrnForm(core::AppContext& ctx);
    ~CompvrnForm() override;

    const ComponentViews& views() const { return m_views; }
    ComponentCard& card() { return m_card; }
    ComponentLookups& componentLookups() { return m_lookups; }
    recordform::PricePair& price() { return *m_price; }
    recordform::ChoixTypes* choixtypes12() const { return m_choixtypes12; }
    recordform::ChoixMarques* choixmarques12() const { return m_choixmarques12; }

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
    QColor rowBackground(const grid::RowData& row) const override;
    void offerRelatedTables(report::ViewRowSource& rows) override;

    void afterEntityInit() override;
    void afterEntityRefresh() override;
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

    ComponentViews m_views;
    ComponentCard m_card;
    ComponentLookups m_lookups;
    recordform::PricePair* m_price = nullptr;
    recordform::ChoixTypes* m_choixtypes12 = nullptr;
    recordform::ChoixMarques* m_choixmarques12 = nullptr;
};

}  // namespace gardalis::inventory
