// The loans form's record page: the dates, the borrower and title lookups,
// the availability button, the save's rules, the return and the new loan.
#include <QEvent>

#include "core/context/app_context.h"
#include "core/context/named_forms.h"
#include "recordform/key_lookup.h"
#include "recordform/opening.h"
#include "recordform/picture_button.h"
#include "recordform/view_text.h"
#include "records/pretvrn_form.h"

namespace gardalis::records {

namespace {

using forms::MessageIcon;
using recordform::label;
using recordform::listBox;
using recordform::textBox;

// A box that only shows what another table holds.
QLineEdit* shownBox(QWidget* parent, const QString& name, const QRect& at) {
    QLineEdit* box = textBox(parent, name, at);
    box->setEnabled(false);
    return box;
}

// Both sides count Julian days, so the day number carries over without splitting the date: 1
// January 2000 is 2451545 in either. The cast is needed because Qt gives a 64-bit number.
xbase::Date dateOf(const QDate& day) {
    return xbase::Date::fromJulianDay(int32_t(day.toJulianDay()));
}

}  // namespace

// The boxes must exist before they are bound, so bindFields comes last.
void PretvrnForm::buildRecordPage(recordform::RecordPage& page) {
    page.label1->hide();  // the key box is bound to the start date: not shown here
    page.txtref->hide();
    buildDates(page);
    buildBorrower(page);
    buildSoftware(page);
    bindFields(page);
}

void PretvrnForm::buildDates(recordform::RecordPage& page) {
    label(&page, QStringLiteral("lblDepuis"), QStringLiteral("Sortie :"), {8, 14, 60, 18});
    txtDepuis = textBox(&page, QStringLiteral("txtDepuis"), {70, 12, 90, 20});
    label(&page, QStringLiteral("lblRetour"), QStringLiteral("Retour :"), {190, 14, 60, 18});
    txtRetour = textBox(&page, QStringLiteral("txtRetour"), {252, 12, 90, 20});
}

void PretvrnForm::buildBorrower(recordform::RecordPage& page) {
    label2 = label(&page, QStringLiteral("Label2"), QStringLiteral("Emprunteur :"), {8, 58, 90, 18});
    label2->installEventFilter(this);
    txtSexe = shownBox(&page, QStringLiteral("txtSexe"), {100, 56, 50, 20});
    txtUtilisateu = shownBox(&page, QStringLiteral("txtUtilisateu"), {154, 56, 200, 20});
    txtPrenom = shownBox(&page, QStringLiteral("txtPrenom"), {358, 56, 200, 20});
    combo1 = listBox(&page, QStringLiteral("Combo1"), {100, 84, 290, 22});
    cmdPlus4 = referenceButton(&page, QStringLiteral("CmdPlus4"), {394, 84, 22, 22},
                               [this] { createReferenceIn(QString::fromUtf8(core::kUtilivrn.module), true); });
    // The code box sits under the same place as txtSexe and stays hidden: it is there to carry the
    // borrower's code for the binding and the lookup, while the user sees the name boxes. The
    // length limit also cuts text set by the program, so a code longer than four characters would
    // not survive it.
    txtMatricule = textBox(&page, QStringLiteral("txtMatricule"), {100, 56, 50, 20});
    txtMatricule->setMaxLength(4);
    txtMatricule->hide();
}

void PretvrnForm::buildSoftware(recordform::RecordPage& page) {
    label3 = label(&page, QStringLiteral("Label3"), QStringLiteral("Logiciel :"), {8, 134, 90, 18});
    label3->installEventFilter(this);
    label(&page, QStringLiteral("lblTitre"), QStringLiteral("Titre :"), {100, 134, 44, 18});
    txtTitre = shownBox(&page, QStringLiteral("txtTitre"), {146, 132, 230, 20});
    label(&page, QStringLiteral("lblVersion"), QStringLiteral("Version :"), {390, 134, 60, 18});
    txtVersion = shownBox(&page, QStringLiteral("txtVersion"), {452, 132, 60, 20});
    txtVersion->setMaxLength(5);
    combo2 = listBox(&page, QStringLiteral("Combo2"), {100, 160, 290, 22});
    command1 = referenceButton(&page, QStringLiteral("Command1"), {394, 160, 22, 22},
                               [this] { createReferenceIn(QString::fromUtf8(core::kLogivrn.module), true); });
    // Hidden like txtMatricule, with the same four-character limit; the title and version boxes
    // show what the code stands for.
    txtReflog = textBox(&page, QStringLiteral("txtReflog"), {100, 132, 40, 20});
    txtReflog->setMaxLength(4);
    txtReflog->hide();
    chkDispo = new QPushButton(&page);
    chkDispo->setObjectName(QStringLiteral("chkDispo"));
    chkDispo->setGeometry(100, 200, 200, 26);
    chkDispo->setFocusPolicy(Qt::NoFocus);
    chkDispo->setEnabled(false);  // it tells, the user does not change it here
    cmdReturn = new QPushButton(QStringLiteral("Valider retour"), &page);
    cmdReturn->setObjectName(QStringLiteral("Command2"));
    cmdReturn->setGeometry(100, 240, 200, 28);
    cmdReturn->hide();
    connect(cmdReturn, &QPushButton::clicked, this, [this] { validateReturn(); });
}

void PretvrnForm::bindFields(recordform::RecordPage& page) {
    const std::pair<QWidget*, const char*> bound[] = {
        {txtDepuis, "depuis"}, {txtRetour, "retour"}, {txtReflog, "reflog"}, {txtMatricule, "matricule"}};
    for (const auto& [control, field] : bound) {
        // A field that cannot be bound is reported and the loop goes on, so the other boxes still
        // work.
        if (xbase::Status st = page.bind(control, mainView(), QString::fromLatin1(field)); !st) showError(st);
    }
    const LoanViews& v = m_views;
    // The shown boxes and the field names pair up by position, so both lists must keep the same
    // order. The boxes are filled from utilisat3 and the list from utilisat1: two views, so that
    // walking the list does not move the row the boxes read.
    borrower = addLookup({txtMatricule, combo1, {txtSexe, txtUtilisateu, txtPrenom}, v.utilisat3,
                          QStringLiteral("matricule"),
                          {QStringLiteral("sexe"), QStringLiteral("utilisateu"), QStringLiteral("prenom")},
                          v.utilisat1, {QStringLiteral("matricule"), QStringLiteral("utilisateu")}});
    software = addLookup({txtReflog, combo2, {txtTitre, txtVersion}, v.logiciel3, QStringLiteral("reflog"),
                          {QStringLiteral("titre"), QStringLiteral("version")}, v.logiciel1,
                          {QStringLiteral("reflog"), QStringLiteral("titre")}});
    // Choosing another title changes the availability at once, without waiting for a page refresh.
    connect(software, &recordform::LookupField::codeChanged, this, [this] { showAvailability(); });
}

// The two labels are plain labels that open the record they name.
bool PretvrnForm::eventFilter(QObject* watched, QEvent* event) {
    // A plain label has no clicked signal, so the release of the mouse button stands for it. The
    // event is consumed here; everything else goes on to the base class.
    if (event->type() == QEvent::MouseButtonRelease && (watched == label2 || watched == label3)) {
        if (watched == label2) openBorrower();
        else openSoftware();
        return true;
    }
    return EntityFormSet::eventFilter(watched, event);
}

// ------------------------------------------------------------ refresh

void PretvrnForm::afterEntityRefresh() {
    // Either pointer may still be null at a refresh. The repaint asked for below is only queued,
    // so the cells are drawn after both have been cleared.
    if (m_titles) m_titles->clear();
    if (m_borrowers) m_borrowers->clear();
    grid().viewport()->update();
    showAvailability();
}

// Reads the flag from the row the title lookup stands on in logiciel3. The found test comes first
// because without a match that row says nothing about this loan's title; no lookup yet, or no
// match, counts as not available.
bool PretvrnForm::shownAvailable() const {
    return software && software->found() && recordform::currentFlag(*m_views.logiciel3, "dispo");
}

void PretvrnForm::showAvailability() {
    const bool dispo = shownAvailable();
    chkDispo->setText(dispo ? QStringLiteral("Logiciel disponible") : QStringLiteral("Logiciel non disponible"));
    const QString colour = dispo ? QStringLiteral("rgb(0,128,0)") : QStringLiteral("rgb(255,0,0)");
    // The button is disabled, so the colour must be given for the disabled state too, or the
    // style's grey could take its place.
    chkDispo->setStyleSheet(QStringLiteral("QPushButton, QPushButton:disabled { color: %1; }").arg(colour));
}

// ------------------------------------------------------------ edit mode

void PretvrnForm::afterModify() {
    // A return is offered only for a loan that has a date in retour and whose title is not
    // available; a title already back leaves nothing to validate.
    const bool due = !mainView().eof() && !recordform::currentText(mainView(), "retour").isEmpty();
    cmdReturn->setVisible(due && !shownAvailable());
}

void PretvrnForm::afterCancel() {
    cmdReturn->hide();
}

// False means no row was made and nothing else was touched. Once the row exists the answer is
// true, even if filling in the date failed: that error is shown and the user carries on in the new
// row.
bool PretvrnForm::newRecordStep() {
    if (!frameworkNewRow(QString())) return false;
    // The loan starts today.
    xbase::Status st = mainView().set("depuis", dateOf(context().clock().today()));
    // Loaded after the date is set, so that the page shows it.
    if (st) st = recordPage().load(mainView());
    if (!st) showError(st);
    cmdReturn->hide();
    // The start date is filled in, so the user begins with the return date, which beforeSave
    // requires.
    txtRetour->setFocus();
    return true;
}

// ------------------------------------------------------------ save and return

std::optional<xbase::Date> PretvrnForm::typedDate(QLineEdit* box) {
    const recordform::FieldBinding* binding = recordPage().binding(box);
    if (!binding) return std::nullopt;
    auto value = binding->typedValue();
    const auto* date = value ? std::get_if<xbase::Date>(&*value) : nullptr;
    return date ? std::optional<xbase::Date>(*date) : std::nullopt;
}

// A date the box cannot read is the framework's to refuse, with its own message.
bool PretvrnForm::beforeSave(recordform::SaveContext& context) {
    // Kept in a member because stageWithSave is not given the save's context.
    m_endsDeletion = context.endsDeletion;
    if (context.endsDeletion) return true;
    const std::optional<xbase::Date> due = typedDate(txtRetour);
    const std::optional<xbase::Date> start = typedDate(txtDepuis);
    QString refusal;
    if (due && due->isEmpty()) refusal = kNoDueDate;
    else if (due && start && *start > *due) refusal = kDueBeforeStart;
    if (refusal.isEmpty()) return true;
    this->context().dialogs().inform(MessageIcon::kExclamation, QStringLiteral("Erreur"), refusal);
    txtRetour->setFocus();
    return false;
}

// The loan's title goes out, or back for a return, in the loan's own
// commit: a refused save leaves the title as it was.
xbase::Status PretvrnForm::stageWithSave(std::vector<xbase::View*>& views) {
    if (m_endsDeletion) return {};
    xbase::View& titles = *m_views.logiciel5;
    // A loan whose title is not found is saved alone, with no view added to the commit.
    if (!recordform::findByKey(titles, "reflog", recordform::textOf(mainView(), "reflog"))) return {};
    views = {&titles};
    // m_returning is true only during validateReturn's save, so an ordinary save writes false (the
    // title is out) and a return writes true.
    return titles.set("dispo", xbase::Value(m_returning));
}

void PretvrnForm::afterSave(const recordform::SaveContext& context, const recordform::SaveOutcome& outcome) {
    if (context.endsDeletion || !outcome.saved) return;
    // The flag was written through logiciel5, so the views behind the boxes and the list must
    // reread their rows before the list is rebuilt and the page refreshed; otherwise they could
    // still show the old availability.
    for (xbase::View* titles : {m_views.logiciel3, m_views.logiciel1})
        if (xbase::Status st = titles->refreshRows(); !st) showError(st);
    software->reloadList();
    cmdReturn->hide();
    refresh();
}

void PretvrnForm::validateReturn() {
    if (mode() != recordform::Mode::kEdit) return;
    if (recordform::FieldBinding* due = recordPage().binding(txtRetour)) {
        // The return date replaces the due date in the same field. It is set by the program, not
        // typed, so the binding is marked dirty by hand.
        due->show(xbase::Value(dateOf(context().clock().today())));
        due->setDirty(true);
    }
    // Raised just around the save and lowered whatever its outcome: left on, the next ordinary
    // save would mark its title available. The save still passes through beforeSave, so a loan
    // starting after today is refused, and the button then stays for another try.
    m_returning = true;
    const recordform::SaveOutcome outcome = save();
    m_returning = false;
    if (!outcome.saved) return;
    cmdReturn->hide();
    refresh();
}

// ------------------------------------------------------------ links

void PretvrnForm::drillInto(const core::NamedForm& form, const QString& field, const QString& key) {
    // A form this build does not have yet is named by the opening itself.
    recordform::openForm(context(), recordform::Opening::drillDown(QString::fromUtf8(form.module),
                                                                   {{field, xbase::Value(key.toStdString())}}));
}

void PretvrnForm::openBorrower() {
    // The code is taken from the box, not from the stored row, so the form opens on the borrower
    // the page shows, saved or not.
    drillInto(core::kUtilivrn, QStringLiteral("matricule"), txtMatricule->text());
}

void PretvrnForm::openSoftware() {
    drillInto(core::kLogivrn, QStringLiteral("reflog"), txtReflog->text());
}

}  // namespace gardalis::records
