// panvrn, the breakdowns form ("Pannes"): one record per breakdown of a
// machine, listed by machine, with the repair totals and the urgency
// statistics of the rows listed. Its saves and deletions keep the
// breakdown flags of the machines and components; the machines form
// declares breakdowns through it.
#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <memory>
#include <optional>

#include "core/context/breakdown_target.h"
#include "records/breakdown_flags.h"
#include "records/urgency_stats.h"
#include "recordform/entity_form.h"

namespace gardalis::records {

class StatisticsWindow;

struct BreakdownViews {
    xbase::View* panne = nullptr;
    xbase::View* materiel = nullptr;   // the breakdown's machine; flags and designation at save
    xbase::View* utilisat = nullptr;   // the breakdown's user
    xbase::View* types1 = nullptr;     // the machine's type
    xbase::View* composan = nullptr;   // the component list; flags at save
    xbase::View* types = nullptr;      // a chosen component's type
    xbase::View* utilisat1 = nullptr;  // the user list
    xbase::View* materiel1 = nullptr;  // flags of breakdowns deleted from the list
    xbase::View* composan1 = nullptr;
    xbase::View* materiel2 = nullptr;  // the names in the list's cells and prints
    xbase::View* utilisat2 = nullptr;
};

struct BreakdownList {
    QLabel* label = nullptr;        // "Total réparation :"
    QLineEdit* text10 = nullptr;    // francs
    QLineEdit* text11 = nullptr;    // euros
    QPushButton* command1 = nullptr;  // "Matériel non réparé"
    QPushButton* command2 = nullptr;  // "Matériel réparé"
    QToolButton* command3 = nullptr;  // "Statistiques"
};

struct BreakdownCard {
    QLineEdit* txtDatepanne = nullptr;
    QLineEdit* txtDesign = nullptr;
    QLineEdit* txtDesignmat = nullptr;
    QLabel* lblsgar = nullptr;
    QLabel* lblscrt = nullptr;
    QLineEdit* txtRefmatos = nullptr;  // hidden: the field Combo2 chooses
    QComboBox* combo2 = nullptr;
    QPushButton* command2 = nullptr;
    QLineEdit* txtUtilisateu = nullptr;
    QLineEdit* txtPrenom = nullptr;
    QLineEdit* txtMatricule = nullptr;  // hidden
    QComboBox* combo1 = nullptr;
    QPushButton* cmdPlus4 = nullptr;
    QLineEdit* txtNiveaudurg = nullptr;
    QSpinBox* spinner1 = nullptr;
    QPlainTextEdit* edtAnomalie = nullptr;
    QLineEdit* txtDateinterv = nullptr;
    QPlainTextEdit* edtInterventi = nullptr;
    QPushButton* cmdReparer = nullptr;
    QLineEdit* txtPxrepf = nullptr;
    QLineEdit* txtPxrepe = nullptr;
    QLineEdit* txtrefcomp = nullptr;  // hidden, unbound
};

void buildBreakdownCard(QWidget* page, BreakdownCard& card);
void buildBreakdownList(recordform::ListPage& page, BreakdownList& list);

// One row of the component list: the component and its host machine.
struct ComponentChoice {
    QString refmat;
    QString refpc;
    QString typemat;
    QString designmat;
};

class PanvrnForm : public recordform::EntityFormSet, public core::BreakdownTarget {
    Q_OBJECT
public:
    explicit PanvrnForm(core::AppContext& ctx);
    ~PanvrnForm() override;

    const BreakdownViews& views() const { return m_views; }
    BreakdownCard& card() { return m_card; }
    BreakdownList& list() { return m_list; }
    StatisticsWindow* statistics() const { return m_statistics.get(); }
    const UrgencyStats& stats() const { return m_stats; }
    const std::vector<ComponentChoice>& components() const { return m_components; }

    // -- core::BreakdownTarget, the machines form's declaration
    void chooseMachine(const QString& refmat) override;
    void setFault(const QString& text) override;
    void setComponent(const QString& refmat) override;
    void pressSave() override;

    // -- the record page
    void chooseComponent(int listRow);  // Combo2's validation
    void clearMachine();                // Del on Combo2
    void repair();                      // CmdReparer
    void createMachine();               // Command2 "+"
    void createUser();                  // CmdPlus4

    // -- the list page
    void showOpenBreakdowns();      // Command1
    void showRepairedBreakdowns();  // Command2
    void showStatistics();          // Command3

protected:
    recordform::FormDefinition definition() const override;
    xbase::Result<xbase::View*> openDataEnvironment(xbase::Session& session) override;
    void buildListPage(recordform::ListPage& page) override;
    void buildRecordPage(recordform::RecordPage& page) override;
    void offerRelatedTables(report::ViewRowSource& rows) override;

    void afterEntityInit() override;
    void afterEntityRefresh() override;
    void afterEntityFilterToggle(bool on) override;
    void afterModify() override;
    void afterNew(bool made) override;
    bool beforeSave(recordform::SaveContext& context) override;
    xbase::Status stageWithSave(std::vector<xbase::View*>& views) override;
    void afterSave(const recordform::SaveContext& context, const recordform::SaveOutcome& outcome) override;
    void afterCancel() override;
    xbase::Status stageWithDeletion(std::vector<xbase::View*>& views) override;
    void afterListCommit(const recordform::ListCommitOutcome& outcome) override;
    void releasing() override;

private:
    void bindCard();
    void connectCard();
    void connectList();
    void reloadComponents();
    // The machine boxes, the labels and the type after the machine code changed.
    void showMachine();
    void showComponentOf(const QString& machine);
    QString machineCode() const;
    void setMachineCode(const QString& refmat);
    void updateTotals();
    void quickFilterOnRepair(xbase::CompareOp op);
    void syncUrgencyBox();
    void urgencyTyped(const QString& text);
    bool eventFilter(QObject* watched, QEvent* event) override;

    BreakdownViews m_views;
    BreakdownCard m_card;
    BreakdownList m_list;
    recordform::LookupField* m_user = nullptr;
    std::vector<ComponentChoice> m_components;
    std::unique_ptr<StatisticsWindow> m_statistics;
    UrgencyStats m_stats;
    std::optional<uint64_t> m_statsRows;  // the row set the statistics were made from
    bool m_designTyped = false;           // the user typed the machine's designation
    bool m_endsDeletion = false;          // the save that ends a deletion sets no flag
};

}  // namespace gardalis::records
