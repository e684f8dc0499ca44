/*
 * Fills the main window's own menu bar with popups whose entries run the shell's menu commands,
 * and keeps their availability in step with the active form. Construction registers each pad and
 * entry under its object name, and the lookups, the shortcuts and the availability rule work from
 * those registers. Commands are queued to the event loop, while availability is worked out at
 * once. When a report opens, the pads are taken off the bar but not destroyed, and a depth counter
 * decides when they return.
 */
#include "shell/menu_bar.h"

#include <QApplication>
#include <QEvent>
#include <QMenuBar>

#include "core/context/app_context.h"
#include "shell/menu_commands.h"

namespace gardalis::shell {

using core::AppContext;

namespace {

// The reduced bar's own menu acts on the text under the focus.
void onFocus(const char* slot) {
    // The slot is called by name, so any focused widget that has a cut, copy or paste slot will
    // do; on one without it the call fails and nothing changes.
    if (QWidget* w = QApplication::focusWidget()) QMetaObject::invokeMethod(w, slot);
}

}  // namespace

MenuBar::MenuBar(AppContext& ctx, QMainWindow& window)
    : m_ctx(ctx), m_window(window), m_bar(window.menuBar()) {
    m_bar->clear();
    // Keeps the bar a widget inside the window even on platforms with a global menu bar, so that
    // mouse presses on it reach the event filter.
    m_bar->setNativeMenuBar(false);
    m_bar->installEventFilter(this);
    build();
    buildReducedBar();
    connect(&ctx.forms(), &forms::FormRegistry::activeFormChanged, this,
            &MenuBar::refreshAvailability);
    m_bar->show();
    // Must come after build(), because the refresh uses the "editerdocument" entry without testing
    // for null.
    refreshAvailability();
}

MenuBar::~MenuBar() {
    // The shortcuts are children of the window, not of this object, so they would outlive it if
    // they were not deleted here.
    for (auto& [pad, sc] : m_shortcuts) delete sc;
    if (!m_bar) return;
    m_bar->removeEventFilter(this);
    m_bar->clear();
}

// The name must start with a three-letter prefix, which is swapped for the popup's name:
// "padfichier" loses "pad" and gives "popfichier". With dims set, the pad becomes unavailable over
// a record form; Qt::Key_unknown means no shortcut.
QMenu* MenuBar::addPad(const char* name, const char* prompt, Qt::Key key, bool dims) {
    auto* menu = new QMenu(QString::fromUtf8(prompt), m_bar);
    menu->setObjectName(QStringLiteral("pop") + QString::fromLatin1(name).mid(3));
    QAction* pad = m_bar->addMenu(menu);
    pad->setObjectName(QString::fromLatin1(name));
    m_pads.push_back(pad);
    if (dims) m_dimming.push_back(pad);
    if (key != Qt::Key_unknown) addShortcut(pad, key);
    connect(menu, &QMenu::aboutToShow, this, &MenuBar::refreshAvailability);
    return menu;
}

QAction* MenuBar::addBar(QMenu* menu, const char* name, const QString& prompt,
                         std::function<void()> run) {
    QAction* a = menu->addAction(prompt);
    a->setObjectName(QString::fromLatin1(name));
    // Run once the menu has closed, as a command of the event loop.
    connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); }, Qt::QueuedConnection);
    // Names must be unique among the entries: a second one with the same name would take the first
    // one's place in the map, and bar() would no longer find the first.
    m_bars[a->objectName()] = a;
    return a;
}

void MenuBar::addShortcut(QAction* pad, Qt::Key key) {
    auto* sc = new QShortcut(QKeySequence(Qt::ALT | key), &m_window);
    sc->setObjectName(pad->objectName() + QStringLiteral("_raccourci"));
    sc->setContext(Qt::WindowShortcut);
    // Goes through openPad rather than straight to the action, so the availability rule is applied
    // again at the moment the key is pressed.
    connect(sc, &QShortcut::activated, this, [this, pad] { openPad(pad); });
    m_shortcuts[pad] = sc;
}

void MenuBar::build() {
    buildFileAndEdition();
    buildRecordFormPads();
    buildDivers();
    // "?" runs its command at once: a pad without a popup.
    AppContext& ctx = m_ctx;
    QAction* aide = m_bar->addAction(QStringLiteral("?"));
    aide->setObjectName(QStringLiteral("padaide"));
    connect(aide, &QAction::triggered, this, [&ctx] { afficheraide(ctx); }, Qt::QueuedConnection);
    m_pads.push_back(aide);
    m_dimming.push_back(aide);
    addShortcut(aide, Qt::Key_Question);
}

