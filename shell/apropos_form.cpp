/*
 * Builds a small frameless window with a logo, a name and the version text, and releases the form
 * when a single-shot timer runs out. The constructor creates the window and the stopped timer;
 * opened centres the window and starts the countdown, so the delay counts from the opening and not
 * from the construction.
 */
#include "shell/apropos_form.h"

#include <QFrame>
#include <QLabel>

#include "core/context/app_context.h"
#include "shell/pictures.h"

namespace gardalis::shell {

namespace {

// The release this build is.
constexpr const char* kVersionNumber = "1.0";
constexpr int kReleaseMonth = 12;
constexpr int kReleaseYear = 2026;

constexpr QSize kSize{300, 170};
const QColor kBackground(0xf4, 0xf6, 0xf9);
const QColor kFrame(0x18, 0x48, 0x8c);

// The geometry is relative to the parent, which also owns the label. Text too wide for its
// rectangle wraps onto further lines.
QLabel* addLabel(QWidget* parent, const char* name, const QString& text, QRect geometry,
                 double pointSize, bool bold) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(geometry);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    l->setFont(f);
    return l;
}

std::unique_ptr<QWidget> buildWindow() {
    auto w = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
    w->setObjectName(QStringLiteral("apropos"));
    w->setFocusPolicy(Qt::NoFocus);
    // Once the window has a parent, Qt no longer fills its background by default; this keeps the
    // palette colour set below visible.
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, kBackground);
    w->setPalette(pal);
    w->resize(kSize);
    // The frame covers the whole window and is created first, so the picture and the labels, being
    // later siblings, are stacked above it.
    auto* shape = new QFrame(w.get());
    shape->setObjectName(QStringLiteral("Shape2"));
    shape->setFrameShape(QFrame::Box);
    shape->setLineWidth(2);
    shape->setStyleSheet(QStringLiteral("QFrame#Shape2 { border: 2px solid #18488c; }"));
    shape->setGeometry(QRect(QPoint(0, 0), kSize));
    auto* image = new QLabel(w.get());
    image->setObjectName(QStringLiteral("Image1"));
    image->setPixmap(picture(QStringLiteral("brevlogo.bmp")));
    image->setGeometry(16, 16, 96, 96);
    const QString maker = QStringLiteral("Brevanne");
    addLabel(w.get(), "Label1", maker, {126, 22, 160, 30}, 16, true);
    addLabel(w.get(), "Label6", maker, {126, 56, 160, 20}, 9, false);
    addLabel(w.get(), "Label3", QStringLiteral("Version :"), {16, 126, 70, 20}, 9, true);
    addLabel(w.get(), "Label5", versionText(), {86, 126, 200, 20}, 9, false);
    return w;
}

}  // namespace

QString versionText() {
    // The three values are filled in by one arg call, so a percent sign in one of them could not
    // be taken for a placeholder.
    return QStringLiteral("%1 - %2 %3")
        .arg(QString::fromLatin1(kVersionNumber),
             QLocale(QLocale::French).standaloneMonthName(kReleaseMonth, QLocale::LongFormat).toLower(),
             QString::number(kReleaseYear));
}

AproposForm::AproposForm(core::AppContext& ctx) : m_ctx(ctx), m_window(buildWindow()) {
    m_timer = new QTimer(m_window.get());
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setSingleShot(true);
    // The window is the timer's parent: a screen released by another
    // command takes its timer with it.
    connect(m_timer, &QTimer::timeout, this, [this] { release(); });
}

AproposForm::~AproposForm() = default;

QWidget* AproposForm::window() const {
    return m_window.get();
}

void AproposForm::opened() {
    // In a parent of 800 by 600, the 300 by 170 window goes to (250, 215). Without a parent it
    // stays where it is.
    if (QWidget* parent = m_window->parentWidget())
        m_window->move((parent->width() - m_window->width()) / 2,
                       (parent->height() - m_window->height()) / 2);
    m_timer->start(m_ctx.clock().waitDuration(kShowFor));
}

}  // namespace gardalis::shell
