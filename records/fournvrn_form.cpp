/*
 * Shows and edits supplier records and opens mail, web and related lists from the one displayed.
 * Opening the data gives two views of the same table: the main one feeds the list and the bound
 * boxes, the other is read to fill the choice lists. Building the page creates the controls, then
 * binds them, then fills those lists, and each step needs the one before. A choice from a list
 * goes into its box and marks the binding changed, so it is saved like typed text. The links read
 * the boxes as they stand and hand over to another form or the system.
 */
#include "records/fournvrn_form.h"

#include <QUrlQuery>

#include "core/context/app_context.h"
#include "core/context/named_forms.h"
#include "recordform/text_forms.h"
#include "recordform/view_text.h"

namespace gardalis::records {

namespace {

using recordform::Opening;

// Gives 28 captions: 11 for the firm, 4 for each of the 3 contacts, and 5 for the technician, the
// discount and the delay. The technician has no "Fonction", so his captions stand outside the
// loop.
QStringList supplierCaptions() {
    QStringList captions = {QStringLiteral("Référence"),   QStringLiteral("Nom"),
                            QStringLiteral("Adresse"),     QStringLiteral("Ville"),
                            QStringLiteral("Code Postal"), QStringLiteral("B.P."),
                            QStringLiteral("Téléphone"),   QStringLiteral("Télécopie"),
                            QStringLiteral("Type de fournisseur"), QStringLiteral("Adresse E-mail"),
                            QStringLiteral("Adresse Internet")};
    for (int i = 1; i <= 3; ++i) {
        const QString n = QString::number(i);
        captions << QStringLiteral("Sexe ") + n << QStringLiteral("Nom ") + n << QStringLiteral("Fonction ") + n
                 << QStringLiteral("Tél ") + n;
    }
    captions << QStringLiteral("Sexe Technicien") << QStringLiteral("Nom Technicien")
             << QStringLiteral("Tél Technicien") << QStringLiteral("Taux de remise")
             << QStringLiteral("Délais d'intervention");
    return captions;
}

}  // namespace

FournvrnForm::FournvrnForm(core::AppContext& ctx) : EntityFormSet(ctx) {}

FournvrnForm::~FournvrnForm() = default;

recordform::FormDefinition FournvrnForm::definition() const {
    recordform::FormDefinition d;
    d.caption = QString::fromUtf8(core::kFournvrn.caption);
    d.columnCaptions = supplierCaptions();
    d.counter = QStringLiteral("nbfour");
    d.layoutPrefix = QStringLiteral("FOUR");
    return d;
}

// The list in record order; a second alias reads the distinct values.
xbase::Result<xbase::View*> FournvrnForm::openDataEnvironment(xbase::Session& session) {
    auto main = openTable(session, QStringLiteral("fourniss"), QStringLiteral("fourniss"));
    if (!main) return main;
    // It needs a view of its own because fillDistinct changes the order and hides deleted rows.
    // Done on the main view, that would reorder the list the user is looking at.
    auto values = openTable(session, QStringLiteral("fourniss"), QStringLiteral("fourniss1"), xbase::Buffering::kNone);
    if (!values) return values.status();
    // Both members are set once both tables are open, so a failure above leaves them as they were.
    m_fourniss = *main;
    m_values = *values;
    return m_fourniss;
}

// ------------------------------------------------------------ the card

void FournvrnForm::buildRecordPage(recordform::RecordPage& page) {
    buildSupplierCard(&page, m_card);
    bindCard();
    fillChoiceLists();
}

// Works in two passes: first each box is bound to its field, then text forms are put on the
// bindings. The second pass looks up what the first created, so the order matters.
void FournvrnForm::bindCard() {
    const SupplierCard& c = m_card;
    std::vector<std::pair<QLineEdit*, const char*>> bound = {
        {c.txtNomfour, "nomfour"},     {c.txtAdrfour, "adrfour"},   {c.txtCpfour, "cpfour"},
        {c.txtVillefour, "villefour"}, {c.txtBpfour, "bpfour"},     {c.txtTelfour, "telfour"},
        {c.txtFaxfour, "faxfour"},     {c.txtTypefour, "typefour"}, {c.txtEmailfour, "emailfour"},
        {c.txtApefour, "apefour"},     {c.txtRemise, "remise"},     {c.txtDelai, "delai"}};
    // The rows follow the order of m_card.contacts, the technician last. His null function name
    // goes with a null txtSpec, which the loop tests before using the name.
    const char* contactFields[4][4] = {{"sexe1", "vendeur1", "spec1", "tel1"},
                                       {"sexe2", "vendeur2", "spec2", "tel2"},
                                       {"sexe3", "vendeur3", "spec3", "tel3"},
                                       {"sexe4", "technicien", nullptr, "tel4"}};
    for (size_t i = 0; i < 4; ++i) {
        const ContactRow& row = c.contacts[i];
        bound.push_back({row.txtSexe, contactFields[i][0]});
        bound.push_back({row.txtVendeur, contactFields[i][1]});
        if (row.txtSpec) bound.push_back({row.txtSpec, contactFields[i][2]});
        bound.push_back({row.txtTel, contactFields[i][3]});
    }
    // A bind that fails is reported and the loop goes on, so one bad field does not leave the rest
    // of the card unbound.
    for (const auto& [box, field] : bound)
        if (xbase::Status st = recordPage().bind(box, mainView(), QString::fromLatin1(field)); !st) showError(st);

    using recordform::TelephoneStorage;
    // Skips a box for which the page returns no binding, so the calls below need no test of their
    // own.
    auto form = [this](QLineEdit* box, recordform::FieldBinding::TextForm textForm) {
        if (recordform::FieldBinding* binding = recordPage().binding(box)) binding->setTextForm(std::move(textForm));
    };
    // The firm's numbers are stored as their digits, the contacts' with the slashes.
    std::vector<QLineEdit*> phones = {c.txtTelfour, c.txtFaxfour};
    for (QLineEdit* box : phones) form(box, recordform::telephoneForm(TelephoneStorage::kDigits));
    for (const ContactRow& row : c.contacts) {
        form(row.txtTel, recordform::telephoneForm(TelephoneStorage::kSlashed));
        phones.push_back(row.txtTel);
    }
    // The lambda keeps its own copy of the list, since the local one ends with this method. The
    // masks are asked for in edit mode and taken off in any other, for the firm's and the
    // contacts' numbers alike.
    connect(this, &RecordFormSet::modeChanged, this,
            [phones](recordform::Mode mode) { recordform::setTelephoneMasks(phones, mode == recordform::Mode::kEdit); });
    // A rate typed with its unit.
    form(c.txtRemise, {{}, [](const QString& typed) { return QString(typed).remove(QLatin1Char('%')).trimmed(); }});
    std::vector<QLineEdit*> capitals = {c.txtNomfour, c.txtVillefour};
    for (const ContactRow& row : c.contacts) capitals.push_back(row.txtVendeur);
    for (QLineEdit* box : capitals) {
        form(box, recordform::upperCaseForm());
        recordform::showCapitalsAsTyped(box);
    }
}

// Built once when the form opens: a kind or function typed for one
// supplier is offered the next time. Deleted suppliers offer nothing.
void FournvrnForm::fillChoiceLists() {
    // Three function lists for four contact rows: the technician's row has none.
    fillDistinct(m_card.combo1, "typefour");
    const char* specs[] = {"spec1", "spec2", "spec3"};
    for (size_t i = 0; i < 3; ++i) fillDistinct(m_card.contacts[i].functions, specs[i]);
}

// The values of `field` in its tag's order, each once (a blank one first).
void FournvrnForm::fillDistinct(QComboBox* list, const char* field) {
    list->clear();
    // The order brings equal values together, which is why comparing with the previous row is
    // enough. "PC", "PC", "RESEAU" gives two entries; in record order a value could come back
    // later and be listed twice.
    xbase::Status st = m_values->setOrder(field);
    if (st) st = m_values->setShowDeleted(false);
    // Empty until a row has been read, which tells "no row yet" from a blank value. Without that
    // difference a blank first value would not be listed.
    std::optional<std::string> last;
    if (st)
        st = m_values->forEachRow([&](const xbase::Row& row) -> xbase::Result<xbase::Visit> {
            auto text = row.text(field);
            if (!text) return text.status();
            // Trailing spaces are cut before comparing, so "PC" and "PC  " count as one value and
            // the box receives no padding.
            std::string value = *text;
            while (!value.empty() && value.back() == ' ') value.pop_back();
            if (!last || *last != value) list->addItem(QString::fromStdString(value));
            last = value;
            return xbase::Visit::kContinue;
        });
    // After an error the entries already added stay in the list.
    if (!st) showError(st);
    // Qt selects the first entry added to an empty combo box. This clears the choice, so the list
    // does not seem to state the supplier's kind or function.
    list->setCurrentIndex(-1);
}

// The lists are connected through activated, which Qt emits for a user's choice and not for
// changes made by code. Filling or resetting a list therefore writes nothing into the record.
void FournvrnForm::connectCard() {
    const SupplierCard& c = m_card;
    connect(c.lblEmailfour, &recordform::DrillLabel::clicked, this, [this] { writeMail(); });
    connect(c.lblApefour, &recordform::DrillLabel::clicked, this, [this] { openWebSite(); });
    connect(c.command2, &QPushButton::clicked, this, [this] { showMachines(); });
    connect(c.command3, &QPushButton::clicked, this, [this] { showContracts(); });
    std::vector<QComboBox*> lists = {c.combo1};
    for (const ContactRow& row : c.contacts) {
        lists.push_back(row.titles);
        if (row.functions) lists.push_back(row.functions);
    }
    for (QComboBox* list : lists)
        connect(list, &QComboBox::activated, this, [this, list](int entry) { pickFromList(list, entry); });
}

void FournvrnForm::pickFromList(QComboBox* list, int entry) {
    if (entry < 0 || entry >= list->count()) return;
    // The kind's box is the starting assumption, and the loop replaces it when the list belongs to
    // a contact. After a title or function, the focus goes to that contact's name.
    QLineEdit* box = m_card.txtTypefour;
    QWidget* next = nullptr;  // the kind's focus stays
    for (const ContactRow& row : m_card.contacts) {
        if (list == row.titles) box = row.txtSexe;
        if (list == row.functions) box = row.txtSpec;
        if (list == row.titles || list == row.functions) next = row.txtVendeur;
    }
    if (box->isReadOnly()) return;  // the lists serve edit mode only
    box->setText(list->itemText(entry));
    // Text set by code does not raise Qt's textEdited signal, so the binding is told explicitly
    // that its box has changed.
    if (recordform::FieldBinding* binding = recordPage().binding(box)) binding->setDirty(true);
    if (next) next->setFocus();
}

// ------------------------------------------------------------ hooks

void FournvrnForm::afterEntityInit() {
    connectCard();
}

// The "Nom :" label appears here and is hidden again by a successful save or by a cancel.
void FournvrnForm::afterModify() {
    m_card.lblnom->show();
}

// When no record was made, the focus stays where it was.
void FournvrnForm::afterNew(bool made) {
    if (made) m_card.txtNomfour->setFocus();
}

// A refused save stays in edit mode, "Nom :" with it.
void FournvrnForm::afterSave(const recordform::SaveContext&, const recordform::SaveOutcome& outcome) {
    if (outcome.saved) m_card.lblnom->hide();
}

void FournvrnForm::afterCancel() {
    m_card.lblnom->hide();
}

// ------------------------------------------------------------ links

// A new message with its subject and greeting, the address checked and
// encoded; a blank box does nothing.
void FournvrnForm::writeMail() {
    const QString address = m_card.txtEmailfour->text();
    if (address.trimmed().isEmpty()) return;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("Subject"), QStringLiteral("Message Gardalis"));
    query.addQueryItem(QStringLiteral("CC"), QString());
    query.addQueryItem(QStringLiteral("body"), QStringLiteral("Madame, Monsieur,"));
    static_cast<void>(openMailAddress(address, query));  // a refusal has been said
}

void FournvrnForm::openWebSite() {
    const QString address = m_card.txtApefour->text();
    if (address.trimmed().isEmpty()) return;
    static_cast<void>(openWebAddress(address));  // a refusal has been said
}

// The supplier's code is matched against reffour for the machines and numfour for the contracts,
// so each caller passes its own field name.
void FournvrnForm::showMachines() {
    openFilteredOnSupplier(core::kMaterielvrn.module, "reffour");
}

void FournvrnForm::showContracts() {
    openFilteredOnSupplier(core::kContrvrn.module, "numfour");
}

// The target's list of this supplier's rows, its New disabled.
void FournvrnForm::openFilteredOnSupplier(const char* target, const char* field) {
    // The code is read from the reference box, so the filter follows the supplier displayed.
    const QString supplier = recordPage().txtref->text();
    Opening opening = Opening::filteredList(QString::fromUtf8(target),
                                            {{QString::fromLatin1(field), xbase::Value(supplier.toStdString())}});
    opening.filtre = supplier;
    recordform::openForm(context(), opening);
}

}  // namespace gardalis::records