void MenuBar::buildFileAndEdition() {
    AppContext& ctx = m_ctx;
    QMenu* fichier = addPad("padfichier", "Fichier", Qt::Key_F, true);
    addBar(fichier, "lancerindexation", QStringLiteral("Indexation"), [&ctx] { lancerindexation(ctx); });
    addBar(fichier, "quitterappli", QStringLiteral("Quitter"), [&ctx] { quitterappli(ctx); });
    // This pad does not dim, since "Paramétrage documents" stays usable over a record form;
    // refreshAvailability disables "Editer document" on its own.
    QMenu* edition = addPad("padedition", "Edition", Qt::Key_E, false);
    addBar(edition, "parametrerdocuments", QStringLiteral("Paramétrage documents"),
           [&ctx] { parametrerdocuments(ctx); });
    addBar(edition, "editerdocument", QStringLiteral("Editer document"),
           [&ctx] { editerdocument(ctx); });
}

void MenuBar::buildRecordFormPads() {
    AppContext& ctx = m_ctx;
    // The inner lambda copies the form, so each entry keeps its own description after this method
    // returns; only ctx is held by reference.
    auto fiche = [&ctx](const NamedForm& form) { return [&ctx, form] { ouvrirFiche(ctx, form); }; };
    addBar(addPad("padsalles", "Salles", Qt::Key_S, true), "ouvrirsalles", QStringLiteral("Fichier"),
           fiche(kSallvrn));
    QMenu* machines = addPad("padmachines", "Machines", Qt::Key_M, true);
    addBar(machines, "ouvrirmateriel", QStringLiteral("Matériel"), fiche(kMaterielvrn));
    addBar(machines, "ouvrircomposants", QStringLiteral("Composants"), fiche(kCompvrn));
    addBar(machines, "ouvrirpannes", QStringLiteral("Pannes"), fiche(kPanvrn));
    QMenu* logiciels = addPad("padlogiciels", "Logiciels", Qt::Key_L, true);
    addBar(logiciels, "ouvrirlogiciels", QStringLiteral("Inventaire"), fiche(kLogivrn));
    addBar(logiciels, "ouvrirprets", QStringLiteral("Prêts"), fiche(kPretvrn));
    // One Alt+F only: two shortcuts on one key would both be dead.
    QMenu* fournisseurs = addPad("padfournisseu", "Fournisseurs", Qt::Key_unknown, true);
    addBar(fournisseurs, "ouvrirfournisseurs", QStringLiteral("Fichier"), fiche(kFournvrn));
    addBar(fournisseurs, "ouvrircontrats", QStringLiteral("Contrats"), fiche(kContrvrn));
    addBar(addPad("padutilisateu", "Utilisateurs", Qt::Key_U, true), "ouvrirutilisateurs",
           QStringLiteral("Fichier"), fiche(kUtilivrn));
    addBar(addPad("padreseau", "Réseau", Qt::Key_R, true), "ouvrirreseau", QStringLiteral("Connections"),
           fiche(kReseau));
}

void MenuBar::buildDivers() {
    AppContext& ctx = m_ctx;
    // The access check runs at each click, not when the menu is built, so a change of access
    // during the run takes effect without rebuilding the bar.
    auto gated = [&ctx](const NamedForm& form) { return [&ctx, form] { ouvrirAvecControle(ctx, form); }; };
    QMenu* divers = addPad("paddivers", "Divers", Qt::Key_D, false);
    addBar(divers, "ouvririnfosysteme", QStringLiteral("Informations système de Kavrel"), gated(kWaitscan));
    addBar(divers, "ouvrirapplications", QStringLiteral("Applications installées"), gated(kEspiolog));
    auto* import = new QMenu(QStringLiteral("Importer depuis Kavrel"), divers);
    import->setObjectName(QStringLiteral("popimporter"));
    QAction* importBar = divers->addMenu(import);
    importBar->setObjectName(QStringLiteral("importerdepuiskavrel"));
    // addMenu makes this entry, not addBar, so it has to be registered by hand for bar() to find
    // it. It only opens the submenu and has no command.
    m_bars[importBar->objectName()] = importBar;
    addBar(import, "importermachines", QStringLiteral("Machines"), gated(kParc));
    addBar(import, "importerlogiciels", QStringLiteral("Logiciels"), gated(kLogscan));
    addBar(divers, "effacermotdepasse", QStringLiteral("Changer de mot de passe"),
           [&ctx] { effacermotdepasse(ctx); });
    addBar(divers, "apropos", QStringLiteral("À &propos de Gardalis..."), [&ctx] { ouvrirapropos(ctx); });
}

