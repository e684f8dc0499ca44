#include "shell/menuacc_form.h"

#include <QMainWindow>
#include <cstdio>

#include "core/context/app_context.h"
#include "core/context/errors.h"
#include "shell/gardavrn.h"
#include "shell/menuacc_window.h"
#include "shell/pictures.h"
#include "shell/settings_files.h"
#include "shell/welcome_folder.h"

namespace gardalis::shell {

using core::AppContext;
using core::HandedCondition;
using core::RecordTarget;
using core::showNumberedError;
using xbase::CompareOp;

namespace {

const QString kFolderPrefix = QStringLiteral("Répertoire de travail : ");

// dd/MM/yyyy, written out by hand: QDate::toString parses its format at
// every call, and over a thousand rows cost half as much as reading them.
QString shownDate(const xbase::Date& d) {
    if (d.isEmpty() || !QDate::isValid(d.year(), d.month(), d.day()) || d.year() < 1 || d.year() > 9999)
        return {};
    char out[11];
    std::snprintf(out, sizeof out, "%02u/%02u/%04u", unsigned(d.day()) % 100u, unsigned(d.month()) % 100u,
                  unsigned(d.year()) % 10000u);
    return QString::fromLatin1(out, 10);
}

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

QMainWindow* mainWindowOf(AppContext& ctx) {
    forms::FormHost* host = ctx.forms().host();
    return host ? qobject_cast<QMainWindow*>(host->window()) : nullptr;
}

}  // namespace

// Fitted as the pages of a record form are, from the same design size.
forms::ScaleFactors welcomeFactors(int largeur, int hauteur) {
    return forms::fitFactors({largeur, hauteur}, forms::FitPass::kPages);
}

MenuaccForm::MenuaccForm(AppContext& ctx)
    : m_ctx(ctx), m_window(std::make_unique<MenuaccWindow>(ctx.shellOpener())) {
    MenuaccWindow& w = *m_window;
    connect(w.machines, &AlertList::rowChosen, this, &MenuaccForm::drillIntoBreakdowns);
    connect(w.software, &AlertList::rowChosen, this, &MenuaccForm::drillIntoLoans);
    connect(w.contracts, &AlertList::rowChosen, this, &MenuaccForm::drillIntoContract);
    connect(w.breakdownsOpen, &QPushButton::clicked, this, &MenuaccForm::openBreakdownsOpenItems);
    connect(w.contractsOpen, &QPushButton::clicked, this, &MenuaccForm::openExpiredContracts);
    connect(w.loansOpen, &QPushButton::clicked, this, &MenuaccForm::openLoansNotReturned);
    connect(w.changeFolder, &QPushButton::clicked, this, &MenuaccForm::changeDataFolder);
    connect(w.point, &PointShape::clicked, this, &MenuaccForm::readAgain);
    for (size_t i = 0; i < w.pictureButtons.size(); ++i)
        connect(w.pictureButtons[i], &QPushButton::clicked, this,
                [this, i] { openPictureButtonForm(int(i)); });
    // The lists take the help pointer, the rest of the screen its own.
    m_window->setCursor(gardalisPointer());
    w.folderBox->setCursor(gardalisPointer());
    for (AlertList* list : {w.machines, w.software, w.contracts})
        list->viewport()->setCursor(helpPointer());
}

MenuaccForm::~MenuaccForm() = default;

QWidget* MenuaccForm::window() const {
    return m_window.get();
}

void MenuaccForm::opened() {
    if (!checkWelcomeDataFolder(m_ctx)) return;  // the run has ended
    if (!openTables()) {
        // Shown once; the background stays, with the menu bar in use.
        release();
        return;
    }
    initialise();
}

bool MenuaccForm::openTables() {
    auto tables = core::AlertTables::open(m_ctx.fileSystem(), m_ctx.choix().toStdString());
    if (!tables) {
        showNumberedError(m_ctx.dialogs(), tables.status());
        return false;
    }
    m_tables = std::move(*tables);
    return true;
}

void MenuaccForm::initialise() {
    // The room it is shown in: the main window's, below its menu bar.
    const QSize screen = m_ctx.screen().formArea(insideMainWindow());
    m_window->resize(screen);
    m_ctx.vars().hauteur = screen.height();
    m_ctx.vars().largeur = screen.width();
    // The one fitting of the opening.
    fit();
    fillLists();
    m_window->folderBox->setText(kFolderPrefix + m_ctx.choix());
    if (QMainWindow* main = mainWindowOf(m_ctx); main && main->menuWidget())
        main->menuWidget()->show();
}

void MenuaccForm::fit() {
    m_factors = welcomeFactors(m_ctx.vars().largeur, m_ctx.vars().hauteur);
    // A main window shorter than the screen the factors count on (a task
    // bar, large title and menu bars) would hide the bottom of the screen:
    // the vertical factor is then lowered so that every control shows.
    if (forms::FormHost* host = m_ctx.forms().host(); host && host->height() > 0)
        m_factors.coefh = std::min(m_factors.coefh, double(host->height()) / kContentBottom);
    // The round shape and the line keep their font; Hyperlink1 is no widget.
    forms::scaleControls(*m_window, m_factors, forms::keepsFontByDefault);
    m_ctx.vars().hauteur = m_window->height();
    m_ctx.vars().largeur = m_window->width();
}

void MenuaccForm::fillLists() {
    auto machines = m_tables->brokenMachines();
    auto software = m_tables->lentSoftware();
    auto contracts = m_tables->expiredContracts(xbase::Date::fromJulianDay(
        int32_t(m_ctx.clock().today().toJulianDay())));
    // A list that cannot be read is said once and stays empty.
    for (const xbase::Status* st : {&machines.status(), &software.status(), &contracts.status()})
        if (!st->isOk()) {
            showNumberedError(m_ctx.dialogs(), *st);
            break;
        }
    if (machines) m_machines = std::move(*machines);
    if (software) m_software = std::move(*software);
    if (contracts) m_contracts = std::move(*contracts);
    std::vector<QStringList> rows;
    for (const auto& m : m_machines) rows.push_back({text(m.designmat), text(m.numsalle), text(m.typeDesign)});
    m_window->machines->setRows(std::move(rows));
    rows.clear();
    for (const auto& s : m_software) rows.push_back({text(s.titre), shownDate(s.retour)});
    m_window->software->setRows(std::move(rows));
    rows.clear();
    for (const auto& c : m_contracts) rows.push_back({text(c.detail), shownDate(c.finmaint), text(c.numcontrt).trimmed()});
    m_window->contracts->setRows(std::move(rows));
}

void MenuaccForm::activated() {
    if (auto* shell = qobject_cast<ShellWindow*>(mainWindowOf(m_ctx))) shell->setCloseBoxShown(true);
    AlertList* software = m_window->software;
    if (software->rows() > 0) software->setCurrentIndex(software->model()->index(0, 0));
}

void MenuaccForm::releasing() {
    m_tables.reset();
}

void MenuaccForm::openAndSteer(const NamedForm& form,
                               const std::function<void(RecordTarget&)>& steps) {
    forms::Form* target = openNamedForm(m_ctx, form);
    if (!target) return;
    if (RecordTarget* t = core::recordTargetOf(target); t && steps) steps(*t);
    release();
}

void MenuaccForm::drillIntoBreakdowns(int row) {
    if (row < 0 || size_t(row) >= m_machines.size()) return;
    m_ctx.vars().filtre = text(m_machines[size_t(row)].refmat);
    const std::string key = m_ctx.vars().filtre.toStdString();
    openAndSteer(kPanvrn, [key](RecordTarget& t) {
        t.putRecordPageFirst();
        t.setListPageEnabled(false);
        t.handConditions({{QStringLiteral("refmatos"), CompareOp::kEqual, key},
                          {QStringLiteral("dateinterv"), CompareOp::kEqual, xbase::Date()}});
        t.pressFilter();
        t.hideNavigation();
        t.setNewEnabled(false);
    });
}

void MenuaccForm::drillIntoContract(int row) {
    if (row < 0 || size_t(row) >= m_contracts.size()) return;
    m_ctx.vars().filtre = text(m_contracts[size_t(row)].numcontrt);
    const std::string key = m_ctx.vars().filtre.toStdString();
    openAndSteer(kContrvrn, [key](RecordTarget& t) {
        t.putRecordPageFirst();
        t.setListPageEnabled(false);
        t.handConditions({{QStringLiteral("numcontrt"), CompareOp::kEqual, key}});
        t.pressFilter();
        t.hideNavigation();
        t.setNewEnabled(false);
    });
}

void MenuaccForm::drillIntoLoans(int row) {
    if (row < 0 || size_t(row) >= m_software.size()) return;
    m_ctx.vars().filtre = text(m_software[size_t(row)].reflog);
    const std::string key = m_ctx.vars().filtre.toStdString();
    openAndSteer(kPretvrn, [key](RecordTarget& t) {
        t.handConditions({{QStringLiteral("reflog"), CompareOp::kEqual, key}});
        t.pressFilter();
        t.setNewEnabled(false);
    });
}

void MenuaccForm::openBreakdownsOpenItems() {
    openAndSteer(kPanvrn, [](RecordTarget& t) {
        t.handConditions({{QStringLiteral("dateinterv"), CompareOp::kEqual, xbase::Date()}});
        t.pressFilter();
        t.showFilterCover();
    });
}

void MenuaccForm::openExpiredContracts() {
    openAndSteer(kContrvrn, [](RecordTarget& t) {
        t.pressOpenItems();
        t.showFilterCover();
    });
}

void MenuaccForm::openLoansNotReturned() {
    openAndSteer(kPretvrn, [](RecordTarget& t) {
        t.pressOpenItems();
        t.showFilterCover();
    });
}

void MenuaccForm::openPictureButtonForm(int button) {
    if (button < 0 || size_t(button) >= kPictureButtons.size()) return;
    openAndSteer(kPictureButtons[size_t(button)].form, {});
}

void MenuaccForm::changeDataFolder() {
    const QString folder = m_ctx.dialogs().chooseFolder();
    if (folder.trimmed().isEmpty()) return;
    // This screen goes with every other form: work on the context alone.
    AppContext& ctx = m_ctx;
    ctx.setChoix(core::withFinalSlash(folder));
    if (xbase::Status st = writeRepertoire(ctx, ctx.choix()); !st) showNumberedError(ctx.dialogs(), st);
    ctx.forms().releaseAll();
    followDataFolder(ctx);
    // As at the start: a folder that cannot be written has no password form.
    ctx.forms().open(ctx.access().readOnlyRun() ? QStringLiteral("fondacc") : QStringLiteral("demarrage"));
}

void MenuaccForm::readAgain() {
    release();
}

}  // namespace gardalis::shell
