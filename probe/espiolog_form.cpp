/*
 * Runs the window that looks for known programs on the machine, reads a chosen executable's
 * version information and inserts it as a row of logiciel.dbf. The constructor only builds the
 * widgets; opened() opens the table, attaches the grid and fills the lists, so work on the view
 * has to wait for it. A path found by a choice in a list or in the file dialog goes through
 * putPath() to readVersion(), which fills m_kept and the text box. add() joins these two into one
 * row and commits it, or reverts it on failure.
 */
#include "probe/espiolog_form.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>

#include "core/context/app_context.h"
#include "core/context/errors.h"
#include "probe/field_text.h"
#include "probe/references.h"
#include "probe/system_info_forms.h"
#include "recordform/picture_button.h"

namespace gardalis::probe {

namespace {

using forms::MessageIcon;

const QStringList kOfficeFolders = {QStringLiteral("c:\\progra~1\\micros~1\\office\\"),
                                    QStringLiteral("c:\\progra~1\\micros~2\\office\\"),
                                    QStringLiteral("c:\\progra~1\\micros~3\\office\\")};
// Both constants are positions in knownPrograms(), counted from zero: indices 2 to 6, Word to
// Outlook. Moving or inserting entries there before index 7 changes what the combo box gets.
constexpr int kFirstOffice = 2;  // entries 3 to 7 go into the combo box too
constexpr int kOfficeCount = 5;
constexpr int kSoftwareColumns = 20;

QStringList inOffice(const char* file) {
    QStringList out;
    for (const QString& folder : kOfficeFolders) out << folder + QString::fromLatin1(file);
    return out;
}

}  // namespace

// Built at the first call, then shared. Each entry text has to be distinct, since choose() finds a
// program by the text shown, and the Office entries have to stay where kFirstOffice and
// kOfficeCount expect them. Candidates are tried in the order written.
const std::vector<KnownProgram>& knownPrograms() {
    static const std::vector<KnownProgram> all = {
        {QStringLiteral("Gardalis"), {QStringLiteral("c:\\GV3\\GV3.exe")}},
        {QStringLiteral("Internet Explorer"),
         {QStringLiteral("C:\\progra~1\\Intern~1\\IEXPLORE.EXE")}},
        {QStringLiteral("Microsoft Word"), inOffice("winword.exe")},
        {QStringLiteral("Microsoft Excel"), inOffice("excel.exe")},
        {QStringLiteral("Microsoft Access"), inOffice("msaccess.exe")},
        {QStringLiteral("Microsoft Powerpoint"), inOffice("powerpnt.exe")},
        {QStringLiteral("Microsoft Outlook"), inOffice("outlook.exe")},
        {QStringLiteral("Microsoft FrontPage"), inOffice("FRONTPG.exe")},
        {QStringLiteral("Microsoft Publisher"), inOffice("MSPUB.exe")},
        {QStringLiteral("Microsoft PhotoDraw"), inOffice("PHOTODRW.exe")},
        {QStringLiteral("Acrobat Reader"),
         {QStringLiteral("C:\\Program Files\\Adobe\\Acrobat 4.0\\Reader\\AcroRd32.exe")}},
        {QStringLiteral("Norton Antivirus"),
         {QStringLiteral("C:\\Program Files\\Fichiers communs\\Symantec Shared\\NMain.exe")}},
        {QStringLiteral("WinZip"), {QStringLiteral("C:\\Program Files\\WinZip\\WINZIP32.EXE")}},
    };
    return all;
}

EspiologForm::EspiologForm(core::AppContext& ctx, ProbeServices& services)
    : m_ctx(ctx),
      m_services(services),
      m_window(std::make_unique<QWidget>()),
      m_session(ctx.fileSystem()) {
    buildWindow();
    centreOnScreen(*m_window, ctx.screen());
}

// The grid lets go of its model first. Members are destroyed in reverse order, so m_rows and
// m_session go before m_window, and a grid still attached could ask for rows that no longer exist.
EspiologForm::~EspiologForm() {
    if (grdLogiciel) grdLogiciel->setModel(nullptr);
}

void EspiologForm::buildWindow() {
    QWidget* w = m_window.get();
    w->setObjectName(QStringLiteral("espiolog"));
    w->setWindowTitle(QStringLiteral("Recherche d'applications sur cette machine"));
    // Without maximise and minimise buttons.
    w->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                      Qt::WindowCloseButtonHint);
    w->resize(640, 560);
    buildChoices();
    buildReading();
    connect(list1, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { chooseKnown(list1->row(item)); });
    // Sent for a user's choice only, not when fillKnownLists() adds items and the first becomes
    // current, so filling the lists reads no file. Picking the same item again reads its file
    // anew.
    connect(combo1, &QComboBox::activated, this, [this](int index) { chooseOffice(index); });
    connect(option1, &QPushButton::clicked, this, [this] { chooseOther(true); });
    connect(option2, &QPushButton::clicked, this, [this] { chooseOther(false); });
    connect(cmdrefresh, &QPushButton::clicked, this, [this] { readVersion(); });
    connect(command2, &QPushButton::clicked, this, [this] { static_cast<void>(add()); });
}

