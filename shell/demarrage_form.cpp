/*
 * Asks for the administrator password and turns the answer into access rights for the run.
 * DemarrageWindow only lays out the controls; DemarrageForm hands the typed text to PasswordRules,
 * and apply acts on the verdict that comes back. A verdict either lets the user try again, ends
 * the run, or goes through finish, which sets the rights, records them, releases the form and
 * opens the next screen. The m_checking flag keeps one check from starting inside another, since
 * message boxes run while a check is under way.
 */
#include "shell/demarrage_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>
#include <QValidator>

#include "core/context/app_context.h"
#include "core/context/errors.h"
#include "platform/forms/caption_bar.h"
#include "shell/quitter.h"
#include "shell/settings_files.h"

namespace gardalis::shell {

using core::AppContext;
using core::kErrorTitle;
using core::showNumberedError;

namespace {

using forms::MessageIcon;

const QString kCaption = QStringLiteral("Saisie du mot de passe administrateur");
const QString kEntryTip = QStringLiteral(
    "Saisissez un mot de passe pour pouvoir créer, modifier ou supprimer des fiches");
const QString kCancelTip =
    QStringLiteral("Cliquez ici pour lancer le logiciel en mode consultation");
const QString kConfirm = QStringLiteral("Re-saisissez votre mot de passe pour confirmer");
const QString kWrong = QStringLiteral("Mauvais mot de passe");
const QString kRejected = QStringLiteral("Rejet");
const QString kUnusable = QStringLiteral(
    "Aucun mot de passe ne peut être accepté tant que ce fichier n'est pas réparé ou supprimé.\n"
    "Choisissez « Annuler » pour consulter les fiches.");
constexpr int kEntryWidth = 180;

// Letters turn to upper case as they are typed or pasted.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Changing input in place is how a validator rewrites the text of a line edit. The result has
    // to be Acceptable for any text, even an empty one, because QLineEdit holds back returnPressed
    // while its validator is not satisfied.
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        return Acceptable;
    }
};

// Wait cursor while the password hash is computed.
class BusyCursor {
public:
    // Qt keeps override cursors on a stack, so each set needs its restore. Tying the pair to a
    // scope restores the cursor on every way out, and the deleted copy prevents a second restore.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

// A title bar without close box or minimise and maximise buttons: the user
// leaves the form only through its own controls. The bar is the form's own,
// since window managers put their buttons on theirs.
class DemarrageWindow : public QWidget {
public:
    DemarrageWindow() : QWidget(nullptr, Qt::Dialog | Qt::FramelessWindowHint) {
        setObjectName(QStringLiteral("demarrage"));
        setWindowTitle(kCaption);
        // Without this attribute Qt shows tool tips only while the window is active.
        setAttribute(Qt::WA_AlwaysShowToolTips);
        build();
    }
    QLineEdit* entry = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;

protected:
    // A close request, such as the window manager's keyboard shortcut, is refused here; otherwise
    // the window would vanish without a verdict and without the next screen being opened.
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
    // The frame a frameless window lacks.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Shadow));
        // drawRect with a one-pixel pen reaches one pixel beyond the given width and height. In a
        // window 200 wide, the shrunk width of 199 puts the right edge on x = 199, the last
        // visible column.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    void build();
    QWidget* buildOptionGroup();
    void layOut(QWidget* label, QWidget* group);
};

void DemarrageWindow::build() {
    auto* label = new QLabel(QStringLiteral("Mot de passe :"), this);
    label->setObjectName(QStringLiteral("Label3"));
    entry = new QLineEdit(this);
    entry->setObjectName(QStringLiteral("Text1"));
    entry->setEchoMode(QLineEdit::Password);
    // The property takes a character code; 42 is the asterisk.
    entry->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    entry->setValidator(new UpperCaseValidator(entry));
    entry->setToolTip(kEntryTip);
    entry->setMinimumWidth(kEntryWidth);
    ok = new QPushButton(QStringLiteral("Ok"), this);
    ok->setObjectName(QStringLiteral("Command2"));
    // Enter in the box reaches checkEntry through returnPressed, not through a default button.
    ok->setAutoDefault(false);
    auto* group = buildOptionGroup();
    layOut(label, group);
    setTabOrder(entry, ok);
}

// One option, drawn as a button and not a tab stop.
QWidget* DemarrageWindow::buildOptionGroup() {
    auto* group = new QWidget(this);
    group->setObjectName(QStringLiteral("Optiongroup1"));
    cancel = new QPushButton(QStringLiteral("Annuler"), group);
    cancel->setObjectName(QStringLiteral("Option2"));
    cancel->setToolTip(kCancelTip);
    cancel->setAutoDefault(false);
    cancel->setFocusPolicy(Qt::ClickFocus);
    auto* layout = new QHBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cancel);
    return group;
}

void DemarrageWindow::layOut(QWidget* label, QWidget* group) {
    auto* entryRow = new QHBoxLayout;
    entryRow->addWidget(label);
    entryRow->addWidget(entry, 1);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(ok);
    buttonRow->addWidget(group);
    auto* controls = new QVBoxLayout;
    controls->setContentsMargins(18, 18, 18, 14);
    controls->setSpacing(14);
    controls->addLayout(entryRow);
    controls->addLayout(buttonRow);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);  // inside the frame
    layout->setSpacing(0);
    layout->addWidget(new forms::CaptionBar(this));
    layout->addLayout(controls);
}

