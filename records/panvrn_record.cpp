// The breakdowns form's record page: the machine chosen through one of its
// components, the user, the urgency, the repair, and the breakdown flags
// its saves and deletions keep; the machines form's declaration.
#include <QKeyEvent>

#include "core/context/app_context.h"
#include "core/context/named_forms.h"
#include "records/panvrn_form.h"
#include "recordform/view_text.h"

namespace gardalis::records {

namespace {

using recordform::currentText;
using recordform::positionOn;

const QString kNoUrgency = QStringLiteral("Renseignez le niveau d'urgence");
const QString kIncomplete = QStringLiteral("Saisie incomplète");
constexpr int kLowestLevel = 1;
constexpr int kHighestLevel = 5;

std::string text(const QLineEdit* box) {
    return box->text().toStdString();
}

}  // namespace

void PanvrnForm::buildRecordPage(recordform::RecordPage& page) {
    buildBreakdownCard(&page, m_card);
    bindCard();
    const BreakdownCard& c = m_card;
    m_user = addLookup({c.txtMatricule, c.combo1, {c.txtUtilisateu, c.txtPrenom}, m_views.utilisat,
                        QStringLiteral("matricule"), {QStringLiteral("utilisateu"), QStringLiteral("prenom")},
                        m_views.utilisat1,
                        {QStringLiteral("matricule"), QStringLiteral("sexe"), QStringLiteral("utilisateu"),
                         QStringLiteral("prenom")}});
    addPricePair(c.txtPxrepf, c.txtPxrepe, recordform::PriceRule::kFillIfEmpty);
    reloadComponents();
}

void PanvrnForm::bindCard() {
    const BreakdownCard& c = m_card;
    const std::pair<QWidget*, const char*> bound[] = {
        {c.txtDatepanne, "datepanne"}, {c.txtRefmatos, "refmatos"},   {c.txtMatricule, "matricule"},
        {c.edtAnomalie, "anomalie"},   {c.txtDateinterv, "dateinterv"}, {c.edtInterventi, "interventi"},
        {c.spinner1, "niveaudurg"},    {c.txtPxrepf, "pxrepf"},         {c.txtPxrepe, "pxrepe"}};
    for (const auto& [control, field] : bound)
        if (xbase::Status st = recordPage().bind(control, mainView(), QString::fromLatin1(field)); !st) showError(st);
    // The user steps through the levels; a level stored outside them shows as it is.
    if (recordform::FieldBinding* level = recordPage().binding(c.spinner1))
        level->setUserRange(kLowestLevel, kHighestLevel);
}

void PanvrnForm::connectCard() {
    const BreakdownCard& c = m_card;
    connect(c.combo2, &QComboBox::activated, this, [this](int row) { chooseComponent(row); });
    c.combo2->installEventFilter(this);
    connect(c.command2, &QPushButton::clicked, this, [this] { createMachine(); });
    connect(c.cmdPlus4, &QPushButton::clicked, this, [this] { createUser(); });
    connect(c.cmdReparer, &QPushButton::clicked, this, [this] { repair(); });
    connect(c.txtDesignmat, &QLineEdit::textEdited, this, [this] { m_designTyped = true; });
    connect(c.spinner1, &QSpinBox::valueChanged, this, [this] { syncUrgencyBox(); });
    connect(c.txtNiveaudurg, &QLineEdit::textEdited, this, [this](const QString& t) { urgencyTyped(t); });
}

bool PanvrnForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_card.combo2 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        clearMachine();
        return true;
    }
    return EntityFormSet::eventFilter(watched, event);
}

// ------------------------------------------------------------ the urgency

// txtNiveaudurg shows the spinner's level as "3/5".
void PanvrnForm::syncUrgencyBox() {
    const QSignalBlocker quiet(m_card.txtNiveaudurg);
    m_card.txtNiveaudurg->setText(QString::number(m_card.spinner1->value()) + QStringLiteral("/5"));
}

// A level typed in the box goes to the spinner; a digit that is no level
// is not taken.
void PanvrnForm::urgencyTyped(const QString& text) {
    bool ok = false;
    const int level = text.left(1).toInt(&ok);
    if (ok && level >= kLowestLevel && level <= kHighestLevel) m_card.spinner1->setValue(level);
    else syncUrgencyBox();
}

// ------------------------------------------------------------ the machine and its components

