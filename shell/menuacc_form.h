// menuacc: the welcome screen, the program's home. Over the background
// screen it shows the data folder (with its change), three alert lists
// (machines broken down, software on loan, expired contracts) that drill
// down into their record forms, three buttons for the open items, ten
// picture buttons that open the record forms, and a round shape that reads
// the screen anew. It closes itself whenever it opens a record form, so the
// background brings a fresh one back when that form closes.
#pragma once

#include <QSize>
#include <memory>
#include <vector>

#include "core/alerts.h"
#include "core/context/record_target.h"
#include "platform/forms/fitting.h"
#include "platform/forms/form_registry.h"
#include "shell/named_forms.h"

namespace gardalis::core {
class AppContext;
}

namespace gardalis::shell {

class MenuaccWindow;

// The factors of the welcome screen's fitting from its design size of
// 631 x 454, by the recorded width and height of the screen.
forms::ScaleFactors welcomeFactors(int largeur, int hauteur);

class MenuaccForm : public forms::Form {
    Q_OBJECT
public:
    explicit MenuaccForm(core::AppContext& ctx);
    ~MenuaccForm() override;

    QWidget* window() const override;
    const forms::ScaleFactors& factors() const { return m_factors; }

    // -- what the controls do, as they do it
    void drillIntoBreakdowns(int row);     // grdMateriel double-click
    void drillIntoLoans(int row);          // grdLogiciel double-click
    void drillIntoContract(int row);       // Grid1 double-click
    void openBreakdownsOpenItems();        // Command2
    void openExpiredContracts();           // Command3
    void openLoansNotReturned();           // Command4
    void openPictureButtonForm(int button);  // Command7 .. Command16
    void changeDataFolder();               // Command1
    void readAgain();                      // pointI

protected:
    void opened() override;
    void activated() override;
    // Its tables close with it, at once: the window itself goes later, and
    // a rebuild after "close every form" needs the tables free.
    void releasing() override;

private:
    bool openTables();
    void initialise();
    void fit();
    void fillLists();
    // Opens `form`, steers it with `steps` and releases the welcome screen;
    // nothing when the form could not open.
    void openAndSteer(const NamedForm& form,
                      const std::function<void(core::RecordTarget&)>& steps);

    core::AppContext& m_ctx;
    std::unique_ptr<MenuaccWindow> m_window;
    std::unique_ptr<core::AlertTables> m_tables;
    std::vector<core::BrokenMachine> m_machines;
    std::vector<core::LentSoftware> m_software;
    std::vector<core::ExpiredContract> m_contracts;
    forms::ScaleFactors m_factors;
};

}  // namespace gardalis::shell