DemarrageForm::DemarrageForm(AppContext& ctx)
    : m_ctx(ctx),
      m_window(std::make_unique<DemarrageWindow>()),
      m_rules(ctx.fileSystem(), ctx.choix().toStdString()) {
    m_entry = m_window->entry;
    m_entry->installEventFilter(this);
    connect(m_entry, &QLineEdit::returnPressed, this, &DemarrageForm::checkEntry);
    connect(m_window->ok, &QPushButton::clicked, this, &DemarrageForm::checkEntry);
    connect(m_window->cancel, &QPushButton::clicked, this, &DemarrageForm::chooseConsultation);
}

DemarrageForm::~DemarrageForm() {
    // The entry belongs to m_window, which is destroyed after this body and after m_rules. Losing
    // the focus at that point could otherwise call the filter of a form already half taken down.
    if (m_entry) m_entry->removeEventFilter(this);
}

QWidget* DemarrageForm::window() const {
    return m_window.get();
}

void DemarrageForm::opened() {
    // The size must be final before it is used for centring: on a screen 1280 wide, a window 400
    // wide goes to x = 440.
    m_window->adjustSize();
    const QSize screen = m_ctx.screen().fullScreenSize();
    m_window->move((screen.width() - m_window->width()) / 2,
                   (screen.height() - m_window->height()) / 2);
    m_entry->setFocus();
}

void DemarrageForm::activated() {
    m_entry->setFocus();
}

// Leaving the box by Tab runs the check; a message box taking the focus
// does not (it would run the check again from inside the check).
bool DemarrageForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_entry && event->type() == QEvent::FocusOut) {
        // A click on a button takes the focus with another reason, so only the button's own action
        // runs. The check after Tab is queued to let the focus change finish first, as it may open
        // a message box or move the focus back. By the time it runs the form may be released,
        // which checkEntry tests.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            QMetaObject::invokeMethod(this, &DemarrageForm::checkEntry, Qt::QueuedConnection);
    }
    return forms::Form::eventFilter(watched, event);
}

std::string DemarrageForm::entryText() const {
    // The text goes out as UTF-8, so an accented letter counts for more than one byte: "é" becomes
    // "É", which takes two.
    return m_entry->text().toUpper().toStdString();
}

void DemarrageForm::checkEntry() {
    if (m_checking || isReleased()) return;
    // The flag falls back to false when the function ends, after apply has shown its messages. A
    // second Enter or a queued Tab check arriving meanwhile returns at the test above.
    QScopedValueRollback<bool> guard(m_checking, true);
    // The outcome is declared outside the inner block so that it outlives the wait cursor, which
    // is gone before apply opens a message box.
    EntryOutcome outcome;
    {
        BusyCursor busy;  // the hash takes a moment
        outcome = m_rules.submit(entryText());
    }
    apply(outcome);
}

// A non-blank entry is checked first; a press that led to a message does
// nothing more.
void DemarrageForm::chooseConsultation() {
    if (m_checking || isReleased()) return;
    QScopedValueRollback<bool> guard(m_checking, true);
    EntryOutcome outcome;
    {
        BusyCursor busy;
        // The form does not go to consultation by itself: the rules get the typed text and decide,
        // and the verdict takes the same path as one from Ok.
        outcome = m_rules.cancel(entryText());
    }
    apply(outcome);
}

// Cases that break let the user try again with an emptied box. Cases that return skip that: an
// ignored entry stays as typed, and the others leave the form.
void DemarrageForm::apply(const EntryOutcome& outcome) {
    switch (outcome.verdict) {
        case EntryVerdict::kIgnored:
            return;
        case EntryVerdict::kDefined:
            m_ctx.dialogs().inform(MessageIcon::kExclamation, QString(), kConfirm);
            break;
        case EntryVerdict::kNotStored:
            showNumberedError(m_ctx.dialogs(), outcome.problem);
            break;
        case EntryVerdict::kUnusable:
            m_ctx.dialogs().inform(MessageIcon::kStop, kErrorTitle,
                                   QString::fromStdString(outcome.problem.message()) +
                                       QStringLiteral("\n") + kUnusable);
            break;
        case EntryVerdict::kAccepted:
            // A problem that comes with an accepted password is shown but does not withhold the
            // access.
            if (!outcome.problem.isOk()) showNumberedError(m_ctx.dialogs(), outcome.problem);
            finish(true);
            return;
        case EntryVerdict::kWrong:
            m_ctx.dialogs().inform(MessageIcon::kStop, QString(), kWrong);
            break;
        case EntryVerdict::kRejected:
            reject();
            return;
        case EntryVerdict::kConsultation:
            finish(false);
            return;
    }
    clearEntry();
}

void DemarrageForm::reject() {
    m_ctx.dialogs().inform(MessageIcon::kStop, QString(), kWrong);
    m_ctx.dialogs().inform(MessageIcon::kStop, QStringLiteral("Gardalis"), kRejected);
    quitter(m_ctx);
}

// The rights are set before fondacc opens, so that they already hold for what it shows. A failed
// record is reported and the start goes on. release must leave this object alive for the moment:
// m_ctx is used after it, and the caller's guard still writes m_checking on its way out.
void DemarrageForm::finish(bool administrator) {
    if (administrator)
        m_ctx.access().grantAdministrator(m_ctx.choix());
    else
        m_ctx.access().revokeAdministrator();
    // The record only: the grant above is what the access tests use.
    if (xbase::Status st = writeAcces(m_ctx, administrator); !st)
        showNumberedError(m_ctx.dialogs(), st);
    release();
    m_ctx.forms().open(QStringLiteral("fondacc"));
}

void DemarrageForm::clearEntry() {
    // The form may have been released while a message box was showing; its controls are then left
    // alone.
    if (isReleased()) return;
    m_entry->clear();
    m_entry->setFocus();
}

}  // namespace gardalis::shell
