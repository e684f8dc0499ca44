/*
 * Turns a list of breakdowns into totals, counts and bar heights, and draws them in a window that
 * can be resized. The window keeps a design rectangle for each control in m_design: show rewrites
 * those of the bars and their labels from new statistics, and placeAll scales all of them to the
 * current size. A resize runs placeAll alone, so it needs no statistics. A control must be
 * registered through place to take part in this.
 */
#include "records/urgency_stats.h"

#include <QFrame>
#include <QLabel>
#include <QCloseEvent>
#include <QResizeEvent>

#include "recordform/price_pair.h"

namespace gardalis::records {

namespace {

// In design units the bars start at 36, 104, 172, 240 and 308, so the last ends at 348, inside the
// design width of 380.
constexpr int kFirstBar = 36;
constexpr int kBarStep = 68;
constexpr int kBarWidth = 40;
// As wide as the bar step, so the labels of neighbouring levels touch without overlapping.
constexpr int kLabelWidth = 68;
constexpr int kLabelHeight = 14;

// One colour per level, from the mildest to the most urgent.
const QColor kLevelColours[kLevels] = {{0, 160, 0}, {128, 192, 0}, {255, 192, 0}, {255, 128, 0}, {224, 0, 0}};

// Centres a label on its bar: level 2 has its bar from 104 to 144, centre 124, so the label runs
// from 90 to 158, where that of level 3 begins.
QRect labelAt(int level, double top) {
    const int centre = kFirstBar + (level - 1) * kBarStep + kBarWidth / 2;
    return {centre - kLabelWidth / 2, qRound(top), kLabelWidth, kLabelHeight};
}

}  // namespace

QString UrgencyLevel::countText() const {
    return QString::number(count) + QStringLiteral(" panne(s)");
}

QString UrgencyLevel::costText() const {
    // An amount that cannot be brought to whole francs shows as "? F" instead of failing the
    // display.
    auto whole = francs.rescaled(0);
    return (whole ? QString::number(whole->units()) : QStringLiteral("?")) + QStringLiteral(" F");
}

// The first sum or conversion that fails ends the computation with its status, so the caller never
// gets partial totals.
xbase::Result<UrgencyStats> urgencyStats(const std::vector<ListedBreakdown>& listed) {
    UrgencyStats stats;
    for (const ListedBreakdown& b : listed) {
        auto total = stats.francs.plus(b.francs);
        if (!total) return total.status();
        stats.francs = *total;
        if (b.level < 1 || b.level > kLevels) continue;
        UrgencyLevel& level = stats.levels[size_t(b.level - 1)];
        auto sum = level.francs.plus(b.francs);
        if (!sum) return sum.status();
        level.francs = *sum;
        ++level.count;
        ++stats.counted;
    }
    auto euros = stats.francs.dividedBy(recordform::francsPerEuro(), 2);
    if (!euros) return euros.status();
    stats.euros = *euros;
    // No division when nothing is counted: every bar stays empty.
    for (UrgencyLevel& level : stats.levels)
        level.barHeight = level.count ? kBarRoom * level.count / stats.counted : 0;
    return stats;
}

// ------------------------------------------------------------ the window

StatisticsWindow::StatisticsWindow() : QWidget(nullptr, Qt::Window) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Statistiques des pannes par niveau d'urgence :"));
    // CustomizeWindowHint drops the default title bar buttons, so those wanted have to be listed.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint);
    resize(kStatisticsDesign);
    // Created before the other controls, because later siblings stack above earlier ones; created
    // last, its filled background would cover the bars.
    auto* back = new QFrame(this);
    back->setFrameShape(QFrame::Box);
    back->setAutoFillBackground(true);
    QPalette pale = back->palette();
    pale.setColor(QPalette::Window, QColor(255, 255, 225));
    back->setPalette(pale);
    place(back, QStringLiteral("Shape6"), {8, 8, kStatisticsDesign.width() - 16, kStatisticsDesign.height() - 16});
    for (int k = 1; k <= kLevels; ++k) {
        auto* bar = new QFrame(this);
        bar->setAutoFillBackground(true);
        QPalette p = bar->palette();
        p.setColor(QPalette::Window, kLevelColours[k - 1]);
        bar->setPalette(p);
        const int x = kFirstBar + (k - 1) * kBarStep;
        m_bars[size_t(k - 1)] = place(bar, QStringLiteral("Shape%1").arg(k), {x, int(kBaseLine), kBarWidth, 0});
        auto* count = new QLabel(this);
        auto* cost = new QLabel(this);
        for (QLabel* l : {count, cost}) {
            l->setAlignment(Qt::AlignCenter);
            l->setTextFormat(Qt::PlainText);
        }
        // The names run Label1 to Label5 for the level numbers, Label7 to Label11 for the counts
        // and Label12 to Label16 for the costs.
        m_counts[size_t(k - 1)] = place(count, QStringLiteral("Label%1").arg(k + 6), labelAt(k, 203));
        m_costs[size_t(k - 1)] = place(cost, QStringLiteral("Label%1").arg(k + 11), labelAt(k, 218));
        auto* fixed = new QLabel(QString::number(k), this);
        fixed->setAlignment(Qt::AlignCenter);
        place(fixed, QStringLiteral("Label%1").arg(k), labelAt(k, kBaseLine + 4));
    }
    show(UrgencyStats());
}

