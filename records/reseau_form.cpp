/*
 * Edits connections between two machines, a server and a station, each stored as a machine code.
 * On the card a hidden box per end holds the code, and a lookup matches it to a row of that end's
 * machine view. Relations carry that row on to its type and room, which afterEntityRefresh reads
 * into the display boxes. The list resolves the same codes separately through materiel3. The card
 * and its lookups must be built before afterEntityInit connects their signals.
 */
#include "records/reseau_form.h"

#include <QHeaderView>

#include "core/context/app_context.h"
#include "core/context/named_forms.h"
#include "recordform/data_environment.h"
#include "recordform/nested_cell.h"
#include "recordform/view_text.h"

namespace gardalis::records {

namespace {

using recordform::currentText;
using recordform::fieldNames;
using recordform::kBuffered;
using recordform::kUnbuffered;

// Each end has its own trio of machine, type and room views, because server and station usually
// stand on different rows at once. materiel2 feeds both drop-down lists, and its numsalle order
// groups the machines by room.
const recordform::ViewSpec<NetworkViews> kViews[] = {
    {&NetworkViews::reseau, "reseau", "reseau", "", kBuffered},
    {&NetworkViews::materiel, "materiel", "materiel", "refmat", kBuffered},
    {&NetworkViews::types, "types", "types", "", kBuffered},
    {&NetworkViews::salles, "salles", "salles", "", kBuffered},
    {&NetworkViews::materiel1, "materiel1", "materiel", "refmat", kBuffered},
    {&NetworkViews::types1, "types1", "types", "", kBuffered},
    {&NetworkViews::salles1, "salles1", "salles", "", kBuffered},
    {&NetworkViews::materiel2, "materiel2", "materiel", "numsalle", kBuffered},
    {&NetworkViews::materiel3, "materiel3", "materiel", "refmat", kUnbuffered},
};

const recordform::RelationSpec<NetworkViews> kRelations[] = {
    {&NetworkViews::materiel, "typemat", &NetworkViews::types, "type"},
    {&NetworkViews::materiel, "numsalle", &NetworkViews::salles, "numsalle"},
    {&NetworkViews::materiel1, "typemat", &NetworkViews::types1, "type"},
    {&NetworkViews::materiel1, "numsalle", &NetworkViews::salles1, "numsalle"},
};

// Design pixels, multiplied by the fit ratio before use: at 1.25 a column is 500 wide and its
// reference cell 75.
constexpr int kEndColumnWidth = 400;
constexpr int kReferenceWidth = 60;

QString module(const core::NamedForm& form) {
    return QString::fromUtf8(form.module);
}

// The child's row when it is the one the code names (a blank code names none).
QString relatedText(xbase::View& child, const char* keyField, const QString& code, const char* field) {
    // A related view may stand on a row that does not match, and its text would then be wrong for
    // this machine. With code "pc" and the view on "mac", the result is blank.
    if (code.isEmpty() || currentText(child, keyField) != code) return {};
    return currentText(child, field);
}

}  // namespace

// Surrounding blanks are ignored but case counts: "pc " passes and "PC" does not.
bool connectableType(const QString& typeCode) {
    const QString code = typeCode.trimmed();
    return code == QLatin1String("pc") || code == QLatin1String("mac") || code == QLatin1String("serv");
}

ReseauForm::ReseauForm(core::AppContext& ctx) : EntityFormSet(ctx) {}

ReseauForm::~ReseauForm() = default;

recordform::FormDefinition ReseauForm::definition() const {
    recordform::FormDefinition d;
    d.caption = QString::fromUtf8(core::kReseau.caption);
    d.columnCaptions = {QStringLiteral("Serveur"), QStringLiteral("Station")};
    // Named as soncompteur; a connection takes no number.
    d.counter = QStringLiteral("nbres");
    d.layoutPrefix = QStringLiteral("RES");
    return d;
}

xbase::Result<xbase::View*> ReseauForm::openDataEnvironment(xbase::Session& session) {
    GARDALIS_RETURN_IF_ERROR(recordform::openAndRelate(
        kViews, kRelations, m_views,
        [&](const QString& table, const QString& alias, xbase::Buffering b) { return openTable(session, table, alias, b); }));
    return m_views.reseau;
}

void ReseauForm::offerRelatedTables(report::ViewRowSource& rows) {
    // Each end is matched by its own field of the connection: refserv leads to materiel, refpost
    // to materiel1.
    rows.addLookup(QStringLiteral("materiel"), *m_views.materiel, QStringLiteral("refserv"));
    rows.addLookup(QStringLiteral("materiel1"), *m_views.materiel1, QStringLiteral("refpost"));
}

// ------------------------------------------------------------ the list

// The framework's initialisation, its two columns then fixed at 400
// pixels, each a machine's reference and designation; rows fixed too.
void ReseauForm::initialiseStep() {
    frameworkInitialise();
    QHeaderView* header = grid().horizontalHeader();
    const int width = int(kEndColumnWidth * fitFactors().ratio());
    for (int column : {1, 2}) {
        // Column 1 is the server and column 2 the station, as in the captions. The grid owns both
        // delegates, and their callback runs only when texts are needed.
        grid().setItemDelegateForColumn(
            column, new recordform::NestedCellDelegate([this](const QString& code) { return machineCells(code); },
                                                       {int(kReferenceWidth * fitFactors().ratio())}, &grid()));
        // Fixed stops the user from dragging the column edge; resizeSection still works from code.
        header->setSectionResizeMode(column, QHeaderView::Fixed);
        header->resizeSection(column, width);
    }
    grid().verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

QStringList ReseauForm::machineCells(const QString& code) {
    // Created on first use, when materiel3 must already be open, then reused for both columns.
    if (!m_machineCells) m_machineCells = std::make_unique<recordform::KeyedCells>(*m_views.materiel3, "refmat", "designmat");
    return m_machineCells->cells(code);
}

// ------------------------------------------------------------ the card

void ReseauForm::buildRecordPage(recordform::RecordPage& page) {
    // The boxes have to exist before they are bound, and the lookups take pointers to them and to
    // the lists.
    buildNetworkCard(&page, m_card);
    bindCard();
    makeLookups();
}

void ReseauForm::bindCard() {
    // An error on one box is shown and the other is still bound.
    for (const auto& [box, field] : {std::pair{m_card.server.txtRef, "refserv"}, std::pair{m_card.station.txtRef, "refpost"}})
        if (xbase::Status st = recordPage().bind(box, mainView(), QString::fromLatin1(field)); !st) showError(st);
}

// Both lists offer the machines of the three types, room by room; the
// same machine may be chosen on both sides.
void ReseauForm::makeLookups() {
    // Only the boxes, the list and the machine view differ between the ends; the offered rows come
    // from materiel2 for both.
    auto setup = [this](EndControls& end, xbase::View* machine) {
        recordform::LookupSetup s{end.txtRef,
                                  end.list,
                                  {end.txtDesignmat},
                                  machine,
                                  QStringLiteral("refmat"),
                                  fieldNames({"designmat"}),
                                  m_views.materiel2,
                                  fieldNames({"refmat", "typemat", "designmat", "numsalle"}),
                                  {},
                                  {}};
        // Cell 1 is typemat, second in the field list above, so reordering that list would break
        // the test. A row too short to have it gives an empty type and is not offered.
        s.offered = [](const QStringList& cells) { return connectableType(cells.value(1)); };
        return s;
    };
    m_server = addLookup(setup(m_card.server, m_views.materiel));
    m_station = addLookup(setup(m_card.station, m_views.materiel1));
}

// Requires m_server and m_station, which makeLookups sets. The handlers keep pointers to the two
// ends inside m_card, not copies, so they read the boxes as they are at the click.
void ReseauForm::connectCard() {
    for (EndControls* end : {&m_card.server, &m_card.station}) {
        connect(end->machineLabel, &recordform::DrillLabel::clicked, this, [this, end] { drillToMachine(*end); });
        connect(end->roomLabel, &recordform::DrillLabel::clicked, this, [this, end] { drillToRoom(*end); });
        connect(end->plus, &QPushButton::clicked, this, [this] { createMachine(); });
    }
    // "Fiche N°" shows the server chosen, and a server typed there is chosen.
    connect(m_server, &recordform::LookupField::codeChanged, this, [this](const QString& code) {
        // setText does not emit textEdited, so this cannot loop back into takeCode below. The
        // comparison also leaves the text and cursor alone while the user types the same code.
        if (recordPage().txtref->text().trimmed() != code) recordPage().txtref->setText(code);
    });
    connect(recordPage().txtref, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_server->takeCode(text.trimmed()); });
    // A newly chosen code changes the machine's type and room as well, so both ends are shown
    // again.
    for (recordform::LookupField* lookup : {m_server, m_station})
        connect(lookup, &recordform::LookupField::codeChanged, this, [this] { afterEntityRefresh(); });
}

void ReseauForm::afterEntityInit() {
    connectCard();
}

void ReseauForm::afterEntityRefresh() {
    if (m_machineCells) m_machineCells->clear();  // another form may have renamed a machine
    // The views passed must belong to the same end: types and salles follow materiel, types1 and
    // salles1 follow materiel1.
    showEnd(m_card.server, *m_server, *m_views.types, *m_views.salles, *m_views.materiel);
    showEnd(m_card.station, *m_station, *m_views.types1, *m_views.salles1, *m_views.materiel1);
}

// The type and room of the machine the lookup found; blank without one.
void ReseauForm::showEnd(const EndControls& end, const recordform::LookupField& lookup, xbase::View& types,
                         xbase::View& rooms, xbase::View& machine) {
    // Without a match the machine view may still stand on some other row, so its type and room are
    // not read.
    const bool found = lookup.found();
    const QString type = found ? currentText(machine, "typemat") : QString();
    const QString room = found ? currentText(machine, "numsalle") : QString();
    end.txtDesign->setText(relatedText(types, "type", type, "design"));
    end.txtNumsalle->setText(relatedText(rooms, "numsalle", room, "numsalle"));
    end.txtDetsalle->setText(relatedText(rooms, "numsalle", room, "detsalle"));
    // Long texts would otherwise show their end instead of their beginning.
    for (QLineEdit* box : {end.txtDesign, end.txtNumsalle, end.txtDetsalle}) box->setCursorPosition(0);
}

// A blank connection, the server to choose first; no key, no number.
bool ReseauForm::newRecordStep() {
    // When the framework refuses the new row, the focus stays where it was.
    if (!frameworkNewRow(QString())) return false;
    m_card.server.list->setFocus();
    return true;
}

// ------------------------------------------------------------ links

// No test of a blank end: the machines form opens on no machine.
void ReseauForm::drillToMachine(const EndControls& end) {
    recordform::openForm(context(), recordform::Opening::drillDown(
                                        module(core::kMaterielvrn),
                                        {{QStringLiteral("refmat"), end.txtRef->text().trimmed().toStdString()}}));
}

// The key is the room number shown on the card, so an end whose room box is blank passes a blank
// key.
void ReseauForm::drillToRoom(const EndControls& end) {
    recordform::openForm(context(), recordform::Opening::drillDown(
                                        module(core::kSallvrn),
                                        {{QStringLiteral("numsalle"), end.txtNumsalle->text().trimmed().toStdString()}}));
}

// Both "+" buttons come here, and the end that was pressed is not passed on.
void ReseauForm::createMachine() {
    createReferenceIn(module(core::kMaterielvrn), true);
}

}  // namespace gardalis::records