// Step 1: the known programs and the buttons for another one.
void EspiologForm::buildChoices() {
    using recordform::label;
    QWidget* w = m_window.get();
    label(w, QStringLiteral("Label1"), QStringLiteral("1"), {8, 8, 12, 18});
    label(w, QStringLiteral("Label4"),
          QStringLiteral(
              "Applications trouvées sur cette machine : Sélectionnez un élément ci-dessous"),
          {24, 8, 600, 18});
    list1 = new QListWidget(w);
    list1->setObjectName(QStringLiteral("List1"));
    list1->setGeometry(24, 28, 290, 110);
    combo1 = new QComboBox(w);
    combo1->setObjectName(QStringLiteral("Combo1"));
    combo1->setGeometry(330, 28, 290, 22);
    label(w, QStringLiteral("Label5"), QStringLiteral("Rechercher un autre programme :"),
          {330, 60, 290, 18});
    auto* group = new QWidget(w);
    group->setObjectName(QStringLiteral("Optiongroup1"));
    group->setGeometry(330, 80, 290, 58);
    option1 = new QPushButton(QStringLiteral("Raccourci du menu démarrer"), group);
    option1->setObjectName(QStringLiteral("Option1"));
    option2 = new QPushButton(QStringLiteral("Exécutable (*.exe)"), group);
    option2->setObjectName(QStringLiteral("Option2"));
    // Checkable, so a click leaves the button down while the file dialog is open; chooseOther()
    // releases both afterwards.
    for (QPushButton* b : {option1, option2}) b->setCheckable(true);
    option1->setGeometry(0, 0, 290, 26);
    option2->setGeometry(0, 30, 290, 26);
}

