// The list's column headers: painted by us so that their colours are
// exactly the grey and green asked for (the style only approximates a
// header's background), dark blue bold captions, and a right-click signal.
#pragma once

#include <QColor>
#include <QHeaderView>
#include <vector>

namespace gardalis::grid {

class GridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit GridHeader(QWidget* parent = nullptr);

    // No colour: the style's own.
    void setSectionColour(int logicalIndex, const QColor& colour);
    QColor sectionColour(int logicalIndex) const;

signals:
    void sectionRightClicked(int logicalIndex);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::vector<QColor> m_colours;
};

inline const QColor kCaptionColour(0, 0, 160);
inline const QColor kHeaderGrey(192, 192, 192);
inline const QColor kHeaderGreen(128, 255, 0);

}  // namespace gardalis::grid
