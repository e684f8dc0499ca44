// The repair totals and the urgency statistics of the breakdowns listed:
// the francs costs summed (and that sum in euros), and per urgency level 1
// to 5 the count and the francs sum, drawn as five bars standing on one
// base line, with a count label and a cost label above each. Geometry is
// in the design units of the statistics window.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <array>
#include <utility>
#include <vector>

#include "platform/xbase/value.h"

namespace gardalis::records {

inline constexpr int kLevels = 5;
inline constexpr double kBarRoom = 200;  // a level holding every breakdown counted
inline constexpr double kBaseLine = 232;

struct UrgencyLevel {
    int count = 0;
    xbase::Decimal francs;
    double barHeight = 0;
    double barTop() const { return kBaseLine - barHeight; }
    double countTop() const { return 203 - barHeight; }
    double costTop() const { return 218 - barHeight; }
    QString countText() const;  // "2 panne(s)"
    QString costText() const;   // "201 F": whole francs, half away from zero
};

struct UrgencyStats {
    xbase::Decimal francs;  // the repair total
    xbase::Decimal euros;   // that total converted (not a sum of the euro costs)
    std::array<UrgencyLevel, kLevels> levels;
    int counted = 0;  // the breakdowns at a level 1 to 5
};

// One listed breakdown: its urgency level and its francs cost.
struct ListedBreakdown {
    int level = 0;
    xbase::Decimal francs;
};

// The statistics of the breakdowns listed. A level 0 (a new breakdown not
// saved yet) or above 5 counts in no level, but its cost in the totals.
xbase::Result<UrgencyStats> urgencyStats(const std::vector<ListedBreakdown>& listed);

// Form1, the statistics window: no close box, no minimise button, a
// maximise button; a resize scales every control from its design place.
class StatisticsWindow : public QWidget {
    Q_OBJECT
public:
    StatisticsWindow();

    void show(const UrgencyStats& stats);
    // Shown, centred on the screen the first time, and brought to the front.
    void showOnTop(const QSize& screen);

    QWidget* bar(int level) const { return m_bars[size_t(level - 1)]; }
    QWidget* countLabel(int level) const { return m_counts[size_t(level - 1)]; }
    QWidget* costLabel(int level) const { return m_costs[size_t(level - 1)]; }
    // Where a control stands in design units.
    QRect designRect(const QWidget* control) const;

    // The breakdowns form's own closing, which the user's is not.
    void closeWithForm() {
        m_closable = true;
        close();
    }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* place(QWidget* control, const QString& name, const QRect& at);
    void placeAll();

    std::vector<std::pair<QWidget*, QRect>> m_design;
    std::array<QWidget*, kLevels> m_bars{};
    std::array<QWidget*, kLevels> m_counts{};
    std::array<QWidget*, kLevels> m_costs{};
    bool m_placed = false;
    bool m_closable = false;
};

inline const QSize kStatisticsDesign(380, 260);

}  // namespace gardalis::records
