// The system-information screen: the wait form waitscan, shown while the
// probe runs, and the modal form tovane ("Informations récupérées sur
// cette machine :"), which probes this machine, shows what it found in
// boxes the user may correct, and saves it as a new machine of type "pc"
// whose notes hold a report of every finding.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <memory>

#include "platform/forms/form_registry.h"
#include "platform/forms/screen_info.h"
#include "platform/xbase/session.h"
#include "probe/machine_findings.h"
#include "probe/probe_services.h"

namespace gardalis::core {
class AppContext;
}

namespace gardalis::probe {

inline constexpr const char* kTovaneModule = "tovane";

// Places a window of its own in the middle of the screen.
void centreOnScreen(QWidget& window, const forms::ScreenInfo& screen);

class WaitscanForm : public forms::Form {
    Q_OBJECT
public:
    explicit WaitscanForm(core::AppContext& ctx);
    ~WaitscanForm() override;
    QWidget* window() const override { return m_window.get(); }
    bool insideMainWindow() const override { return false; }

protected:
    void activated() override;

private:
    core::AppContext& m_ctx;
    std::unique_ptr<QWidget> m_window;
    bool m_started = false;
};

class TovaneForm : public forms::Form {
    Q_OBJECT
public:
    TovaneForm(core::AppContext& ctx, ProbeServices& services);
    ~TovaneForm() override;
    QWidget* window() const override { return m_window.get(); }
    bool insideMainWindow() const override { return false; }
    bool modal() const override { return true; }

    // The boxes as they stand, and the findings put into them.
    MachineFindings boxes() const;
    void showFindings(const MachineFindings& findings);
    // Command1 "Enregistrer...": the new machine written, "Terminé." and
    // the form closed; false (the form stays, nothing written) when the
    // write was refused, which the user is told.
    bool save();

    struct Boxes;
    Boxes& controls() { return *m_boxes; }

protected:
    void opened() override;
    void releasing() override;

private:
    void buildWindow();
    int buildBoxes();
    xbase::Result<xbase::NamedValues> newMachine(const MachineFindings& boxes);

    core::AppContext& m_ctx;
    ProbeServices& m_services;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<Boxes> m_boxes;
    xbase::Session m_session;
    xbase::View* m_materiel = nullptr;
};

struct TovaneForm::Boxes {
    QLineEdit *txtMachine, *txtSystem, *txtId, *txtRam, *txtCpu, *text2, *txtEcran, *txtImprim,
        *text1, *txtClavier, *txtSouris, *txtType, *text3, *txtip, *text4, *text25, *text22, *text7,
        *text8, *text5, *text10;
    QLabel *label9, *label12, *label11;
    QTreeWidget* list1;
    QPushButton* command1;
};

}  // namespace gardalis::probe
