// The controls of the machines form: those it adds to the list page, and
// the machine card of the record page with its inner pages
// "Administration", "Configuration" and "Divers". Names are those of the
// controls on their page; some repeat from page to page (Combo1, Combo2,
// Label1, Label2, txtDesign, txtDesignmat), so code and tests reach them
// through their page.
#pragma once

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include "recordform/related_grid.h"
#include "recordform/entity_form.h"

namespace gardalis::recordform {
class ListPage;
class RecordPage;
}

namespace gardalis::inventory {

struct MachineListControls {
    QLabel* label1 = nullptr;       // "Valeur :"
    QLineEdit* text10 = nullptr;    // the fleet value in francs
    QLineEdit* text11 = nullptr;    // in euros
    QComboBox* listypes = nullptr;  // quick filter on the type
    QComboBox* combo1 = nullptr;    // quick filter on the room
    QToolButton* command1 = nullptr;  // the probe of this computer
};

// "Administration"
struct AdministrationPage {
    QWidget* page = nullptr;
    QLineEdit* txtDesign = nullptr;
    QLineEdit* txtDesignmat = nullptr;
    QLineEdit* txtTypemat = nullptr;
    QComboBox* combo4 = nullptr;
    QPushButton* cmdPlus = nullptr;
    QLabel* lblDetail = nullptr;
    QLineEdit* txtMarque = nullptr;
    QLineEdit* txtDetail = nullptr;
    QComboBox* combo3 = nullptr;
    QPushButton* cmdPlus2 = nullptr;
    QLabel* lblRefconstr = nullptr;
    QLineEdit* txtRefconstr = nullptr;
    recordform::DrillLabel* label3 = nullptr;  // "Fournisseur :"
    QLineEdit* txtReffour = nullptr;
    QLineEdit* txtNomfour = nullptr;
    QComboBox* combo5 = nullptr;
    QPushButton* cmdPlus3 = nullptr;
    QLabel* lblDachat = nullptr;
    QLineEdit* txtDachat = nullptr;
    QLabel* lblPxmat = nullptr;
    QLineEdit* txtPxmat = nullptr;
    QLineEdit* txtPxeuro = nullptr;
    QLabel* lblAmortis = nullptr;
    QLineEdit* txtAmortis = nullptr;
    QLabel* label1 = nullptr;  // "an(s)"
    QLabel* lblFingar = nullptr;
    QLineEdit* txtFingar = nullptr;
    recordform::DrillLabel* label8 = nullptr;  // "Contrat de maintenance :"
    QLineEdit* txtRefmaint = nullptr;
    QLabel* label5 = nullptr;  // "avec :"
    QLineEdit* txtNomfour2 = nullptr;
    QComboBox* combo2 = nullptr;
    QPushButton* cmdPlus5 = nullptr;
    recordform::DrillLabel* label7 = nullptr;  // "Lieu :"
    QLineEdit* txtNumsalle = nullptr;
    QLineEdit* txtDetsalle = nullptr;
    QComboBox* combo1 = nullptr;
    QPushButton* cmdPlus4 = nullptr;
    recordform::DrillLabel* label2 = nullptr;  // "Utilisateur :"
    QLineEdit* txtUtilisateu = nullptr;
    QLineEdit* text1 = nullptr;
    QLineEdit* text3 = nullptr;
    QComboBox* combo6 = nullptr;
    QPushButton* command1 = nullptr;
};

// "Configuration"
struct ConfigurationPage {
    QWidget* page = nullptr;
    QLineEdit* txtDesign = nullptr;
    QLineEdit* txtDesignmat = nullptr;
    QLabel* lblSysexpl = nullptr;
    QLineEdit* txtSysexpl = nullptr;
    QComboBox* combo2 = nullptr;
    QPushButton* cmdPlus6 = nullptr;
    QLabel* lblRam = nullptr;
    QLineEdit* txtRam = nullptr;
    QLabel* label6 = nullptr;  // "Mo"
    QSpinBox* spinner1 = nullptr;
    QLabel* lblBarrettes = nullptr;
    QLineEdit* txtBarrettes = nullptr;
    QSpinBox* spinner2 = nullptr;
    QLabel* lblTypram = nullptr;
    QLineEdit* txtTypram = nullptr;
    QComboBox* combo1 = nullptr;
    QPushButton* cmdPlus7 = nullptr;
    QLabel* label1 = nullptr;  // "Logiciels :"
    recordform::RelatedGrid* grdInstallations = nullptr;
    QPushButton* cmdAjoutLog = nullptr;
    recordform::DrillLabel* label2 = nullptr;  // "Composants :"
    recordform::RelatedGrid* grdComposan = nullptr;
    QPushButton* cmdloccomp = nullptr;
    QFrame* shape5 = nullptr;
    QFrame* shape6 = nullptr;
};

// "Divers"
struct DiversPage {
    QWidget* page = nullptr;
    QPlainTextEdit* edtDivers = nullptr;
    QLineEdit* txtDesign = nullptr;
    QLineEdit* txtDesignmat = nullptr;
};

struct MachineCard {
    QLabel* lbltype = nullptr;
    QLabel* lbldesign = nullptr;
    recordform::DrillLabel* lblPanne = nullptr;
    QPushButton* cmdPanne = nullptr;
    QTabWidget* pageframe = nullptr;
    AdministrationPage adm;
    ConfigurationPage conf;
    DiversPage div;
};

inline constexpr int kAdministration = 0;
inline constexpr int kConfiguration = 1;
inline constexpr int kDivers = 2;
// Width of the components grid's "Panne" column in edit mode.
inline constexpr int kBreakdownColumnWidth = 75;

void buildMachineList(recordform::ListPage& page, MachineListControls& list);
void buildMachineCard(recordform::RecordPage& page, MachineCard& card);

}  // namespace gardalis::inventory
