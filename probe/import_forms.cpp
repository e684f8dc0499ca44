/*
 * Lets the user pick a probe file, shows its rows in a record form and inserts them into a table
 * of the data folder under new key numbers. checkDataFolder picks and test-opens the file and
 * leaves its path in m_path; openDataEnvironment then opens that path and sets m_receiving, which
 * sending relies on. Both send buttons convert with copiedValues in memory first and then share
 * send, where inserting, committing and reverting happen. The two concrete forms pass their
 * differences in an ImportKind, and LogscanForm adds its own tab colour and key handling.
 */
#include "probe/import_forms.h"

#include <QKeyEvent>
#include <QTabBar>

#include "core/context/app_context.h"
#include "core/context/errors.h"
#include "probe/import_copy.h"
#include "probe/references.h"
#include "recordform/data_folder_step.h"
#include "recordform/picture_button.h"

namespace gardalis::probe {

namespace {

using forms::MessageIcon;

constexpr int kListTop = 86;      // design top of the list, as the framework places it
constexpr int kListHeight = 268;  // shortened to make room for the send button
// Counted after the deletion marks in column 0, so the grid columns concerned are 1 to 10.
constexpr int kKeylessColumns = 10;
const QColor kShownTab(255, 255, 0);

}  // namespace

ImportForm::ImportForm(core::AppContext& ctx, ImportKind kind)
    : RecordFormSet(ctx), m_kind(std::move(kind)) {}

ImportForm::~ImportForm() = default;

recordform::FormDefinition ImportForm::definition() const {
    return {m_kind.caption, m_kind.columnCaptions, QString(), QString()};
}

// -- the file choice, before any table opens

bool ImportForm::checkDataFolder() {
    // The choice comes first: when the user gives it up, the data folder step does not run at all.
    if (!chooseFile()) return false;
    // The data folder the run works in (repertoire.mem when it has none yet).
    return recordform::runDataFolderStep(context());
}

// Asks until a file is accepted or the dialog comes back empty. Giving up shows the same message
// as a wrong name, but only giving up returns false. m_path is written on success alone, so a
// rejected file leaves no trace in it.
bool ImportForm::chooseFile() {
    forms::Dialogs& d = context().dialogs();
    d.inform(MessageIcon::kInformation, QString(), m_kind.choiceMessage);
    for (;;) {
        const QString path = d.openFile(m_kind.dialogPrompt, forms::tableFilter());
        if (path.isEmpty()) {
            d.inform(MessageIcon::kExclamation, QString(), kWrongChoice);
            return false;
        }
        // Only the end of the upper-cased path is compared, so parc.dbf passes in any mix of cases
        // and so does oldparc.dbf. The nameEnd of a kind must therefore be written in capitals.
        if (!path.trimmed().toUpper().endsWith(QString::fromLatin1(m_kind.nameEnd))) {
            d.inform(MessageIcon::kExclamation, QString(), kWrongChoice);
            continue;
        }
        // Trying the file here keeps the user in the loop with another choice; openDataEnvironment
        // can only return its failure.
        if (const QString problem = probeFileProblem(path.trimmed()); !problem.isEmpty()) {
            d.inform(MessageIcon::kExclamation, QStringLiteral("Erreur"),
                     QStringLiteral("Fichier illisible ou endommagé : %1\n%2")
                         .arg(path.trimmed(), problem));
            continue;
        }
        m_path = path.trimmed();
        return true;
    }
}

// Why the file cannot serve as a probe file; empty when it can.
QString ImportForm::probeFileProblem(const QString& path) {
    xbase::OpenOptions options;
    // A file the user may read but not write has to pass this test, because openDataEnvironment
    // accepts one too.
    options.readOnly = true;
    options.openIndex = false;  // the probe program's index files are neither read nor rewritten
    auto table = xbase::Table::open(context().fileSystem(), path.toStdString(), options);
    if (!table) return QString::fromStdString(table.status().message());
    if ((*table)->fieldCount() == 0) return QStringLiteral("le fichier n'a aucun champ.");
    return {};
}

xbase::Result<xbase::View*> ImportForm::openDataEnvironment(xbase::Session& session) {
    xbase::ViewOptions options;
    auto probe = session.open(m_path.toStdString(), m_kind.alias, options);
    // Only a denied access earns the second try; a failure of another sort is returned as it came.
    if (!probe && probe.status().code() == xbase::Code::kAccessDenied) {
        // A file that cannot be written is still read and sent.
        options.readOnly = true;
        probe = session.open(m_path.toStdString(), m_kind.alias, options);
    }
    if (!probe) return probe.status();
    // There is no read-only retry for the receiving table: it must take inserts, so a refused
    // opening is returned as a failure.
    auto receiving = session.open(context().dataFile(std::string(m_kind.receiving) + ".dbf"),
                                  m_kind.receiving, {});
    if (!receiving) return receiving.status();
    m_receiving = *receiving;
    return *probe;
}

// -- the pages

void ImportForm::buildListPage(recordform::ListPage& page) {
    // The button starts at 86 + 268 + 4 = 358, just under the shortened list. Its place is
    // computed from the two constants, so a change to either moves both together.
    page.grid->setGeometry(4, kListTop, 619, kListHeight);
    m_sendAll = new QPushButton(m_kind.sendAllCaption, &page);
    m_sendAll->setObjectName(QStringLiteral("Command1"));
    m_sendAll->setGeometry(4, kListTop + kListHeight + 4, 619, 26);
    // The result can be dropped because sendAll has already told the user of a refusal or an
    // error.
    connect(m_sendAll, &QPushButton::clicked, this, [this] { static_cast<void>(sendAll()); });
}

void ImportForm::buildRecordPage(recordform::RecordPage& page) {
    m_memo = new QPlainTextEdit(&page);
    m_memo->setObjectName(QString::fromLatin1(m_kind.memoBox));
    m_memo->setGeometry(8, 40, 615, 300);
    if (mainView().description().fieldIndex(m_kind.memoField) >= 0) {
        if (xbase::Status st = page.bind(m_memo, mainView(), QString::fromLatin1(m_kind.memoField));
            !st)
            showError(st);
    } else {
        m_memo->setEnabled(false);  // a probe file without the memo shows none
    }
    m_sendOne = new QPushButton(m_kind.sendOneCaption, &page);
    m_sendOne->setObjectName(QStringLiteral("Command1"));
    m_sendOne->setGeometry(8, 348, 615, 28);
    connect(m_sendOne, &QPushButton::clicked, this, [this] { static_cast<void>(sendOne()); });
}

void ImportForm::afterInit() {
    setNewEnabled(false);
    keepOnTop();
}

// -- sending

bool ImportForm::sendAll() {
    // Works in two passes: every row is converted into memory before the first insert. If the
    // third row holds a value that does not fit, the walk stops there and the receiving table has
    // not been touched.
    std::vector<xbase::NamedValues> rows;
    int position = 0;
    const xbase::TableDescription& target = m_receiving->description();
    xbase::Status walked = mainView().forEachRow(
        [&](const xbase::Row& row) -> xbase::Result<xbase::Visit> {
            // Incremented before use, so the first row is place 1 in a refusal message.
            auto values = copiedValues(row, target, ++position);
            if (!values) return values.status();
            rows.push_back(std::move(*values));
            return xbase::Visit::kContinue;
        },
        xbase::MemoTexts::kRead);
    if (!walked) {
        refused(walked);
        return false;
    }
    if (!send(rows)) return false;
    // Closing comes last, since nothing of the form may be relied on afterwards.
    release();
    return true;
}

bool ImportForm::sendOne() {
    std::vector<xbase::NamedValues> rows;
    // With no row on show the list stays empty, and send then neither inserts nor commits.
    if (!mainView().eof()) {
        auto row = mainView().current();
        // A failed read is wrapped in the same result type as a failed conversion, so one test
        // below handles both. The position counts from 0, hence the + 1; an unknown position is
        // reported as place 1.
        auto values = row ? copiedValues(**row, m_receiving->description(),
                                         int(mainView().currentPosition().value_or(0)) + 1)
                          : xbase::Result<xbase::NamedValues>(row.status());
        if (!values) {
            refused(values.status());
            return false;
        }
        rows.push_back(std::move(*values));
    }
    return send(rows);
}

// All the rows or none, under references after the highest one held.
bool ImportForm::send(const std::vector<xbase::NamedValues>& rows) {
    // The highest reference is read once, and the loop counts on from it in memory: after 0041,
    // three rows get 0042, 0043 and 0044. st holds the first failure, and a failed lookup skips
    // both the loop and the commit.
    auto highest = highestReference(*m_receiving, m_kind.keyField);
    xbase::Status st = highest.status();
    std::string reference = highest ? *highest : std::string();
    for (size_t i = 0; st && i < rows.size(); ++i) {
        reference = referenceAfter(reference);
        xbase::NamedValues values = rows[i];
        // The probe row may carry a key of its own under the same field name. It is dropped so
        // that the new reference is the only value given for that field.
        std::erase_if(values, [this](const auto& v) { return v.first == m_kind.keyField; });
        values.emplace_back(m_kind.keyField, reference);
        st = m_receiving->insert(values);
    }
    if (st && !rows.empty()) st = m_receiving->commit();
    if (!st) {
        // Takes back the rows already inserted when a later insert or the commit fails. Its own
        // result is ignored so that the error reported is the one that caused it.
        static_cast<void>(m_receiving->revertAll());
        core::gesterr(context(), core::ErrorFacts::of(st, QStringLiteral("Envoyer"), moduleName()),
                      {});
        return false;
    }
    context().dialogs().inform(MessageIcon::kInformation, QString(), QStringLiteral("Terminé"));
    return true;
}

void ImportForm::refused(const xbase::Status& status) {
    context().dialogs().inform(
        MessageIcon::kExclamation, QStringLiteral("Erreur"),
        QStringLiteral("Le fichier « %1 » ne peut pas être importé : %2\nRien n'a été enregistré.")
            .arg(m_path, QString::fromStdString(status.message())));
}

// ------------------------------------------------------------ the two forms

ParcForm::ParcForm(core::AppContext& ctx)
    : ImportForm(
          ctx,
          {"parc",
           "PARC.DBF",
           QStringLiteral(
               "Sélectionnez le fichier Parc.DBF, dans lequel les informations machines ont été "
               "stockées"),
           QStringLiteral("Sélectionnez parc.dbf"),
           "materiel",
           "refmat",
           "divers",
           "edtDivers",
           QStringLiteral("Fichier des PC récupérés par Tovanes"),
           {QStringLiteral("Référence"), QStringLiteral("Type"), QStringLiteral("Désignation"),
            QStringLiteral("Marque"), QStringLiteral("N° de série"),
            QStringLiteral("Ref Fournisseur"), QStringLiteral("Date d'achat"),
            QStringLiteral("Prix d'achat"), QStringLiteral("Prix en Euro"),
            QStringLiteral("Amortissement"), QStringLiteral("Fin de garantie"),
            QStringLiteral("Contrat de maintenance"), QStringLiteral("Salle"), QString(),
            QStringLiteral("Panne"), QStringLiteral("Ram"), QStringLiteral("Type de Ram"),
            QStringLiteral("Nb de barettes"), QStringLiteral("Syst d'expl")},
           QStringLiteral("Envoyer tout le contenu de ce tableau dans le fichier matériel"),
           QStringLiteral("Envoyer cette fiche dans le fichier matériel")}) {}

// The braces fill ImportKind by position, so the values must follow the order of its members.
// Swapping two neighbours of the same type, such as receiving and keyField, would still compile.
LogscanForm::LogscanForm(core::AppContext& ctx)
    : ImportForm(
          ctx,
          {"scanlog",
           "SCANLOG.DBF",
           QStringLiteral(
               "Sélectionnez le fichier scanlog.DBF\ndans lequel les informations\nsur les "
               "logiciels ont été stockées"),
           QStringLiteral("scanlog :"),
           "logiciel",
           "reflog",
           "descriptio",
           "edtDescriptio",
           QStringLiteral("Informations sur les logiciels récupérés par Kavrels"),
           {QStringLiteral("Ref"),           QStringLiteral("Désignation"),
            QStringLiteral("Version"),       QStringLiteral("Support"),
            QStringLiteral("Qté"),           QStringLiteral("Marque"),
            QStringLiteral("N° Licence"),    QStringLiteral("Type Licence"),
            QStringLiteral("Fournisseur"),   QStringLiteral("Prix F"),
            QStringLiteral("Prix Euro"),     QStringLiteral("Date d'achat"),
            QStringLiteral("Prix M.A.J. F"), QStringLiteral("Prix M.A.J. Euro"),
            QStringLiteral("Description"),   QStringLiteral("Date M.A.J."),
            QStringLiteral("Protection"),    QStringLiteral("Type de logiciel"),
            QStringLiteral("Réseau"),        QStringLiteral("Disponible")},
           QStringLiteral("Envoyer tout le contenu de ce tableau dans le fichier des logiciels"),
           QStringLiteral("Envoyer cette fiche dans le fichier des logiciels")}) {}

// The inherited step is not called from here, so focus, delete button and tip are set in this
// body.
void LogscanForm::listPageActivationStep() {
    // The list page's own tab turns yellow; the record page's stays as it is.
    QTabWidget* pages = formWindow()->pageframe();
    pages->tabBar()->setTabTextColor(pages->indexOf(&listPage()), kShownTab);
    grid().setFocus();
    listPage().cmdSuppr->show();
    recordform::setTip(listPage().cmdImpr, recordform::kPrintListTip);
}

void LogscanForm::afterInit() {
    ImportForm::afterInit();
    // Without this filter the grid's key presses would not reach eventFilter below.
    grid().installEventFilter(this);
}

bool LogscanForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &grid() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int column = grid().currentIndex().column();  // column 0 holds the deletion marks
        // Returning true swallows the key before the grid sees it. Column 0, columns from 11 on
        // and the -1 of a grid without a current cell fall through to the inherited filter.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && column >= 1 &&
            column <= kKeylessColumns)
            return true;
    }
    return ImportForm::eventFilter(watched, event);
}

}  // namespace gardalis::probe
