/*
 * Builds the record page's controls and carries values between them and a view. The constructor
 * makes the navigation and edit buttons, with those for saving and cancelling hidden at first.
 * Each successful bind adds an entry to the page's binding list, and that list drives both
 * directions: load fills the controls from the view, write puts changed values into its buffer. A
 * control must therefore be bound before load or write can reach it.
 */
#include "recordform/record_page.h"

#include "recordform/picture_button.h"

namespace gardalis::recordform {

namespace {

constexpr int kButtonRow = 390;  // design row of the page's buttons
constexpr int kButton = 28;      // design size of a picture button
constexpr int kButtonHeight = 26;

QRect buttonAt(int x) {
    return {x, kButtonRow, kButton, kButtonHeight};
}

}  // namespace

RecordPage::RecordPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Page3"));
    label1 = label(this, QStringLiteral("Label1"), QStringLiteral("Fiche N°"), {8, 10, 60, 18});
    txtref = textBox(this, QStringLiteral("txtref"), {70, 8, 70, 20});
    txtref->setFocusPolicy(Qt::ClickFocus);  // never a tab stop
    struct Picture {
        QToolButton** button;
        const char* name;
        QStyle::StandardPixmap image;
        QString tip;
        int x;
    };
    // Each entry holds the address of a button member, which the loop below fills. CmdValid and
    // CmdAnnul use x 150 and 180, the same places as CmdModif and CmdNelleFiche, so only one pair
    // can show at a time; hence the first two are hidden below.
    const Picture pictures[] = {
        {&btnDeb, "BtnDeb", QStyle::SP_MediaSkipBackward, QStringLiteral("Premier enregistrement"), 8},
        {&btnPrec, "BtnPrec", QStyle::SP_MediaSeekBackward, QStringLiteral("Enregistrement précédent"), 38},
        {&btnSuiv, "BtnSuiv", QStyle::SP_MediaSeekForward, QStringLiteral("Enregistrement  suivant"), 68},
        {&btnFin, "BtnFin", QStyle::SP_MediaSkipForward, QStringLiteral("Dernier enregistrement "), 98},
        {&cmdModif, "CmdModif", QStyle::SP_FileDialogContentsView, QStringLiteral("Modifier"), 150},
        {&cmdNelleFiche, "CmdNelleFiche", QStyle::SP_FileIcon,
         QStringLiteral("Nouvelle Fiche (cliquez avec le bouton droit pour faire une copie de la fiche "
                        "courante)"),
         180},
        {&cmdValid, "CmdValid", QStyle::SP_DialogApplyButton, QStringLiteral("Valider"), 150},
        {&cmdAnnul, "CmdAnnul", QStyle::SP_DialogCancelButton, QStringLiteral("Annuler"), 180},
        {&cmdSupprFiche, "CmdSupprFiche", QStyle::SP_TrashIcon, QStringLiteral("Supprimer Fiche"), 230},
        {&cmdImpr, "CmdImpr", QStyle::SP_DialogSaveButton, QStringLiteral("Imprimer"), 595}};
    for (const Picture& p : pictures)
        *p.button = pictureButton(this, QString::fromLatin1(p.name), p.image, p.tip, buttonAt(p.x));
    cmdValid->hide();
    cmdAnnul->hide();
    cmdSupprFiche->hide();
}

RecordPage::~RecordPage() = default;

// The field name is resolved to its index once, here, and the binding keeps that index. An unknown
// field or a null control adds nothing to the list.
xbase::Status RecordPage::bind(QWidget* control, xbase::View& view, const QString& field) {
    const int index = view.description().fieldIndex(field.toStdString());
    if (index < 0 || !control)
        return {xbase::Code::kNotFound, "Champ « " + field.toStdString() + " » inexistant dans « " +
                                            view.alias() + " »"};
    m_bindings.push_back(std::make_unique<FieldBinding>(control, index, view.description().field(index)));
    return {};
}

// Null when the control was never bound; the first binding wins if it was bound twice.
FieldBinding* RecordPage::binding(const QWidget* control) const {
    for (const auto& b : m_bindings)
        if (b->control() == control) return b.get();
    return nullptr;
}

xbase::Status RecordPage::load(xbase::View& view) {
    xbase::Status failed;
    for (const auto& b : m_bindings) {
        auto value = view.get(b->field());
        b->show(value ? *value : xbase::Value());
        // A default Status counts as success, so this holds only until the first failure is
        // stored. If the second and fifth fields fail, the second's status is returned, while the
        // loop goes on and every bound control is still refreshed.
        if (!value && failed) failed = value.status();
    }
    return failed;
}

std::optional<RecordPage::Refusal> RecordPage::write(xbase::View& view) {
    // Every typed value is checked before any goes into the buffer.
    std::vector<std::pair<FieldBinding*, xbase::Value>> values;
    for (const auto& b : m_bindings) {
        // Unchanged controls are skipped, so their fields keep what the buffer holds.
        if (!b->dirty()) continue;
        auto value = b->typedValue();
        if (!value) return Refusal{b->control(), value.status()};
        values.emplace_back(b.get(), std::move(*value));
    }
    // Values go in by binding order. If the view refuses one, those set before it stay in the
    // buffer.
    for (auto& [b, value] : values) {
        xbase::Status st = view.set(b->field(), value);
        if (!st) return Refusal{b->control(), st};
    }
    return std::nullopt;
}

}  // namespace gardalis::recordform