// Steps 2 and 3: the path, the information read, the addition and the list.
void EspiologForm::buildReading() {
    using recordform::label;
    QWidget* w = m_window.get();
    label(w, QStringLiteral("Label2"), QStringLiteral("2"), {8, 146, 12, 18});
    txtfilename = recordform::textBox(w, QStringLiteral("txtfilename"), {24, 146, 500, 20});
    cmdrefresh = new QPushButton(QStringLiteral("Act&ualiser"), w);
    cmdrefresh->setObjectName(QStringLiteral("cmdrefresh"));
    cmdrefresh->setGeometry(530, 144, 90, 24);
    label(w, QStringLiteral("Label6"), QStringLiteral("Informations récupérées :"),
          {24, 172, 300, 18});
    editverinfo = new QPlainTextEdit(w);
    editverinfo->setObjectName(QStringLiteral("Editverinfo"));
    editverinfo->setGeometry(24, 192, 596, 130);
    label(w, QStringLiteral("Label3"), QStringLiteral("3"), {8, 330, 12, 18});
    command2 = new QPushButton(QStringLiteral("Ajouter au fichier des logiciels"), w);
    command2->setObjectName(QStringLiteral("Command2"));
    command2->setGeometry(24, 328, 596, 26);
    command2->hide();
    label(w, QStringLiteral("Label7"), QStringLiteral("Logiciels déjà présents dans Gardalis :"),
          {24, 360, 400, 18});
    grdLogiciel = new QTableView(w);
    grdLogiciel->setObjectName(QStringLiteral("grdLogiciel"));
    grdLogiciel->setGeometry(24, 380, 596, 170);
    grdLogiciel->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdLogiciel->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// Deleted rows are made visible before the view is used, so that add() counts them when it looks
// for the highest reference. If the open or this setting fails, the form is released with
// m_logiciel still null, which releasing() and add() test for.
void EspiologForm::opened() {
    xbase::ViewOptions options;
    auto view = m_session.open(m_ctx.dataFile("logiciel.dbf"), "logiciel", options);
    xbase::Status st = view ? (*view)->setShowDeleted(true) : view.status();
    if (!st) {
        core::showNumberedError(m_ctx.dialogs(), st);
        release();
        return;
    }
    // Set only once the open has succeeded, and followed at once by the row source and the model,
    // so a non-null m_logiciel means that m_model exists too.
    m_logiciel = *view;
    m_rows = std::make_unique<grid::RowSource>(*m_logiciel);
    m_model = new grid::ViewModel(*m_rows, grdLogiciel);
    QStringList captions = {QStringLiteral("Ref."), QStringLiteral("Titre"),
                            QStringLiteral("Version")};
    while (captions.size() < kSoftwareColumns) captions << grid::kDefaultCaption;
    m_model->setCaptions(captions);
    grdLogiciel->setModel(m_model);
    grdLogiciel->setColumnHidden(0, true);  // no deletion marks
    showLatestFirst();
    fillKnownLists();
}

void EspiologForm::releasing() {
    if (m_logiciel) static_cast<void>(m_logiciel->revertAll());
}

// Each step runs only if the one before succeeded, so the first failure is the one shown. The
// model reloads last, once the order, the rows and the current row are settled. Needs m_logiciel
// and m_model.
void EspiologForm::showLatestFirst() {
    xbase::Status st = m_logiciel->setOrder("reflog", true);
    if (st) st = m_logiciel->refreshRows();
    if (st) st = m_logiciel->top();
    if (st) st = m_model->reload();
    if (!st) core::showNumberedError(m_ctx.dialogs(), st);
}

// Programs not found are skipped, so a list row is no index into knownPrograms(): with WinZip
// alone present, it is row 0 but entry 12. The choice is therefore passed on as text.
void EspiologForm::fillKnownLists() {
    const auto& known = knownPrograms();
    for (size_t i = 0; i < known.size(); ++i) {
        const bool found = std::any_of(
            known[i].candidates.begin(), known[i].candidates.end(),
            [this](const QString& c) { return !m_services.paths.resolve(c).isEmpty(); });
        if (!found) continue;
        list1->addItem(known[i].entry);
        if (int(i) >= kFirstOffice && int(i) < kFirstOffice + kOfficeCount)
            combo1->addItem(known[i].entry);
    }
}

void EspiologForm::chooseKnown(int row) {
    if (QListWidgetItem* item = list1->item(row)) choose(item->text());
}

void EspiologForm::chooseOffice(int index) {
    if (index >= 0 && index < combo1->count()) choose(combo1->itemText(index));
}

// Candidates are resolved again here, not remembered from fillKnownLists(), so a file gone since
// then is passed over for the next one.
void EspiologForm::choose(const QString& entry) {
    for (const KnownProgram& p : knownPrograms()) {
        if (p.entry != entry) continue;
        // The first candidate still there; none left: the path stays as it was.
        for (const QString& c : p.candidates)
            if (const QString path = m_services.paths.resolve(c); !path.isEmpty()) {
                putPath(QDir::toNativeSeparators(path));
                break;
            }
    }
    command2->show();
}

// The text goes in first because readVersion() takes its path from the box, as it does for a path
// the user typed.
void EspiologForm::putPath(const QString& path) {
    txtfilename->setText(path);
    readVersion();
}

// Returns the first of the wanted folder and the root of c: that resolves to a directory, else the
// home folder, which is not tested. For the executable button the wanted folder is the first one
// set here.
QString EspiologForm::startFolder(bool startMenu) const {
    const system::PathResolver& paths = m_services.paths;
    QString wanted = QStringLiteral("c:\\progra~1\\");
    if (startMenu) {
        const QString root = paths.resolve(QStringLiteral("c:\\"));
        const QStringList top = root.isEmpty()
                                    ? QStringList()
                                    : QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // A top-level name starting with WINNT, in upper or lower case, selects the docume~1 start
        // menu: "winnt" does, "Windows" does not. If the root does not resolve, the list is empty
        // and the c:\windows path is taken.
        const bool nt = std::any_of(top.begin(), top.end(), [](const QString& e) {
            return e.toUpper().startsWith(QLatin1String("WINNT"));
        });
        wanted = nt ? QStringLiteral("c:\\docume~1\\ALLUSERS\\menudé~1\\progra~1\\")
                    : QStringLiteral("c:\\windows\\menudé~1\\progra~1\\");
    }
    for (const QString& candidate : {wanted, QStringLiteral("c:\\")})
        if (const QString folder = paths.resolve(candidate);
            !folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    return QDir::homePath();
}

void EspiologForm::chooseOther(bool startMenu) {
    QPushButton* button = startMenu ? option1 : option2;
    // The start folder is passed to the dialog: the current folder never changes.
    const QString path = m_ctx.dialogs().openFile(
        button->text(), QStringLiteral("Exécutables (*.exe *.EXE)"), startFolder(startMenu));
    if (path.isEmpty()) {
        command2->hide();
    } else {
        putPath(QDir::toNativeSeparators(path));
        command2->show();
    }
    option1->setChecked(false);
    option2->setChecked(false);
}

// Clears m_kept before reading, so a missing file cannot leave the previous program's facts
// behind. The information box is emptied in that case too, which makes add() refuse.
void EspiologForm::readVersion() {
    m_kept = {};
    const QString path = txtfilename->text().trimmed();
    QString text;
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        const Reading r =
            readingOf(m_services.readVersion ? m_services.readVersion(path) : std::nullopt, path);
        m_kept = r.kept;
        text = r.text;
    } else {
        m_ctx.dialogs().inform(
            MessageIcon::kNone, QString(),
            QStringLiteral("Fichier ou ressource de version introuvable: ") + txtfilename->text());
    }
    editverinfo->setPlainText(text.trimmed());
}

// The description is the text box as it stands, user's edits included, while the other texts come
// from m_kept as last read. The search for the highest reference, the insert and the commit share
// st: once one fails, the rest are skipped and the failure branch runs.
bool EspiologForm::add() {
    if (!m_logiciel) return false;
    const QString description = editverinfo->toPlainText().trimmed();
    if (description.isEmpty()) {
        showLatestFirst();
        return false;
    }
    const SoftwareFacts facts = softwareFacts(m_kept);
    auto highest = highestReference(*m_logiciel, "reflog");
    xbase::Status st = highest.status();
    if (highest) {
        const xbase::View& v = *m_logiciel;
        // Cuts to the field's width, then replaces what the code page cannot hold: with a width of
        // 20, a 25-character title keeps its first 20. The description is made storable but not
        // cut here.
        auto put = [&v](const char* field, const QString& text) {
            return xbase::NamedValues::value_type(field,
                                                  storableText(v, cutToField(v, field, text)));
        };
        st = m_logiciel->insert({{"reflog", referenceAfter(*highest)},
                                 put("titre", facts.titre.trimmed()),
                                 put("version", facts.version),
                                 put("marque", facts.marque.trimmed()),
                                 {"descriptio", storableText(v, description)},
                                 put("type", facts.type),
                                 {"dispo", true}});
    }
    if (st) st = m_logiciel->commit();
    if (!st) {
        // The information stays in its box for another try.
        static_cast<void>(m_logiciel->revertAll());
        // Reports the step that failed; the revert's own status is dropped so as not to hide it.
        // The revert comes first so that another try does not find this row still pending.
        core::gesterr(
            m_ctx, core::ErrorFacts::of(st, QStringLiteral("Ajouter"), QStringLiteral("espiolog")),
            {});
        showLatestFirst();
        return false;
    }
    // Emptying the box also stops a second click from adding the same reading again, since add()
    // refuses an empty description.
    command2->hide();
    editverinfo->clear();
    showLatestFirst();
    return true;
}

}  // namespace gardalis::probe
