/*
 * Runs the form for components: a list, a record card, and links to the machines, rooms and
 * suppliers forms. openDataEnvironment opens the views and relates them, so that the current
 * component brings along its type, brand, supplier, host machine and that machine's room.
 * buildRecordPage then creates the card and ties its boxes to the component's fields and to
 * lookups over those views, so the views must be open first. After that the hooks adjust the card
 * as the record is refreshed, modified, saved or cancelled.
 */
#include "inventory/compvrn_form.h"

#include <QLocale>

#include "core/context/app_context.h"
#include "core/context/named_forms.h"
#include "recordform/view_text.h"
#include "recordform/data_environment.h"

namespace gardalis::inventory {

using namespace recordform;

namespace {

using xbase::Buffering;
using xbase::CompareOp;

constexpr Buffering kTable = kBuffered;
constexpr Buffering kNone = kUnbuffered;
// Several tables are opened twice under different aliases. The plain alias follows the current
// component through kRelations, while the one ending in 1 feeds a drop-down list, so reading
// through a list does not move the related record.
const ViewSpec<ComponentViews> kViews[] = {
    {&ComponentViews::composan, "composan", "composan", "", kTable},
    {&ComponentViews::types, "types", "types", "", kTable},
    {&ComponentViews::marques, "marques", "marques", "", kTable},
    {&ComponentViews::fourniss, "fourniss", "fourniss", "", kTable},
    {&ComponentViews::materiel, "materiel", "materiel", "", kTable},
    {&ComponentViews::types1, "types1", "types", "type", kNone},
    {&ComponentViews::marques1, "marques1", "marques", "marque", kNone},
    {&ComponentViews::fourniss1, "fourniss1", "fourniss", "nomfour", kNone},
    {&ComponentViews::salles, "salles", "salles", "numsalle", kTable},
    {&ComponentViews::materiel1, "materiel1", "materiel", "typemat", kTable},
    {&ComponentViews::categori, "categori", "categori", "", kNone},
};

// The last relation starts from materiel, not composan: a component has no room of its own here.
// Its refpc finds the machine by refmat, and that machine's numsalle finds the room, so moving a
// machine changes the room shown for its components.
const RelationSpec<ComponentViews> kRelations[] = {
    {&ComponentViews::composan, "typemat", &ComponentViews::types, "type"},
    {&ComponentViews::composan, "marque", &ComponentViews::marques, "marque"},
    {&ComponentViews::composan, "reffour", &ComponentViews::fourniss, "reffour"},
    {&ComponentViews::composan, "refpc", &ComponentViews::materiel, "refmat"},
    {&ComponentViews::materiel, "numsalle", &ComponentViews::salles, "numsalle"},
};

constexpr int kCommentColumn = 4;
const QColor kBrokenDown(255, 128, 128);
const QColor kWhite(255, 255, 255);

}  // namespace

CompvrnForm::CompvrnForm(core::AppContext& ctx) : EntityFormSet(ctx) {}

CompvrnForm::~CompvrnForm() = default;

// Column positions matter: counted from 0, with the empty heading at 12 included, "En panne"
// stands at 13, the index rowBackground reads. A column inserted before it requires that index to
// change too.
recordform::FormDefinition CompvrnForm::definition() const {
    return {QStringLiteral("Composants"),
            {QStringLiteral("Référence"), QStringLiteral("Type"), QStringLiteral("Désignation"),
             QStringLiteral("Détail/Commentaires"), QStringLiteral("Marque"), QStringLiteral("N° de série"),
             QStringLiteral("Fournisseur"), QStringLiteral("Date d'achat"), QStringLiteral("Prix d'achat"),
             QStringLiteral("Prix en Euro"), QStringLiteral("Amortissement"), QStringLiteral("Fin de garantie"),
             QString(), QStringLiteral("En panne"), QStringLiteral("Ref. Machine")},
            QStringLiteral("nbcomp"),
            QStringLiteral("COMP")};
}

// Stops at the first view, relation or filter that fails and hands the error back; otherwise
// returns composan, the view of the components themselves.
xbase::Result<xbase::View*> CompvrnForm::openDataEnvironment(xbase::Session& session) {
    GARDALIS_RETURN_IF_ERROR(openAndRelate(
        kViews, kRelations, m_views,
        [&](const QString& table, const QString& alias, Buffering b) { return openTable(session, table, alias, b); }));
    // Limits the types offered for choice to the category "comp". The related view types gets no
    // such filter here, so the wording of a component's present type is not subject to it.
    GARDALIS_RETURN_IF_ERROR(m_views.types1->setFilter({{"categ", CompareOp::kEqual, std::string("comp"), {}}}));
    return m_views.composan;
}

// A row too short to hold the flag, or one whose value is not a bool, is painted white like a
// working component: with 13 values the last index is 12, so the test 13 > 13 fails and nothing is
// read.
QColor CompvrnForm::rowBackground(const grid::RowData& row) const {
    constexpr size_t kPanne = 13;
    const auto* broken = row.values.size() > kPanne ? std::get_if<bool>(&row.values[kPanne]) : nullptr;
    return broken && *broken ? kBrokenDown : kWhite;
}

// Pairs each related view with the component field that holds its key, which lets a report print a
// wording in place of a code. The names in the last argument are those of composan, hence refpc
// for materiel although its own key is refmat.
void CompvrnForm::offerRelatedTables(report::ViewRowSource& rows) {
    rows.addLookup(QStringLiteral("types"), *m_views.types, QStringLiteral("typemat"));
    rows.addLookup(QStringLiteral("marques"), *m_views.marques, QStringLiteral("marque"));
    rows.addLookup(QStringLiteral("fourniss"), *m_views.fourniss, QStringLiteral("reffour"));
    rows.addLookup(QStringLiteral("materiel"), *m_views.materiel, QStringLiteral("refpc"));
}

// ------------------------------------------------------------ the card

void CompvrnForm::buildRecordPage(recordform::RecordPage& page) {
    // The card comes first because the steps after it read its pointers. The views must already be
    // open, since types1, categori and marques1 are dereferenced here.
    buildComponentCard(&page, m_card);
    bindCard();
    makeLookups();
    m_price = addPricePair(m_card.txtPxmat, m_card.txtPxeuro, recordform::PriceRule::kFillIfEmpty);
    // The dialogs keep the code tables; the user then picks from the card's lists.
    m_choixtypes12 = addPickList<recordform::ChoixTypes>(nullptr, QStringLiteral("Choixtypes12"), *m_views.types1,
                                                         *m_views.categori);
    // The same value as the filter on types1: a type filed under another category would fall
    // outside that filter and so be missing from Combo4's list.
    m_choixtypes12->defaultCategory = QStringLiteral("comp");
    m_choixmarques12 =
        addPickList<recordform::ChoixMarques>(nullptr, QStringLiteral("Choixmarques12"), *m_views.marques1);
}

// Only the fields stored in the component are bound. The wording boxes such as txtDesign and
// txtNomfour are left out because the lookups fill them from other tables.
void CompvrnForm::bindCard() {
    const ComponentCard& c = m_card;
    const std::pair<QWidget*, const char*> bound[] = {
        {c.txtDesignmat, "designmat"}, {c.txtTypemat, "typemat"}, {c.txtMarque, "marque"},
        {c.txtRefconstr, "refconstr"}, {c.txtReffour, "reffour"}, {c.txtDachat, "dachat"},
        {c.txtPxmat, "pxmat"},         {c.txtPxeuro, "pxeuro"},   {c.txtAmortis, "amortis"},
        {c.txtFingar, "fingar"},       {c.txtRefpc, "refpc"},     {c.edtComment, "comment"}};
    // A binding that fails is reported and the loop goes on, so one bad field does not leave the
    // later controls unbound.
    for (const auto& [control, field] : bound)
        if (xbase::Status st = recordPage().bind(control, mainView(), QString::fromLatin1(field)); !st) showError(st);
}

// Each lookup joins a code box and its drop-down list to two views: the related one, where the
// code's wording is found, and the list one, which supplies the choices. The wording boxes and
// their fields are given in matching order.
void CompvrnForm::makeLookups() {
    const ComponentCard& c = m_card;
    const ComponentViews& v = m_views;
    m_lookups.type = addLookup({c.txtTypemat, c.combo4, {c.txtDesign}, v.types, QStringLiteral("type"),
                                fieldNames({"design"}), v.types1, fieldNames({"type", "design"})});
    m_lookups.brand = addLookup({c.txtMarque, c.combo3, {c.txtDetail}, v.marques, QStringLiteral("marque"),
                                 fieldNames({"detail"}), v.marques1, fieldNames({"marque", "detail"})});
    m_lookups.supplier = addLookup({c.txtReffour, c.combo1, {c.txtNomfour}, v.fourniss, QStringLiteral("reffour"),
                                    fieldNames({"nomfour"}), v.fourniss1, fieldNames({"reffour", "nomfour"})});
    // The one lookup here with two wording boxes: designmat goes to txtMachine and numsalle to
    // Text1. drillToRoom later reads the room number from that box.
    m_lookups.host = addLookup({c.txtRefpc, c.combo2, {c.txtMachine, c.text1}, v.materiel, QStringLiteral("refmat"),
                                fieldNames({"designmat", "numsalle"}), v.materiel1,
                                fieldNames({"refmat", "typemat", "designmat"})});
}

// The card's controls must exist by now, as connect takes their pointers at once. The two dialogs
// are reached through this only when a button is clicked.
void CompvrnForm::connectCard() {
    connect(m_card.lblSalle, &recordform::DrillLabel::clicked, this, [this] { drillToRoom(); });
    connect(m_card.lblMachine, &recordform::DrillLabel::clicked, this, [this] { drillToMachine(); });
    connect(m_card.lblFournisseur, &recordform::DrillLabel::clicked, this, [this] { drillToSupplier(); });
    connect(m_card.cmdPlus4, &QPushButton::clicked, this, [this] { createMachine(); });
    connect(m_card.command1, &QPushButton::clicked, this, [this] { createSupplier(); });
    connect(m_card.cmdPlus, &QPushButton::clicked, this, [this] { m_choixtypes12->showOver(); });
    connect(m_card.cmdPlus2, &QPushButton::clicked, this, [this] { m_choixmarques12->showOver(); });
    // The memo column sorts nothing and takes no condition.
    grid().setHeaderClickOverride(kCommentColumn, [this] {
        context().dialogs().inform(forms::MessageIcon::kExclamation, QString(),
                                   QStringLiteral("Pas de tri possible sur un champ memo"));
    });
}

// ------------------------------------------------------------ hooks

void CompvrnForm::afterEntityInit() {
    connectCard();
}

void CompvrnForm::afterEntityRefresh() {
    m_card.lblPanne->setVisible(currentFlag(mainView(), "panne"));
    // The room of the host machine, through the machine the lookup found.
    m_card.text2->setText(m_lookups.host->found() ? currentText(*m_views.salles, "detsalle") : QString());
    if (mode() == recordform::Mode::kView) showLongDates();
}

// Dates read in full in view mode ("mardi 5 mars 2002"); edit mode
// shows them as they are typed, day first.
void CompvrnForm::showLongDates() {
    // The locale is fixed to French, so day and month names do not depend on the settings of the
    // computer.
    const QLocale french(QLocale::French, QLocale::France);
    for (auto [box, field] : {std::pair{m_card.txtDachat, "dachat"}, std::pair{m_card.txtFingar, "fingar"}}) {
        auto value = mainView().get(field);
        const auto* date = value ? std::get_if<xbase::Date>(&*value) : nullptr;
        QString text;
        // A failed read, a value that is not a date and an empty date all leave the text empty,
        // which clears the box instead of keeping the previous record's date.
        if (date && !date->isEmpty()) {
            int y = 0, m = 0, d = 0;
            date->toYmd(&y, &m, &d);
            text = french.toString(QDate(y, m, d), QStringLiteral("dddd d MMMM yyyy"));
        }
        box->setText(text);
        // setText leaves the cursor at the end, which would scroll a date too long for the box out
        // of sight on the left; position 0 keeps the weekday visible.
        box->setCursorPosition(0);
    }
}

void CompvrnForm::showEditLabels(bool edit) {
    m_card.lbltype->setVisible(edit);
    m_card.lbldesign->setVisible(edit);
}

void CompvrnForm::afterModify() {
    showEditLabels(true);
    // The lists are read again as editing starts, so that the choices reflect the tables at that
    // moment and not when the form was opened.
    for (const auto& lookup : lookups()) lookup->reloadList();
}

void CompvrnForm::afterNew(bool made) {
    if (made) m_card.txtDesignmat->setFocus();
}

// A save that did not go through leaves the captions up, since the user still has the entry to
// correct.
void CompvrnForm::afterSave(const recordform::SaveContext&, const recordform::SaveOutcome& outcome) {
    if (outcome.saved) showEditLabels(false);
}

void CompvrnForm::afterCancel() {
    showEditLabels(false);
}

// ------------------------------------------------------------ add-component

void CompvrnForm::addComponentTo(const QString& machine) {
    // The opening on a new record has begun it; called alone, it begins one.
    if (mode() != recordform::Mode::kEdit) {
        putRecordPageFirst();
        // When no record could be begun, nothing has been locked yet, so the form stays usable as
        // it was.
        if (!newRecord()) return;
    }
    // Edit mode holds the form (list page, navigation and close button
    // locked) until Valider or Annuler; New stays disabled afterwards.
    setListPageEnabled(false);
    setNewEnabled(false);
    refresh();
    m_lookups.host->takeCode(machine);
    // Repeated because refresh and takeCode have run since the first call; New ends up disabled
    // whatever they did to the buttons.
    setNewEnabled(false);
}

// ------------------------------------------------------------ links

void CompvrnForm::drillToRoom() {
    // The number comes from the box filled by the host lookup, so the room opened is that of the
    // host machine.
    drillDown(QString::fromUtf8(core::kSallvrn.module), QStringLiteral("numsalle"), m_card.text1->text());
}

// No condition: a component in no machine opens the machines form on an
// empty selection (a blank key finds no machine).
void CompvrnForm::drillToMachine() {
    recordform::openForm(context(), recordform::Opening::drillDown(
                                        QString::fromUtf8(core::kMaterielvrn.module),
                                        {{QStringLiteral("refmat"), m_card.txtRefpc->text().trimmed().toStdString()}}));
}

void CompvrnForm::drillToSupplier() {
    // The name is tested, not the hidden code: a code that matches no supplier shows no name, and
    // the click then does nothing.
    if (m_card.txtNomfour->text().trimmed().isEmpty()) return;
    drillDown(QString::fromUtf8(core::kFournvrn.module), QStringLiteral("reffour"), m_card.txtReffour->text());
}

// Machines and suppliers are created in their own forms, opened by module name, whereas types and
// brands are kept in dialogs over this form's own list views.
void CompvrnForm::createMachine() {
    createReferenceIn(QString::fromUtf8(core::kMaterielvrn.module), true);
}

void CompvrnForm::createSupplier() {
    createReferenceIn(QString::fromUtf8(core::kFournvrn.module), true);
}

}  // namespace gardalis::inventory
