// The designer's sheet: the bands one under the other, each under a strip
// with its name, the items drawn where they print. The mouse places new
// items, selects, moves and sizes items, and sets a band's height by its
// lower edge; positions snap to the millimetre grid.
#pragma once

#include <QWidget>

#include "platform/report/layout.h"

namespace gardalis::report {

class DesignerWindow;

class DesignerCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr double kPixelsPerTenth = 0.4;  // 4 pixels a millimetre
    static constexpr int kStrip = 18;               // height of a band's name strip
    static constexpr int kGrid = 10;                // snap step: one millimetre
    static constexpr int kHandle = 7;               // size of the sizing handle

    explicit DesignerCanvas(DesignerWindow* window);

    // Where a band's body starts on the sheet, and where a point of a band
    // lies on it: the mouse and the tests use the same geometry.
    int bandTop(int band) const;
    QPoint pointOf(int band, int x, int y) const;  // tenths of a mm in the band
    QRect itemRect(int band, int item) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Drag { kNone, kMove, kResize, kBandHeight };
    struct Hit {
        int band = -1;
        int item = -1;
        bool handle = false;
        bool bandEdge = false;
        bool inBody = false;
    };

    void fitSize();
    Hit hit(QPoint at) const;
    int toTenths(double pixels) const { return int(std::lround(pixels / kPixelsPerTenth)); }
    static int snap(int tenths) { return int(std::lround(tenths / double(kGrid))) * kGrid; }
    double px(int tenths) const { return tenths * kPixelsPerTenth; }
    void paintBand(QPainter& p, int index);
    void paintItem(QPainter& p, const Item& item, const QRectF& r);

    DesignerWindow* m_window;
    Drag m_drag = Drag::kNone;
    QPoint m_pressAt;
    Layout m_before;  // the layout when the drag began
    int m_band = -1, m_item = -1;
};

}  // namespace gardalis::report
