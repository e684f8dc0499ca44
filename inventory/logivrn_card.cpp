// The software form's record page: the title's boxes and lookups, its two
// price pairs, the availability toggle, the equipped-machines grid, the
// pick-list dialogs, and the card's deletion with its installation rows.
#include <QCheckBox>
#include <QHeaderView>

#include "core/context/app_context.h"
#include "core/context/named_forms.h"
#include "recordform/key_lookup.h"
#include "inventory/logivrn_form.h"
#include "recordform/related_grid.h"
#include "recordform/view_text.h"
#include "recordform/picture_button.h"

namespace gardalis::inventory {

using namespace recordform;

namespace {

using forms::MessageIcon;
using recordform::label;
using recordform::listBox;
using recordform::textBox;

const QColor kBrokenDown(255, 128, 128);
const QColor kWhite(255, 255, 255);
const QString kSoftwareCategory = QStringLiteral("logi");

const QString kRemoveInstallationsQuestion =
    QStringLiteral("Voulez-vous enlever ce logiciel\nde toutes les machines\ndans lesquelles il est affecté ?");

// A field that cannot be read comes out as an empty string, so callers treat a failed read like a
// blank value, as openMachine does when it skips an empty reference.
QString text(const xbase::Row& row, const char* field) {
    auto value = row.text(field);
    return value ? QString::fromStdString(*value) : QString();
}

// Opens another form by its module name, or says it is not there yet.
bool formAvailable(core::AppContext& ctx, const core::NamedForm& form) {
    if (ctx.forms().isRegistered(QString::fromUtf8(form.module))) return true;
    ctx.dialogs().inform(MessageIcon::kInformation, QStringLiteral("Gardalis"), core::notAvailableText(form));
    return false;
}

}  // namespace

// The order matters. buildInstallations takes its cursor from lblFournisseur, made in
// buildLookups; bindFields and declareElements need the boxes in place; declarePickLists hands on
// the type lookup that declareElements creates. A new control that is to be bound must be created
// ahead of bindFields.
void LogivrnForm::buildRecordPage(recordform::RecordPage& page) {
    buildListControls();
    buildIdentity(page);
    buildLookups(page);
    buildPrices(page);
    buildOthers(page);
    buildInstallations(page);
    bindFields(page);
    declareElements();
    declarePickLists();
}

void LogivrnForm::buildIdentity(recordform::RecordPage& page) {
    txtTitre = textBox(&page, QStringLiteral("txtTitre"), {150, 8, 260, 20});
    txtTitre->setAccessibleName(QStringLiteral("Désignation"));
    label(&page, QStringLiteral("lblVersion"), QStringLiteral("Version :"), {420, 10, 60, 18});
    txtVersion = textBox(&page, QStringLiteral("txtVersion"), {480, 8, 90, 20});
    label(&page, QStringLiteral("lblSupport"), QStringLiteral("Support :"), {8, 44, 70, 18});
    txtSupport = textBox(&page, QStringLiteral("txtSupport"), {90, 42, 110, 20});
    label(&page, QStringLiteral("lblNbsupport"), QStringLiteral("Qté :"), {210, 44, 36, 18});
    txtNbsupport = textBox(&page, QStringLiteral("txtNbsupport"), {246, 42, 44, 20});
    label(&page, QStringLiteral("lblNumlicence"), QStringLiteral("Licence N°:"), {300, 44, 76, 18});
    txtNumlicence = textBox(&page, QStringLiteral("txtNumlicence"), {376, 42, 96, 20});
    label(&page, QStringLiteral("lblTypelicenc"), QStringLiteral("de type"), {476, 44, 50, 18});
    txtTypelicenc = textBox(&page, QStringLiteral("txtTypelicenc"), {530, 42, 94, 20});
}

// Each of the three rows has two boxes at the same spot: a hidden one bound to the stored code and
// a visible one for the name that goes with it. For the brand, txtMarque holds the code and
// txtDetail lies over it at 90, 70. The hidden boxes still matter: openSupplier reads its key from
// txtReffour.
void LogivrnForm::buildLookups(recordform::RecordPage& page) {
    label(&page, QStringLiteral("lblMarque"), QStringLiteral("Marque :"), {8, 72, 80, 18});
    txtMarque = textBox(&page, QStringLiteral("txtMarque"), {90, 70, 50, 20});
    txtMarque->hide();
    txtDetail = textBox(&page, QStringLiteral("txtDetail"), {90, 70, 200, 20});
    cboMarque = listBox(&page, QStringLiteral("Combo1"), {296, 70, 200, 20});
    // The dialog pointer is read when the button is clicked, not here, so the button can be built
    // before declarePickLists sets choixmarques12.
    cmdPlusMarque = referenceButton(&page, QStringLiteral("Command1"), {500, 70, 22, 20},
                                    [this] { choixmarques12->showOver(); });
    lblFournisseur = drillLabel(&page, QStringLiteral("lblFournisseur"), QStringLiteral("Fournisseur :"),
                                {8, 98, 80, 18}, [this] { openSupplier(); });
    txtReffour = textBox(&page, QStringLiteral("txtReffour"), {90, 96, 50, 20});
    txtReffour->hide();
    txtNomfour = textBox(&page, QStringLiteral("txtNomfour"), {90, 96, 200, 20});
    cboFournisseur = listBox(&page, QStringLiteral("Combo3"), {296, 96, 200, 20});
    cmdPlusFournisseur = referenceButton(&page, QStringLiteral("Command2"), {500, 96, 22, 20}, [this] {
        if (formAvailable(context(), core::kFournvrn)) createReferenceIn(QString::fromUtf8(core::kFournvrn.module), false);
    });
    label(&page, QStringLiteral("lblType"), QStringLiteral("Type :"), {8, 124, 80, 18});
    txtType = textBox(&page, QStringLiteral("txtType"), {90, 122, 50, 20});
    txtType->hide();
    txtDesign = textBox(&page, QStringLiteral("txtDesign"), {90, 122, 200, 20});
    cboType = listBox(&page, QStringLiteral("Combo2"), {296, 122, 200, 20});
    cmdPlus5 = referenceButton(&page, QStringLiteral("CmdPlus5"), {500, 122, 22, 20},
                               [this] { choixmodif12->showOver(); });
}

// The boxes are only placed here. declareElements joins each francs box to its euro box, and
// bindFields ties all four amounts to fields of their own.
void LogivrnForm::buildPrices(recordform::RecordPage& page) {
    label(&page, QStringLiteral("lblPrix"), QStringLiteral("Prix :"), {8, 152, 80, 18});
    txtPrix = textBox(&page, QStringLiteral("txtPrix"), {90, 150, 90, 20});
    label(&page, QStringLiteral("lblPrixF"), QStringLiteral("F"), {183, 152, 12, 18});
    txtPxeuro = textBox(&page, QStringLiteral("txtPxeuro"), {198, 150, 90, 20});
    txtPxeuro->setFocusPolicy(Qt::ClickFocus);  // not in the tab order
    label(&page, QStringLiteral("lblPxeuro"), QStringLiteral("€"), {291, 152, 12, 18});
    label(&page, QStringLiteral("lblDatachat"), QStringLiteral("Date d'achat :"), {320, 152, 100, 18});
    txtDatachat = textBox(&page, QStringLiteral("txtDatachat"), {420, 150, 90, 20});
    label(&page, QStringLiteral("lblPrixmaj"), QStringLiteral("Prix M.à.J. :"), {8, 178, 80, 18});
    txtPrixmaj = textBox(&page, QStringLiteral("txtPrixmaj"), {90, 176, 90, 20});
    label(&page, QStringLiteral("lblPrixmajF"), QStringLiteral("F"), {183, 178, 12, 18});
    txtMajeuro = textBox(&page, QStringLiteral("txtMajeuro"), {198, 176, 90, 20});
    txtMajeuro->setFocusPolicy(Qt::ClickFocus);
    label(&page, QStringLiteral("lblMajeuro"), QStringLiteral("€"), {291, 178, 12, 18});
    label(&page, QStringLiteral("lblDatemaj"), QStringLiteral("Dernière M.à.J. :"), {320, 178, 100, 18});
    txtDatemaj = textBox(&page, QStringLiteral("txtDatemaj"), {420, 176, 90, 20});
}

void LogivrnForm::buildOthers(recordform::RecordPage& page) {
    label(&page, QStringLiteral("lblProtection"), QStringLiteral("Type de protection :"), {8, 204, 130, 18});
    txtProtection = textBox(&page, QStringLiteral("txtProtection"), {142, 202, 148, 20});
    chkReseau = new QCheckBox(QStringLiteral("Reseau"), &page);
    chkReseau->setObjectName(QStringLiteral("chkReseau"));
    chkReseau->setGeometry(320, 202, 80, 20);
    // A push button in spite of its name. It is not in the bindFields table and keeps no state of
    // its own: showAvailability sets its caption and colour from "dispo", and a click changes that
    // field through toggleAvailability.
    chkDispo = new QPushButton(&page);
    chkDispo->setObjectName(QStringLiteral("chkDispo"));
    chkDispo->setGeometry(420, 200, 110, 24);
    chkDispo->setFocusPolicy(Qt::NoFocus);  // not in the tab order
    chkDispo->setEnabled(false);
    connect(chkDispo, &QPushButton::clicked, this, [this] { toggleAvailability(); });
    label(&page, QStringLiteral("lblDescriptio"), QStringLiteral("Description :"), {8, 230, 100, 18});
    edtDescriptio = new QPlainTextEdit(&page);
    edtDescriptio->setObjectName(QStringLiteral("edtDescriptio"));
    edtDescriptio->setGeometry(8, 248, 300, 134);
    edtDescriptio->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edtDescriptio->setReadOnly(true);
}

// The grid lists rows of the instalog view; the machine's name and the row colour are looked up in
// the materiel view by the row's ref_matos. Which rows appear is decided by showInstallations,
// which filters instalog and reloads the model.
void LogivrnForm::buildInstallations(recordform::RecordPage& page) {
    label(&page, QStringLiteral("lblInstallations"), QStringLiteral("Liste des machines équipées :"),
          {320, 230, 200, 18});
    grdInstallations = new QTableView(&page);
    grdInstallations->setObjectName(QStringLiteral("grdInstallations"));
    grdInstallations->setGeometry(320, 248, 304, 134);
    grdInstallations->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdInstallations->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdInstallations->setFocusPolicy(Qt::ClickFocus);  // not in the tab order
    grdInstallations->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grdInstallations->verticalHeader()->hide();
    grdInstallations->horizontalHeader()->setStretchLastSection(true);
    fitRowsToFont(grdInstallations);
    const QString tip = QStringLiteral("Double cliquez pour voir la fiche de cette machine");
    xbase::View* machines = m_views.materiel;
    m_installations = std::make_unique<ViewRowsModel>(
        *m_views.instalog,
        std::vector<RowsColumn>{
            {QStringLiteral("Ref."), [](const xbase::Row& r) { return text(r, "ref_matos"); }},
            {QStringLiteral("Désignation"),
             [machines](const xbase::Row& r) {
                 return QString::fromStdString(
                     textByKey(*machines, "refmat", textOf(r, "ref_matos"), "designmat"));
             }}},
        false);
    m_installations->setRowColour([machines](const xbase::Row& r) {
        const xbase::RowHandle machine = findByKey(*machines, "refmat", textOf(r, "ref_matos"));
        // The && is evaluated before the choice of colour, so an installation whose machine is not
        // found stays white and flagOf is not called on a null row.
        return machine && flagOf(*machine, "panne") ? kBrokenDown : kWhite;
    });
    grdInstallations->setModel(m_installations.get());
    grdInstallations->setColumnWidth(0, 60);
    grdInstallations->setToolTip(tip);
    grdInstallations->viewport()->setCursor(lblFournisseur->cursor());  // the help pointer
    connect(grdInstallations, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { openMachine(index.row()); });
}

void LogivrnForm::bindFields(recordform::RecordPage& page) {
    // The name boxes txtDetail, txtNomfour and txtDesign are left out because the lookups fill
    // them from other tables, and so is chkDispo. A new control that should show a field of the
    // main view needs a pair here.
    const std::pair<QWidget*, const char*> bound[] = {
        {txtTitre, "titre"},         {txtVersion, "version"},       {txtSupport, "support"},
        {txtNbsupport, "nbsupport"}, {txtMarque, "marque"},         {txtNumlicence, "numlicence"},
        {txtTypelicenc, "typelicenc"}, {txtReffour, "reffour"},     {txtPrix, "prix"},
        {txtPxeuro, "pxeuro"},       {txtDatachat, "datachat"},     {txtPrixmaj, "prixmaj"},
        {txtMajeuro, "majeuro"},     {edtDescriptio, "descriptio"}, {txtDatemaj, "datemaj"},
        {txtProtection, "protection"}, {txtType, "type"},           {chkReseau, "reseau"}};
    for (const auto& [control, field] : bound) {
        // A failed binding is reported and the loop goes on, so one bad field does not leave the
        // later controls unbound.
        if (xbase::Status st = page.bind(control, mainView(), QString::fromLatin1(field)); !st) showError(st);
    }
}

// Each lookup is given its code box, list box and name box, then a view with its key and name
// fields, then a second view with two columns. The results are kept in members because the pick
// lists call back into type and brand later.
void LogivrnForm::declareElements() {
    const SoftwareViews& v = m_views;
    brand = addLookup({txtMarque, cboMarque, {txtDetail}, v.marques, QStringLiteral("marque"),
                       {QStringLiteral("detail")}, v.marques2, {QStringLiteral("marque"), QStringLiteral("detail")}});
    supplier = addLookup({txtReffour, cboFournisseur, {txtNomfour}, v.fourniss, QStringLiteral("reffour"),
                          {QStringLiteral("nomfour")}, v.fourniss1,
                          {QStringLiteral("reffour"), QStringLiteral("nomfour")}});
    recordform::LookupSetup typeSpec{txtType, cboType, {txtDesign}, v.types, QStringLiteral("type"),
                                    {QStringLiteral("design")}, v.types1,
                                    {QStringLiteral("type"), QStringLiteral("design")}};
    // Software types alone, in the list as in what is refused.
    typeSpec.offered = typesOfKind(*v.types1, isSoftwareType);
    typeSpec.refusal = [this](const QString& code) { return typeRefusal(code); };
    type = addLookup(std::move(typeSpec));
    price = addPricePair(txtPrix, txtPxeuro, recordform::PriceRule::kAlways);
    upgradePrice = addPricePair(txtPrixmaj, txtMajeuro, recordform::PriceRule::kAlways);
}

// Both dialogs return a chosen code through a callback that works on the matching lookup. The
// types dialog is also tied to the type lookup when it is added; the brands dialog is added with
// none, so its callback has to name brand itself.
void LogivrnForm::declarePickLists() {
    choixmodif12 = addPickList<recordform::ChoixTypes>(type, QStringLiteral("Choixmodif12"), *m_views.types2,
                                                       *m_views.categori);
    choixmodif12->defaultCategory = kSoftwareCategory;
    choixmodif12->handBack = [this](const QString& code) {
        type->reloadList();  // a type made in the dialog is in the list
        type->takeCode(code);
    };
    choixmarques12 = addPickList<recordform::ChoixMarques>(nullptr, QStringLiteral("Choixmarques12"), *m_views.marques1);
    choixmarques12->handBack = [this](const QString& code) {
        brand->reloadList();  // a brand made in the dialog is in the list
        brand->takeCode(code);
    };
}

// The types dialog lists every category's types, and a type code may come
// from it: a software takes a software type alone.
QString LogivrnForm::typeRefusal(const QString& code) const {
    // The search runs in types2, the view the dialog is built on, so a type of another category is
    // found and then turned down by isSoftwareType. A code that is not found gets the same
    // refusal. An empty result means the code is accepted.
    const xbase::RowHandle row = findByKey(*m_views.types2, "type", code.toStdString());
    if (row && isSoftwareType(*row)) return {};
    return QStringLiteral("Le type « %1 » n'est pas un type de logiciel (catégorie « logi ») : le type de la "
                          "fiche ne change pas.")
        .arg(code.trimmed());
}

// ------------------------------------------------------------ refresh

void LogivrnForm::afterEntityRefresh() {
    // Neither the toggle nor the grid is bound to a field, so both have to be brought into line
    // with the current record here.
    showAvailability();
    showInstallations();
}

void LogivrnForm::showAvailability() {
    const bool dispo = currentFlag(mainView(), "dispo");
    chkDispo->setText(dispo ? QStringLiteral("Disponible") : QStringLiteral("Indisponible"));
    const QString colour = dispo ? QStringLiteral("rgb(0,255,0)") : QStringLiteral("rgb(255,0,0)");
    // The same colour whether the toggle is enabled or not.
    chkDispo->setStyleSheet(QStringLiteral("QPushButton, QPushButton:disabled { color: %1; }").arg(colour));
}

// A title without a reference (no row shown) has no machines: a blank key
// finds nothing.
void LogivrnForm::showInstallations() {
    if (!m_installations) return;
    xbase::View& rows = *m_views.instalog;
    // At the end of the view there is no title to read, so the key is empty and takes the same
    // path as a reference made of spaces only.
    const std::string key = mainView().eof() ? std::string() : textOf(mainView(), "reflog");
    // A real reference is padded to the width of ref_log before it is compared, so that "A1" does
    // not also match "A10".
    const xbase::Condition condition =
        key.find_first_not_of(' ') == std::string::npos
            ? xbase::Condition{"ref_log", xbase::CompareOp::kNotEqual, std::string(), {}}
            : xbase::Condition{"ref_log", xbase::CompareOp::kEqual, fullWidth(rows, "ref_log", key), {}};
    // The model is reloaded only once the filter is set. A failure of either step ends in the same
    // showError, and a failed filter skips the reload.
    xbase::Status st = rows.setFilter({condition});
    if (st) st = m_installations->reload();
    if (!st) showError(st);
}

// ------------------------------------------------------------ edit mode

// The edit-mode switch makes the network box a tab stop; it is reached by
// the mouse alone, as the availability toggle is.
void LogivrnForm::setAvailabilityEnabled(bool enabled) {
    chkDispo->setEnabled(enabled);
    if (enabled) chkReseau->setFocusPolicy(Qt::ClickFocus);
}

void LogivrnForm::afterModify() {
    setAvailabilityEnabled(mode() == recordform::Mode::kEdit);
}

void LogivrnForm::afterSave(const recordform::SaveContext&, const recordform::SaveOutcome&) {
    // The outcome is not consulted: the mode the form is in after the save decides, so a form
    // still in edit mode keeps its toggle.
    setAvailabilityEnabled(mode() == recordform::Mode::kEdit);
}

void LogivrnForm::afterCancel() {
    setAvailabilityEnabled(false);
}

// A new title starts available.
void LogivrnForm::afterNew(bool made) {
    // Comes before the test of made, so the toggle agrees with the mode even when no record was
    // created.
    setAvailabilityEnabled(mode() == recordform::Mode::kEdit);
    if (!made) return;
    if (xbase::Status st = mainView().set("dispo", xbase::Value(true)); !st) showError(st);
    txtTitre->setFocus();
    // Needed because the toggle is not bound: the value just set shows once its caption and colour
    // are redrawn.
    refresh();
}

void LogivrnForm::toggleAvailability() {
    // Checked here as well as by disabling the button: outside edit mode, or with no current
    // record, there is nothing to change.
    if (mode() != recordform::Mode::kEdit || mainView().eof()) return;
    const bool dispo = currentFlag(mainView(), "dispo");
    if (xbase::Status st = mainView().set("dispo", xbase::Value(!dispo)); !st) showError(st);
    refresh();
}

// ------------------------------------------------------------ card deletion

// Both questions come before anything goes: the installation rows are
// removed with the title, in its commit, once its deletion is confirmed.
bool LogivrnForm::beforeDeleteRecord() {
    // The answer is only stored here; stageWithDeletion acts on it later. Asking again overwrites
    // an answer left by a deletion that was not carried through.
    m_removeInstallations = context().dialogs().askYesNo(MessageIcon::kQuestion, QString(),
                                                         kRemoveInstallationsQuestion);
    // Answering no keeps the installation rows but does not stop the title's deletion, so the
    // result is true either way.
    return true;
}

xbase::Status LogivrnForm::stageWithDeletion(std::vector<xbase::View*>& views) {
    if (!m_removeInstallations) return {};
    // Cleared before the staging, so that one yes serves one deletion, even if the staging fails.
    m_removeInstallations = false;
    // instalog1 joins the list so that its removals are committed together with the title; the
    // grid reads instalog instead. The reference comes from the current row of the main view,
    // which must therefore still be on the title being deleted.
    views.push_back(m_views.instalog1);
    return stageInstallationsRemoval(textOf(mainView(), "reflog"));
}

// ------------------------------------------------------------ links

void LogivrnForm::openSupplier() {
    // Tests the visible name but searches by the hidden code, so a code with no name on show opens
    // nothing.
    if (txtNomfour->text().trimmed().isEmpty()) return;
    if (formAvailable(context(), core::kFournvrn))
        drillDown(QString::fromUtf8(core::kFournvrn.module), QStringLiteral("reffour"), txtReffour->text());
}

void LogivrnForm::openMachine(int row) {
    const xbase::RowHandle installation = m_installations ? m_installations->rowAt(row) : nullptr;
    if (!installation) return;
    const QString machine = text(*installation, "ref_matos");
    if (machine.trimmed().isEmpty()) return;
    if (formAvailable(context(), core::kMaterielvrn))
        drillDown(QString::fromUtf8(core::kMaterielvrn.module), QStringLiteral("refmat"), machine);
}

}  // namespace gardalis::inventory
