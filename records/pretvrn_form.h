// pretvrn: the loans of software installation media (table prets): which
// title is lent, to whom, from which day and until which day. It keeps the
// availability flag dispo of logiciel: a saved loan makes its title
// unavailable, a validated return available again, and deleting every
// listed loan gives their titles back. The list shows each loan's title
// and borrower as small two-cell tables and has the quick filter
// "Logiciels non rentrés"; the record page has the borrower and title
// lists, the availability button and "Valider retour".
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

#include "core/context/named_forms.h"
#include "recordform/entity_form.h"
#include "recordform/nested_cell.h"

namespace gardalis::records {

// The form's views, by the aliases its tables open under.
struct LoanViews {
    xbase::View* prets = nullptr;      // main table, in record order
    xbase::View* logiciel = nullptr;   // the loan's title (relation): the list's filter, prints
    xbase::View* utilisat = nullptr;   // the loan's borrower (relation): prints
    xbase::View* logiciel1 = nullptr;  // the available titles: the card's title list
    xbase::View* utilisat1 = nullptr;  // every user: the card's borrower list
    xbase::View* logiciel3 = nullptr;  // the card's title boxes; availability written at once
    xbase::View* utilisat3 = nullptr;  // the card's borrower boxes
    xbase::View* logiciel4 = nullptr;  // the list's title cells
    xbase::View* utilisat4 = nullptr;  // the list's borrower cells
    xbase::View* logiciel5 = nullptr;  // the saved loan's title, its availability staged in the save
};

class PretvrnForm : public recordform::EntityFormSet {
    Q_OBJECT
public:
    explicit PretvrnForm(core::AppContext& ctx);
    ~PretvrnForm() override;

    const LoanViews& views() const { return m_views; }

    // -- list page
    QPushButton* cmdNotReturned = nullptr;  // Command2 of the list page
    // "Logiciels non rentrés": the loans due today or earlier, and those
    // whose title is still out, under the condition "Retour" shown as
    // "est inférieur ou égal à" today.
    void showNotReturned();

    // -- record page
    QLineEdit* txtDepuis = nullptr;
    QLineEdit* txtRetour = nullptr;
    QLabel* label2 = nullptr;  // "Emprunteur :"
    QLineEdit* txtSexe = nullptr;
    QLineEdit* txtUtilisateu = nullptr;
    QLineEdit* txtPrenom = nullptr;
    QComboBox* combo1 = nullptr;  // borrower list
    QPushButton* cmdPlus4 = nullptr;
    QLabel* label3 = nullptr;  // "Logiciel :"
    QLineEdit* txtTitre = nullptr;
    QLineEdit* txtVersion = nullptr;
    QComboBox* combo2 = nullptr;  // available titles
    QPushButton* command1 = nullptr;
    QPushButton* chkDispo = nullptr;
    QPushButton* cmdReturn = nullptr;  // Command2 of the record page: "Valider retour"
    QLineEdit* txtReflog = nullptr;
    QLineEdit* txtMatricule = nullptr;

    recordform::LookupField* borrower = nullptr;
    recordform::LookupField* software = nullptr;

    // Command2 "Valider retour": the return date today, the loan saved and
    // its title available again; nothing when the save is refused.
    void validateReturn();
    // Label2 and Label3: the borrower's and the title's records.
    void openBorrower();
    void openSoftware();

protected:
    recordform::FormDefinition definition() const override;
    xbase::Result<xbase::View*> openDataEnvironment(xbase::Session& session) override;
    void buildListPage(recordform::ListPage& page) override;
    void buildRecordPage(recordform::RecordPage& page) override;
    void openItems() override { showNotReturned(); }
    void offerRelatedTables(report::ViewRowSource& rows) override;

    void afterEntityInit() override;
    void afterEntityRefresh() override;
    void afterEntityFilterToggle(bool on) override;
    void deleteAllStep() override;
    void afterModify() override;
    bool beforeSave(recordform::SaveContext& context) override;
    xbase::Status stageWithSave(std::vector<xbase::View*>& views) override;
    void afterSave(const recordform::SaveContext& context, const recordform::SaveOutcome& outcome) override;
    void afterCancel() override;
    bool newRecordStep() override;
    void copiesStep(const QPoint& at) override { static_cast<void>(at); }  // no counter, no copies
    void releasing() override;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void buildDates(recordform::RecordPage& page);
    void buildBorrower(recordform::RecordPage& page);
    void buildSoftware(recordform::RecordPage& page);
    void bindFields(recordform::RecordPage& page);
    void showAvailability();
    // Whether the title shown on the card is available (false when none is).
    bool shownAvailable() const;
    // Writes dispo of the title `reflog` at once; a blank or unknown title
    // changes nothing.
    xbase::Status setAvailable(const std::string& reflog, bool available);
    std::optional<xbase::Date> typedDate(QLineEdit* box);
    // Opens `module` on the loan's `field`, whatever the key (a blank one finds nothing).
    void drillInto(const core::NamedForm& form, const QString& field, const QString& key);

    LoanViews m_views;
    std::unique_ptr<recordform::KeyedCells> m_titles;     // reflog -> reflog, titre
    std::unique_ptr<recordform::KeyedCells> m_borrowers;  // matricule -> matricule, utilisateu
    bool m_returning = false;               // the save runs for "Valider retour"
    bool m_endsDeletion = false;            // the save under way ends the record page's deletion
};

inline const QString kNotReturned = QStringLiteral("Logiciels non rentrés");
inline const QString kNoDueDate = QStringLiteral("Saisissez une date de retour");
inline const QString kDueBeforeStart = QStringLiteral("Date de retour antérieure à date de sortie");

}  // namespace gardalis::records