// Every component, in record order: the list shows its reference, type
// and designation; choosing one makes its host the breakdown's machine.
void PanvrnForm::reloadComponents() {
    m_components.clear();
    xbase::Status st = m_views.composan->forEachRow([&](const xbase::Row& row) -> xbase::Result<xbase::Visit> {
        ComponentChoice choice;
        for (auto [field, into] : {std::pair{"refmat", &choice.refmat}, std::pair{"refpc", &choice.refpc},
                                   std::pair{"typemat", &choice.typemat}, std::pair{"designmat", &choice.designmat}}) {
            auto value = row.text(field);
            if (!value) return value.status();
            *into = QString::fromStdString(*value).trimmed();
        }
        if (!choice.refmat.isEmpty()) m_components.push_back(std::move(choice));
        return xbase::Visit::kContinue;
    });
    if (!st) showError(st);
    const QSignalBlocker quiet(m_card.combo2);
    m_card.combo2->clear();
    for (const ComponentChoice& c : m_components)
        m_card.combo2->addItem(c.refmat + QStringLiteral("  ") + c.typemat + QStringLiteral("  ") + c.designmat);
    showComponentOf(machineCode());
}

QString PanvrnForm::machineCode() const {
    return m_card.txtRefmatos->text().trimmed();
}

void PanvrnForm::setMachineCode(const QString& refmat) {
    if (refmat.trimmed() != machineCode()) m_designTyped = false;
    m_card.txtRefmatos->setText(refmat);
    if (recordform::FieldBinding* binding = recordPage().binding(m_card.txtRefmatos)) binding->setDirty(true);
}

// The list stands on the component chosen, or else on the first component
// of the machine (none for a machine without components).
void PanvrnForm::showComponentOf(const QString& machine) {
    const QSignalBlocker quiet(m_card.combo2);
    const int at = m_card.combo2->currentIndex();
    if (at >= 0 && size_t(at) < m_components.size() && m_components[size_t(at)].refpc == machine &&
        !machine.isEmpty())
        return;
    int first = -1;
    for (size_t i = 0; i < m_components.size() && first < 0 && !machine.isEmpty(); ++i)
        if (m_components[i].refpc == machine) first = int(i);
    m_card.combo2->setCurrentIndex(first);
}

// The machine boxes and the two labels follow the machine code; a
// designation the user is typing stays until the machine changes.
void PanvrnForm::showMachine() {
    const BreakdownCard& c = m_card;
    xbase::View& machine = *m_views.materiel;
    const bool found = positionOn(machine, "refmat", machineCode());
    const bool typing = mode() == recordform::Mode::kEdit && m_designTyped;
    if (!typing) c.txtDesignmat->setText(found ? currentText(machine, "designmat") : QString());
    const bool typed = found && positionOn(*m_views.types1, "type", currentText(machine, "typemat"));
    c.txtDesign->setText(typed ? currentText(*m_views.types1, "design") : QString());
    for (QLineEdit* box : {c.txtDesign, c.txtDesignmat}) box->setCursorPosition(0);
    auto warranty = found ? machine.date("fingar") : xbase::Result<xbase::Date>(xbase::Date());
    const QDate today = context().clock().today();
    const auto end = warranty && !warranty->isEmpty() ? QDate(warranty->year(), warranty->month(), warranty->day())
                                                      : QDate();
    c.lblsgar->setVisible(end.isValid() && end >= today);
    c.lblscrt->setVisible(found && !currentText(machine, "refmaint").isEmpty());
    showComponentOf(machineCode());
}

// Combo2's validation: the component's machine becomes the breakdown's,
// the fault names the component, and the component is the one broken
// down (the row chosen, not the first of its machine).
void PanvrnForm::chooseComponent(int listRow) {
    if (listRow < 0 || size_t(listRow) >= m_components.size()) return;
    const ComponentChoice chosen = m_components[size_t(listRow)];
    setMachineCode(chosen.refpc);
    {
        const QSignalBlocker quiet(m_card.combo2);
        m_card.combo2->setCurrentIndex(listRow);
    }
    const bool typed = positionOn(*m_views.types, "type", chosen.typemat);
    setFault((typed ? currentText(*m_views.types, "design") : QString()) + QStringLiteral(" : ") + chosen.designmat);
    setComponent(chosen.refmat);
    refresh();
}

// Del: no machine, and so no component of it.
void PanvrnForm::clearMachine() {
    setMachineCode(QString());
    m_card.txtrefcomp->clear();
    refresh();
}

// ------------------------------------------------------------ the declaration (core::BreakdownTarget)

// The list's value given: it stands on the machine's first component, which
// fills the fault and the component as a choice does; a machine without
// components is the breakdown's machine all the same.
void PanvrnForm::chooseMachine(const QString& refmat) {
    if (mode() != recordform::Mode::kEdit) return;
    for (size_t i = 0; i < m_components.size(); ++i) {
        if (m_components[i].refpc == refmat.trimmed()) {
            chooseComponent(int(i));
            return;
        }
    }
    setMachineCode(refmat);
    refresh();
}

