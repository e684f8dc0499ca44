/*
 * Runs the record page of the users: it builds and binds the card, shows the three name labels
 * during editing only, and gives a new person a number at save time. newRecordStep starts the row
 * under a placeholder, and beforeSave recognises that placeholder in the key box and replaces it
 * with the result of derivedMatricule. The hooks rely on buildRecordPage having filled m_card
 * first.
 */
#include "records/utilivrn_form.h"

#include <QHeaderView>

#include "core/context/app_context.h"
#include "core/context/named_forms.h"
#include "recordform/text_forms.h"

namespace gardalis::records {

namespace {

constexpr int kQualiteColumn = 12;
const QString kPlaceholder = QStringLiteral("?????");
const QString kPlaceholderStart = QStringLiteral("????");  // what any key width keeps of it

}  // namespace

// Short names give a shorter number: "Dupont" and "Anne" make "dupa", "Li" and "Anne" make "lia".
// Two blank names make an empty string, which beforeSave refuses.
QString derivedMatricule(const QString& surname, const QString& firstName) {
    return (surname.trimmed().left(3) + firstName.trimmed().left(1)).toLower();
}

UtilivrnForm::UtilivrnForm(core::AppContext& ctx) : EntityFormSet(ctx) {}

UtilivrnForm::~UtilivrnForm() = default;

recordform::FormDefinition UtilivrnForm::definition() const {
    recordform::FormDefinition d;
    d.caption = QString::fromUtf8(core::kUtilivrn.caption);
    d.columnCaptions = {QStringLiteral("Matricule"), QStringLiteral("Titre"),         QStringLiteral("Nom"),
                        QStringLiteral("Prénom"),    QStringLiteral("Adresse"),       QStringLiteral("Boite postale"),
                        QStringLiteral("Code postal"), QStringLiteral("Ville"),       QStringLiteral("Téléphone"),
                        QStringLiteral("Portable"),  QStringLiteral("E-mail"),        QStringLiteral("Qualité")};
    // Named as soncompteur; this form's New numbers from the names instead.
    d.counter = QStringLiteral("nbutil");
    d.layoutPrefix = QStringLiteral("UTIL");
    return d;
}

xbase::Result<xbase::View*> UtilivrnForm::openDataEnvironment(xbase::Session& session) {
    return openTable(session, QStringLiteral("utilisat"), QStringLiteral("utilisat"));
}

// ------------------------------------------------------------ the card

void UtilivrnForm::buildRecordPage(recordform::RecordPage& page) {
    page.label1->setText(QStringLiteral("Matricule :"));
    page.label1->setGeometry(8, 10, 80, 18);
    page.txtref->move(90, page.txtref->y());
    // Click focus only, so Tab moves through the fields without stopping on this button.
    page.cmdImpr->setFocusPolicy(Qt::ClickFocus);
    buildUserCard(&page, m_card);
    // Comes after buildUserCard, because it copies pointers that are null before it.
    bindCard();
    showNameLabels(false);
}

void UtilivrnForm::bindCard() {
    const UserCard& c = m_card;
    const std::pair<QLineEdit*, const char*> bound[] = {
        {c.txtSexe, "sexe"},         {c.txtUtilisateu, "utilisateu"}, {c.txtPrenom, "prenom"},
        {c.txtAdresse, "adresse"},   {c.txtBoitepost, "boitepost"},   {c.txtCodepost, "codepost"},
        {c.txtVille, "ville"},       {c.txtTelephone, "telephone"},   {c.txtPortable, "portable"},
        {c.txtEmail, "email"},       {c.txtQualite, "qualite"}};
    // A field that fails to bind is reported and the loop goes on, so the other boxes still work.
    for (const auto& [box, field] : bound)
        if (xbase::Status st = recordPage().bind(box, mainView(), QString::fromLatin1(field)); !st) showError(st);
    auto form = [this](QLineEdit* box, recordform::FieldBinding::TextForm textForm) {
        // A box left without a binding is passed over here, its error having been shown above.
        if (recordform::FieldBinding* binding = recordPage().binding(box)) binding->setTextForm(std::move(textForm));
    };
    const std::vector<QLineEdit*> phones = {c.txtTelephone, c.txtPortable};
    for (QLineEdit* phone : phones) form(phone, recordform::telephoneForm(recordform::TelephoneStorage::kDigits));
    // The list is captured by copy because the lambda runs at later mode changes, after this
    // method has returned. The mode is compared at each change, so the masks are asked for in edit
    // mode and dropped in any other.
    connect(this, &RecordFormSet::modeChanged, this,
            [phones](recordform::Mode mode) { recordform::setTelephoneMasks(phones, mode == recordform::Mode::kEdit); });
    form(c.txtBoitepost, recordform::blankZeroForm());
}

void UtilivrnForm::showNameLabels(bool shown) {
    for (QLabel* l : {m_card.lbl1, m_card.lbl2, m_card.lbl3}) l->setVisible(shown);
}

QString UtilivrnForm::placeholder() {
    return kPlaceholder.left(recordPage().txtref->maxLength());  // the key box holds the field's width
}

// ------------------------------------------------------------ hooks

void UtilivrnForm::afterEntityInit() {
    connect(m_card.lblEmail, &recordform::DrillLabel::clicked, this, [this] { writeMail(); });
    QHeaderView* header = grid().horizontalHeader();
    header->resizeSection(kQualiteColumn, header->sectionSize(kQualiteColumn) / 2);
    // Puts the quality second on screen. moveSection takes screen positions, which differ from
    // column numbers once columns have moved, hence the call to visualIndex; the column keeps its
    // number.
    header->moveSection(header->visualIndex(kQualiteColumn), 1);
}

void UtilivrnForm::afterModify() {
    showNameLabels(true);
}

// A blank person under the placeholder, the surname to type first; no
// counter read.
bool UtilivrnForm::newRecordStep() {
    // When no row could be added, the labels and the focus stay as they were.
    if (!frameworkNewRow(placeholder())) return false;
    showNameLabels(true);
    m_card.txtUtilisateu->setFocus();
    return true;
}

// A number still the placeholder is made from the names; one typed is
// kept as typed. Names that make no number leave the person unsaved.
bool UtilivrnForm::beforeSave(recordform::SaveContext& save) {
    if (save.endsDeletion || !recordPage().txtref->text().startsWith(kPlaceholderStart)) return true;
    const QString derived = derivedMatricule(m_card.txtUtilisateu->text(), m_card.txtPrenom->text());
    // Reached only when both names are blank, since either one alone makes a number: no surname
    // and "Anne" give "a". Returning false stops the save, with the focus on the surname for the
    // user to go on.
    if (derived.isEmpty()) {
        context().dialogs().inform(forms::MessageIcon::kExclamation, QStringLiteral("Gardalis"), kNoUserName);
        m_card.txtUtilisateu->setFocus();
        return false;
    }
    recordPage().txtref->setText(derived);
    // setText does not emit textEdited as typing does, so the binding is told of the change
    // explicitly.
    if (recordform::FieldBinding* binding = recordPage().binding(recordPage().txtref)) binding->setDirty(true);
    return true;
}

// A refused save stays in edit mode, the labels with it.
void UtilivrnForm::afterSave(const recordform::SaveContext&, const recordform::SaveOutcome& outcome) {
    if (outcome.saved) showNameLabels(false);
}

// Hides the labels again whether a modification or a new person was cancelled, as both had shown
// them.
void UtilivrnForm::afterCancel() {
    showNameLabels(false);
}

// ------------------------------------------------------------ links

void UtilivrnForm::writeMail() {
    // Read from the box and not from the table, so during editing an address just typed is used
    // before it is saved. A blank one does nothing and gives no message.
    const QString address = m_card.txtEmail->text();
    if (address.trimmed().isEmpty()) return;
    static_cast<void>(openMailAddress(address));  // a refusal has been said
}

}  // namespace gardalis::records