// Records the design rectangle as well as setting the geometry; a control left out of m_design
// would neither scale nor be found by designRect.
QWidget* StatisticsWindow::place(QWidget* control, const QString& name, const QRect& at) {
    control->setObjectName(name);
    m_design.emplace_back(control, at);
    control->setGeometry(at);
    return control;
}

QRect StatisticsWindow::designRect(const QWidget* control) const {
    for (const auto& [c, at] : m_design)
        if (c == control) return at;
    return {};
}

// A level with half of the breakdowns counted has a bar 100 high: its top goes to 132, the count
// label to 103 and the cost label to 118. The background and the level numbers match none of the
// tests and keep their places.
void StatisticsWindow::show(const UrgencyStats& stats) {
    for (int k = 1; k <= kLevels; ++k) {
        const UrgencyLevel& level = stats.levels[size_t(k - 1)];
        for (auto& [control, at] : m_design) {
            if (control == bar(k)) at = QRect(at.x(), qRound(level.barTop()), kBarWidth, qRound(level.barHeight));
            else if (control == countLabel(k)) at = labelAt(k, level.countTop());
            else if (control == costLabel(k)) at = labelAt(k, level.costTop());
        }
        static_cast<QLabel*>(countLabel(k))->setText(level.countText());
        static_cast<QLabel*>(costLabel(k))->setText(level.costText());
    }
    placeAll();
}

void StatisticsWindow::showOnTop(const QSize& screen) {
    // Centred once only, so a window the user has moved reappears where it was left.
    if (!m_placed) {
        move((screen.width() - width()) / 2, (screen.height() - height()) / 2);
        m_placed = true;
    }
    // Qualified because the show taking statistics hides the inherited one in this class.
    QWidget::show();
    raise();
    activateWindow();
}

// Every control at its design place scaled to the window's size, its font with it.
void StatisticsWindow::placeAll() {
    const double sx = double(width()) / kStatisticsDesign.width();
    const double sy = double(height()) / kStatisticsDesign.height();
    QFont font = QWidget::font();
    // Starts from the application's default font and not the current one, so repeated resizes do
    // not compound. At 760 by 390 the scales are 2 and 1.5; the font takes the smaller, and never
    // goes below 6 points.
    font.setPointSizeF(std::max(6.0, QFont().pointSizeF() * std::min(sx, sy)));
    for (const auto& [control, at] : m_design) {
        control->setGeometry(qRound(at.x() * sx), qRound(at.y() * sy), qRound(at.width() * sx),
                             qRound(at.height() * sy));
        control->setFont(font);
        // A bar whose design height is 0, for a level without breakdowns or with a share that
        // rounds to 0, is hidden.
        control->setVisible(at.height() > 0);
    }
}

// No close box: the window goes with the breakdowns form, and stays
// within reach (window managers that offer the buttons all the same).
void StatisticsWindow::closeEvent(QCloseEvent* event) {
    if (m_closable) event->accept();
    else event->ignore();
}

void StatisticsWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Clears the minimised bit alone, so a maximised window stays maximised. The state change this
    // causes no longer carries that bit, which ends the recursion.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        setWindowState(windowState() & ~Qt::WindowMinimized);
}

void StatisticsWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeAll();
}

}  // namespace gardalis::records