void MenuBar::buildReducedBar() {
    // Being a child of the bar only gives the menu an owner; it does not show until enterReport
    // adds its action.
    auto* menu = new QMenu(QStringLiteral("Edition"), this->m_bar);
    menu->setObjectName(QStringLiteral("popreduit"));
    menu->addAction(QStringLiteral("Couper"), [] { onFocus("cut"); });
    menu->addAction(QStringLiteral("Copier"), [] { onFocus("copy"); });
    menu->addAction(QStringLiteral("Coller"), [] { onFocus("paste"); });
    QAction* pad = menu->menuAction();
    pad->setObjectName(QStringLiteral("padreduit"));
    m_reducedPads.push_back(pad);
}

QAction* MenuBar::pad(const QString& name) const {
    for (QAction* p : m_pads)
        if (p->objectName() == name) return p;
    return nullptr;
}

QAction* MenuBar::bar(const QString& name) const {
    auto it = m_bars.find(name);
    return it == m_bars.end() ? nullptr : it->second;
}

QMenu* MenuBar::popup(const QString& padName) const {
    QAction* p = pad(padName);
    // Null both for an unknown pad and for "padaide", which exists but has no popup.
    return p ? p->menu() : nullptr;
}

QShortcut* MenuBar::shortcut(const QString& padName) const {
    // An unknown name makes pad() return null, which is never a key of the map, so the search
    // fails cleanly and the result is null.
    auto it = m_shortcuts.find(pad(padName));
    return it == m_shortcuts.end() ? nullptr : it->second;
}

void MenuBar::refreshAvailability() {
    const bool overRecordForm = m_ctx.forms().activeFormName() == kRecordFormName;
    for (QAction* p : m_dimming) p->setEnabled(!overRecordForm);
    bar(QStringLiteral("editerdocument"))->setEnabled(!overRecordForm);
    // Each shortcut follows its pad, and all are off while the reduced bar stands, since their
    // pads are then not on the bar. Over a record form Alt+E and Alt+D therefore still work, while
    // Alt+S does not.
    for (auto& [p, sc] : m_shortcuts) sc->setEnabled(!reduced() && p->isEnabled());
}

void MenuBar::openPad(QAction* pad) {
    refreshAvailability();
    if (reduced() || !pad->isEnabled()) return;
    // A pad with a popup is opened on the bar; "?" has none, so its action is triggered and its
    // command queued as for a click.
    if (pad->menu())
        m_bar->setActiveAction(pad);
    else
        pad->trigger();
}

void MenuBar::enterReport() {
    // Only the outermost call swaps the bars. Two enters and two leaves take the depth through 1,
    // 2, 1, 0: the pads go at the first enter and return at the last leave.
    if (m_reportDepth++ > 0 || !m_bar) return;
    // Saved from the bar itself so that leaveReport can put the actions back in the same order;
    // removeAction takes them off without deleting them.
    m_saved = m_bar->actions();
    for (QAction* a : m_saved) m_bar->removeAction(a);
    for (QAction* a : m_reducedPads) m_bar->addAction(a);
    refreshAvailability();
}

void MenuBar::leaveReport() {
    // A leave without a matching enter stops at the first test, so the depth cannot become
    // negative.
    if (m_reportDepth == 0 || --m_reportDepth > 0 || !m_bar) return;
    for (QAction* a : m_reducedPads) m_bar->removeAction(a);
    for (QAction* a : m_saved) m_bar->addAction(a);
    m_saved.clear();
    // Runs once the depth is back to 0, so the shortcuts come back to life and the pads match
    // whichever form is active now.
    refreshAvailability();
}

bool MenuBar::eventFilter(QObject* watched, QEvent* event) {
    // The rule is worked out again each time the user reaches for the bar.
    if (watched == m_bar && event->type() == QEvent::MouseButtonPress) refreshAvailability();
    // The press is not consumed: the base class returns false and the bar then handles it with the
    // availability just worked out.
    return QObject::eventFilter(watched, event);
}

}  // namespace gardalis::shell
