// reseau, the network connections form ("Connections réseau"): which
// station is connected to which server, both machines of the fleet of
// type "pc", "mac" or "serv". For each end it shows the machine, its type
// and its room, and leads to their forms. A connection has no key.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "recordform/entity_form.h"
#include "recordform/nested_cell.h"

namespace gardalis::records {

struct NetworkViews {
    xbase::View* reseau = nullptr;     // main table, record order
    xbase::View* materiel = nullptr;   // the server
    xbase::View* types = nullptr;      // its type
    xbase::View* salles = nullptr;     // its room
    xbase::View* materiel1 = nullptr;  // the station
    xbase::View* types1 = nullptr;
    xbase::View* salles1 = nullptr;
    xbase::View* materiel2 = nullptr;  // the machines both lists offer, in room order
    xbase::View* materiel3 = nullptr;  // the machines the list's cells name
};

// One end of a connection on the record page.
struct EndControls {
    recordform::DrillLabel* machineLabel = nullptr;  // Label6 "Serveur :", Label2 "Station :"
    QComboBox* list = nullptr;                       // Combo1, Combo2
    QPushButton* plus = nullptr;                     // CmdPlus4, Command1
    QLineEdit* txtDesignmat = nullptr;
    QLineEdit* txtDesign = nullptr;
    recordform::DrillLabel* roomLabel = nullptr;  // Label4, Label3 "Salle :"
    QLineEdit* txtNumsalle = nullptr;
    QLineEdit* txtDetsalle = nullptr;
    QLineEdit* txtRef = nullptr;  // txtRefserv, txtRefpost: invisible
};

struct NetworkCard {
    QLabel* label5 = nullptr;  // "Connection :"
    EndControls server;
    EndControls station;
};

void buildNetworkCard(QWidget* page, NetworkCard& card);

// Whether a machine of that type code may be an end of a connection.
bool connectableType(const QString& typeCode);

class ReseauForm : public recordform::EntityFormSet {
    Q_OBJECT
public:
    explicit ReseauForm(core::AppContext& ctx);
    ~ReseauForm() override;

    const NetworkViews& views() const { return m_views; }
    NetworkCard& card() { return m_card; }
    recordform::LookupField& serverLookup() { return *m_server; }
    recordform::LookupField& stationLookup() { return *m_station; }
    // The reference and designation a list cell shows for a machine.
    QStringList machineCells(const QString& code);

    void drillToMachine(const EndControls& end);
    void drillToRoom(const EndControls& end);
    void createMachine();  // CmdPlus4, Command1

protected:
    recordform::FormDefinition definition() const override;
    xbase::Result<xbase::View*> openDataEnvironment(xbase::Session& session) override;
    void buildRecordPage(recordform::RecordPage& page) override;
    void offerRelatedTables(report::ViewRowSource& rows) override;

    void initialiseStep() override;
    void afterEntityInit() override;
    void afterEntityRefresh() override;
    bool newRecordStep() override;
    void copiesStep(const QPoint&) override {}  // no copies of a connection

private:
    void bindCard();
    void makeLookups();
    void connectCard();
    void showEnd(const EndControls& end, const recordform::LookupField& lookup, xbase::View& types,
                 xbase::View& rooms, xbase::View& machine);

    NetworkViews m_views;
    NetworkCard m_card;
    recordform::LookupField* m_server = nullptr;
    recordform::LookupField* m_station = nullptr;
    std::unique_ptr<recordform::KeyedCells> m_machineCells;  // read as the list paints them
};

}  // namespace gardalis::records
