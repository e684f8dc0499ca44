#include "inventory/compvrn_form.h"

#include <QLocale>

#include "core/context/app_context.h"
#include "core/counters.h"
#include "grid/cell_text.h"
#include "inventory/data_environment.h"
#include "inventory/links.h"
#include "recordform/form_services.h"

namespace gardalis::inventory {

namespace {

using xbase::Buffering;
using xbase::CompareOp;

constexpr Buffering kTable = Buffering::kTable;
constexpr Buffering kNone = Buffering::kNone;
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

CompvrnForm::CompvrnForm(core::AppContext& ctx) : RecordFormSet(ctx) {}

CompvrnForm::~CompvrnForm() = default;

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

xbase::Result<xbase::View*> CompvrnForm::openDataEnvironment(xbase::Session& session) {
    GARDALIS_RETURN_IF_ERROR(openViews(context(), session, kViews, m_views));
    GARDALIS_RETURN_IF_ERROR(relateViews(kRelations, m_views));
    GARDALIS_RETURN_IF_ERROR(m_views.types1->setFilter({{"categ", CompareOp::kEqual, std::string("comp"), {}}}));
    return m_views.composan;
}

QColor CompvrnForm::rowBackground(const grid::RowData& row) const {
    constexpr size_t kPanne = 13;
    const auto* broken = row.values.size() > kPanne ? std::get_if<bool>(&row.values[kPanne]) : nullptr;
    return broken && *broken ? kBrokenDown : kWhite;
}

QString CompvrnForm::currentText(xbase::View& view, const char* field) const {
    const int f = view.table().fieldIndex(field);
    if (f < 0 || view.recno() == 0) return {};
    auto value = view.get(f);
    return value ? grid::valueText(view.table().field(f), *value).trimmed() : QString();
}

// ------------------------------------------------------------ the card

void CompvrnForm::buildRecordPage(recordform::RecordPage& page) {
    buildComponentCard(&page, m_card);
    bindCard();
    makeLookups();
    m_price = std::make_unique<recordform::PricePair>(page, m_card.txtPxmat, m_card.txtPxeuro,
                                                      recordform::PriceRule::kFillIfEmpty, context().dialogs());
}

void CompvrnForm::bindCard() {
    const ComponentCard& c = m_card;
    const std::pair<QWidget*, const char*> bound[] = {
        {c.txtDesignmat, "designmat"}, {c.txtTypemat, "typemat"}, {c.txtMarque, "marque"},
        {c.txtRefconstr, "refconstr"}, {c.txtReffour, "reffour"}, {c.txtDachat, "dachat"},
        {c.txtPxmat, "pxmat"},         {c.txtPxeuro, "pxeuro"},   {c.txtAmortis, "amortis"},
        {c.txtFingar, "fingar"},       {c.txtRefpc, "refpc"},     {c.edtComment, "comment"}};
    for (const auto& [control, field] : bound)
        if (xbase::Status st = recordPage().bind(control, mainView(), QString::fromLatin1(field)); !st) showError(st);
}

void CompvrnForm::makeLookups() {
    const ComponentCard& c = m_card;
    const ComponentViews& v = m_views;
    auto make = [this](LookupSpec spec) { return std::make_unique<LookupField>(*this, std::move(spec)); };
    m_lookups.type = make({c.combo4, c.txtTypemat, QStringLiteral("typemat"), v.types1,
                           {{QStringLiteral("type"), 80}, {QStringLiteral("design"), 250}}, 0, false, v.types,
                           {{c.txtDesign, QStringLiteral("design")}}});
    m_lookups.brand = make({c.combo3, c.txtMarque, QStringLiteral("marque"), v.marques1,
                            {{QStringLiteral("marque"), 35}, {QStringLiteral("detail"), 250}}, 0, false, v.marques,
                            {{c.txtDetail, QStringLiteral("detail")}}});
    m_lookups.supplier = make({c.combo1, c.txtReffour, QStringLiteral("reffour"), v.fourniss1,
                               {{QStringLiteral("reffour"), 35}, {QStringLiteral("nomfour"), 250}}, 0, false,
                               v.fourniss, {{c.txtNomfour, QStringLiteral("nomfour")}}});
    m_lookups.host = make({c.combo2, c.txtRefpc, QStringLiteral("refpc"), v.materiel1,
                           {{QStringLiteral("refmat"), 35}, {QStringLiteral("typemat"), 35},
                            {QStringLiteral("designmat"), 250}},
                           0, false, v.materiel,
                           {{c.txtMachine, QStringLiteral("designmat")},
                            {c.text1, QStringLiteral("numsalle")},
                            {c.text2, QStringLiteral("detsalle"), v.salles}}});
}

void CompvrnForm::connectCard() {
    connect(m_card.lblSalle, &ClickableLabel::clicked, this, [this] { drillToRoom(); });
    connect(m_card.lblMachine, &ClickableLabel::clicked, this, [this] { drillToMachine(); });
    connect(m_card.lblFournisseur, &ClickableLabel::clicked, this, [this] { drillToSupplier(); });
    connect(m_card.cmdPlus4, &QPushButton::clicked, this, [this] { createMachine(); });
    connect(m_card.command1, &QPushButton::clicked, this, [this] { createSupplier(); });
    // The memo column sorts nothing and takes no condition.
    grid().setHeaderClickOverride(kCommentColumn, [this] {
        context().dialogs().inform(forms::MessageIcon::kExclamation, QString(),
                                   QStringLiteral("Pas de tri possible sur un champ memo"));
    });
}

// ------------------------------------------------------------ hooks

void CompvrnForm::afterInit() {
    context().vars().soncompteur = QStringLiteral("nbcomp");
    connectCard();
}

void CompvrnForm::afterRefresh() {
    m_card.lblPanne->setVisible(currentText(mainView(), "panne") == QStringLiteral("Vrai"));
    for (LookupField* lookup : {m_lookups.type.get(), m_lookups.brand.get(), m_lookups.supplier.get(),
                                m_lookups.host.get()})
        lookup->showDescriptions();
    if (mode() == recordform::Mode::kView) showLongDates();
}

// Dates read in full in view mode ("mardi 5 mars 2002"); edit mode
// shows them as they are typed, day first.
void CompvrnForm::showLongDates() {
    const QLocale french(QLocale::French, QLocale::France);
    for (auto [box, field] : {std::pair{m_card.txtDachat, "dachat"}, std::pair{m_card.txtFingar, "fingar"}}) {
        auto value = mainView().get(field);
        const auto* date = value ? std::get_if<xbase::Date>(&*value) : nullptr;
        QString text;
        if (date && !date->isEmpty()) {
            int y = 0, m = 0, d = 0;
            date->toYmd(&y, &m, &d);
            text = french.toString(QDate(y, m, d), QStringLiteral("dddd d MMMM yyyy"));
        }
        box->setText(text);
        box->setCursorPosition(0);
    }
}

void CompvrnForm::showEditLabels(bool edit) {
    m_card.lbltype->setVisible(edit);
    m_card.lbldesign->setVisible(edit);
}

void CompvrnForm::afterModify() {
    showEditLabels(true);
    for (LookupField* lookup : {m_lookups.type.get(), m_lookups.brand.get(), m_lookups.supplier.get(),
                                m_lookups.host.get()})
        lookup->reloadList();
}

void CompvrnForm::afterNew(bool made) {
    if (made) m_card.txtDesignmat->setFocus();
}

void CompvrnForm::afterSave(const recordform::SaveContext&, const recordform::SaveOutcome& outcome) {
    if (outcome.saved) showEditLabels(false);
}

void CompvrnForm::afterCancel() {
    showEditLabels(false);
}

// ------------------------------------------------------------ add-component

void CompvrnForm::addComponentTo(const QString& machine) {
    putRecordPageFirst();
    if (!newRecord()) return;
    // Edit mode holds the form (list page, navigation and close button
    // locked) until Valider or Annuler; New stays disabled afterwards.
    setListPageEnabled(false);
    setNewEnabled(false);
    refresh();
    m_lookups.host->choose(machine);
    setNewEnabled(false);
}

// ------------------------------------------------------------ links

void CompvrnForm::drillToRoom() {
    const QString room = m_card.text1->text().trimmed();
    if (room.isEmpty()) return;
    context().vars().filtre = room;
    drillDown(context(), core::kSallvrn,
              {{QStringLiteral("numsalle"), CompareOp::kEqual,
                fullWidthKey(room, m_views.materiel->table().field(m_views.materiel->table().fieldIndex("numsalle")).width)}});
}

// No condition: a component in no machine opens the machines form on an
// empty selection (the blank key finds no machine).
void CompvrnForm::drillToMachine() {
    const QString machine = m_card.txtRefpc->text().trimmed();
    context().vars().filtre = machine;
    drillDown(context(), core::kMaterielvrn,
              {{QStringLiteral("refmat"), CompareOp::kEqual, fullWidthKey(machine, int(core::kReferenceDigits))}});
}

void CompvrnForm::drillToSupplier() {
    const QString supplier = m_card.txtReffour->text().trimmed();
    if (supplier.isEmpty() || m_card.txtNomfour->text().trimmed().isEmpty()) return;
    context().vars().filtre = supplier;
    drillDown(context(), core::kFournvrn,
              {{QStringLiteral("reffour"), CompareOp::kEqual, fullWidthKey(supplier, int(core::kReferenceDigits))}});
}

void CompvrnForm::createMachine() {
    createReference(context(), core::kMaterielvrn, true);
}

void CompvrnForm::createSupplier() {
    createReference(context(), core::kFournvrn, true);
}

// ------------------------------------------------------------ printing

void CompvrnForm::printList() {
    if (recordform::FormReports* reports = recordform::FormServices::of(context()).reports())
        reports->printList(definition().layoutPrefix, mainView());
}

void CompvrnForm::printRecord() {
    recordform::FormReports* reports = recordform::FormServices::of(context()).reports();
    auto key = mainView().get("refmat");
    if (reports && key && mainView().recno() != 0)
        reports->printCard(definition().layoutPrefix, mainView(), QStringLiteral("refmat"), *key);
}

}  // namespace gardalis::inventory