void PanvrnForm::setFault(const QString& text) {
    m_card.edtAnomalie->setPlainText(text);
    if (recordform::FieldBinding* binding = recordPage().binding(m_card.edtAnomalie)) binding->setDirty(true);
}

void PanvrnForm::setComponent(const QString& refmat) {
    m_card.txtrefcomp->setText(refmat);
}

void PanvrnForm::pressSave() {
    static_cast<void>(save());  // a refusal keeps the page in edit mode, as the declaration wants
}

// ------------------------------------------------------------ the buttons

void PanvrnForm::repair() {
    if (mode() != recordform::Mode::kEdit) return;
    const QDate today = context().clock().today();
    if (recordform::FieldBinding* date = recordPage().binding(m_card.txtDateinterv)) {
        auto day = xbase::Date::fromYmd(today.year(), today.month(), today.day());
        date->show(day ? xbase::Value(*day) : xbase::Value(xbase::Date()));
        date->setDirty(true);
    }
    m_card.edtInterventi->setPlainText(QStringLiteral("Réparé"));
    if (recordform::FieldBinding* done = recordPage().binding(m_card.edtInterventi)) done->setDirty(true);
    m_card.edtInterventi->setFocus();
    m_card.cmdReparer->hide();
}

void PanvrnForm::createMachine() {
    createReferenceIn(QString::fromUtf8(core::kMaterielvrn.module), true);
}

void PanvrnForm::createUser() {
    createReferenceIn(QString::fromUtf8(core::kUtilivrn.module), true);
}

// ------------------------------------------------------------ hooks

void PanvrnForm::afterModify() {
    m_card.cmdReparer->show();
    // The component of an earlier breakdown is never this one's.
    m_card.txtrefcomp->clear();
    m_designTyped = false;
    reloadComponents();
}

// A new breakdown: noticed today, no machine chosen yet, urgency 0 until
// the user gives one.
void PanvrnForm::afterNew(bool made) {
    if (!made) return;
    m_card.cmdReparer->hide();
    m_card.txtrefcomp->clear();
    m_designTyped = false;
    reloadComponents();
    const QDate today = context().clock().today();
    if (recordform::FieldBinding* date = recordPage().binding(m_card.txtDatepanne)) {
        auto day = xbase::Date::fromYmd(today.year(), today.month(), today.day());
        if (day) date->show(xbase::Value(*day));
        date->setDirty(true);
    }
    refresh();
    m_card.combo2->setFocus();
}

bool PanvrnForm::beforeSave(recordform::SaveContext& context) {
    m_endsDeletion = context.endsDeletion;
    if (m_endsDeletion) return true;
    if (m_card.spinner1->value() == 0) {
        this->context().dialogs().inform(forms::MessageIcon::kExclamation, kIncomplete, kNoUrgency);
        m_card.spinner1->setFocus();
        return false;
    }
    return true;
}

// The flags (and a designation typed for the machine) go in the
// breakdown's own commit: all of it is written, or none.
xbase::Status PanvrnForm::stageWithSave(std::vector<xbase::View*>& views) {
    if (m_endsDeletion) return {};
    views = {m_views.composan, m_views.materiel};
    auto machine = mainView().text("refmatos");
    auto repaired = mainView().date("dateinterv");
    if (!machine) return machine.status();
    if (!repaired) return repaired.status();
    GARDALIS_RETURN_IF_ERROR(repaired->isEmpty()
                                 ? flagOpenBreakdown(*m_views.materiel, *m_views.composan, *machine,
                                                     text(m_card.txtrefcomp))
                                 : clearBreakdownFlags(*m_views.materiel, *m_views.composan, *machine));
    if (m_designTyped && positionOn(*m_views.materiel, "refmat", QString::fromStdString(*machine)))
        GARDALIS_RETURN_IF_ERROR(m_views.materiel->set("designmat", xbase::Value(text(m_card.txtDesignmat))));
    return {};
}

void PanvrnForm::afterSave(const recordform::SaveContext& context, const recordform::SaveOutcome& outcome) {
    m_endsDeletion = false;
    if (!outcome.saved || context.endsDeletion) return;
    m_card.cmdReparer->hide();
    m_card.txtrefcomp->clear();
    m_designTyped = false;
    refresh();
}

void PanvrnForm::afterCancel() {
    m_card.cmdReparer->hide();
    m_card.txtrefcomp->clear();
    m_designTyped = false;
    refresh();
}

// A deleted breakdown clears what a repair clears, in the deletion's commit.
xbase::Status PanvrnForm::stageWithDeletion(std::vector<xbase::View*>& views) {
    views = {m_views.composan, m_views.materiel};
    auto machine = mainView().text("refmatos");
    if (!machine) return machine.status();
    return clearBreakdownFlags(*m_views.materiel, *m_views.composan, *machine);
}

}  // namespace gardalis::records
