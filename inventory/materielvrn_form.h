// materielvrn, the machines form ("Fichier matériel"): the fleet list with
// its value, its quick filters by type and by room and the probe button;
// the machine card with its pages "Administration", "Configuration" and
// "Divers", its lookups, price pair, spinners, the software installed on
// the machine and its components; the links by which it opens the forms
// of the room, contract, supplier, user, software, components and
// breakdowns; the removal of a deleted machine's installation rows.
#pragma once

#include <QTabWidget>
#include <memory>
#include <vector>

#include "inventory/fleet_value.h"
#include "inventory/materielvrn_card.h"
#include "inventory/type_categories.h"
#include "recordform/entity_form.h"

namespace gardalis::inventory {

// The views of the form's data session, by alias.
struct MachineViews {
    xbase::View* materiel = nullptr;
    xbase::View* types = nullptr;
    xbase::View* marques = nullptr;
    xbase::View* fourniss = nullptr;
    xbase::View* ctrmaint = nullptr;
    xbase::View* fourniss1 = nullptr;
    xbase::View* salles = nullptr;
    xbase::View* utilisat = nullptr;
    xbase::View* composan = nullptr;
    xbase::View* types2 = nullptr;
    xbase::View* instalog = nullptr;
    xbase::View* logiciel = nullptr;
    xbase::View* instalog1 = nullptr;
    xbase::View* types3 = nullptr;
    xbase::View* categori1 = nullptr;
    xbase::View* marques4 = nullptr;
    xbase::View* fourniss2 = nullptr;
    xbase::View* ctrmaint1 = nullptr;
    xbase::View* salles1 = nullptr;
    xbase::View* utilisat1 = nullptr;
    xbase::View* sysex = nullptr;
};

// The lookups of the card, each over its list and its description boxes
// (the pattern owns them).
struct MachineLookups {
    recordform::LookupField* type = nullptr;      // Combo4
    recordform::LookupField* brand = nullptr;     // Combo3
    recordform::LookupField* supplier = nullptr;  // Combo5
    recordform::LookupField* contract = nullptr;  // Administration Combo2
    recordform::LookupField* room = nullptr;      // Administration Combo1
    recordform::LookupField* user = nullptr;      // Combo6
    recordform::LookupField* system = nullptr;    // Configuration Combo2
    recordform::LookupField* memory = nullptr;    // Configuration Combo1
};

// The pick-list dialogs of the form set.
struct MachinePickLists {
    recordform::ChoixTypes* choixmodif12 = nullptr;    // types and categories
    recordform::ChoixMarques* directable12 = nullptr;  // brands
    recordform::DirecTable* directable13 = nullptr;    // systems and memory types
};

// The types a machine takes: any but those of the categories "comp" and
// "logi", whatever the case.
inline bool isMachineType(const xbase::Row& type) {
    return !typeOfCategory(type, "comp") && !typeOfCategory(type, "logi");
}

class MaterielvrnForm : public recordform::EntityFormSet {
    Q_OBJECT
public:
    explicit MaterielvrnForm(core::AppContext& ctx);
    ~MaterielvrnForm() override;

    const MachineViews& views() const { return m_views; }
    MachineCard& card() { return m_card; }
    MachineListControls& listControls() { return m_list; }
    MachineLookups& machineLookups() { return m_lookups; }
    MachinePickLists& pickLists() { return m_pickLists; }
    recordform::PricePair& price() { return *m_price; }

    // -- the list page
    void probe();                                // Command1: the probe of this computer
    void quickFilterOnType(const QString& code);  // Listypes
    void quickFilterOnRoom(const QString& code);  // Combo1
    // The value of the machines listed, as Text10 and Text11 show it.
    FleetValue fleetValue() const { return m_fleet; }

    // -- the record page
    void showInnerPage(int index);
    void declareBreakdown();                    // cmdPanne
    void openBreakdowns();                      // double-click on LblPanne
    void addSoftware();                         // CmdAjoutLog
    void addComponent();                        // cmdloccomp
    void listComponents();                      // Label2 "Composants :"
    void openComponent(int row);                // double-click in grdComposan
    void declareComponentBreakdown(int row);    // the "Panne" box of a row of grdComposan
    void openSoftware(int row);                 // double-click in grdInstallations
    void drillToRoom();                         // "Lieu :"
    void drillToContract();                     // "Contrat de maintenance :"
    void drillToSupplier();                     // "Fournisseur :"
    void drillToUser();                         // "Utilisateur :"
    void createSupplier();                      // CmdPlus3
    void createContract();                      // CmdPlus5
    void createRoom();                          // CmdPlus4
    void createUser();                          // Command1 "+"
    void showTypes();                           // CmdPlus
    void showBrands();                          // CmdPlus2
    void showSystems();                         // CmdPlus6, CmdPlus7
    // Whether the current row is a new machine never saved yet.
    bool neverSaved() const;

protected:
    recordform::FormDefinition definition() const override;
    xbase::Result<xbase::View*> openDataEnvironment(xbase::Session& session) override;
    void buildListPage(recordform::ListPage& page) override;
    void buildRecordPage(recordform::RecordPage& page) override;
    QString cardHeading() const override;
    void offerRelatedTables(report::ViewRowSource& rows) override;
    QColor rowBackground(const grid::RowData& row) const override;

    bool beforeInit() override;
    void afterEntityInit() override;
    void afterEntityRefresh() override;
    xbase::Status stageWithListDeletion(std::vector<xbase::View*>& views) override;
    bool beforeModify() override;
    void afterModify() override;
    void afterNew(bool made) override;
    void afterSave(const recordform::SaveContext& context, const recordform::SaveOutcome& outcome) override;
    void afterCancel() override;
    xbase::Status stageWithDeletion(std::vector<xbase::View*>& views) override;

private:
    void bindCard();
    void makeLookups();
    void makeAdministrationLookups();
    void makeConfigurationLookups();
    void makePickLists();
    void makeQuickFilters();
    void connectCard();
    void connectLinks();
    void connectButtons();
    void reloadLists();
    void updateFleetValue();
    void colourInnerTabs(int shown);
    void applyConfigurationState();
    void applyBreakdownState();
    void applyEditAdditions(bool edit);
    void applyAddButtons();
    void loadRelatedGrids();
    void loadComponents();
    void loadInstallations();
    xbase::Status deletedMachinesShown(std::vector<std::string>& machines);
    QString typeRefusal(const QString& code) const;

    MachineViews m_views;
    MachineCard m_card;
    MachineListControls m_list;
    MachineLookups m_lookups;
    MachinePickLists m_pickLists;
    recordform::PricePair* m_price = nullptr;
    FleetValue m_fleet;
    uint64_t m_fleetRows = ~uint64_t(0);  // the row set the fleet value was summed over
};

}  // namespace gardalis::inventory
