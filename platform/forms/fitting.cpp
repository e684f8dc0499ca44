/*
 * Scales a form's controls from its design size to the room it gets. Control starts in fitFactors,
 * which corrects the height by width and pass before dividing. scaleControls then applies both
 * factors to the direct children and passes fonts that are not kept to scaleFont. The current
 * geometry is the starting point, so a second call scales the already scaled result again.
 */
#include "platform/forms/fitting.h"

#include <QFont>
#include <QTabWidget>
#include <QtMath>
#include <algorithm>

namespace gardalis::forms {

namespace {

constexpr int kNarrowBelow = 700;  // rooms narrower than this
constexpr int kWideAbove = 800;    // rooms wider than this

}  // namespace

int heightCorrection(int width, FitPass pass) {
    const bool form = pass == FitPass::kForm;
    // Both limits are exclusive: widths of exactly 700 and 800 get the middle correction, -6 or 1.
    if (width < kNarrowBelow) return form ? -21 : -25;
    if (width > kWideAbove) return form ? 10 : 32;
    return form ? -6 : 1;
}

ScaleFactors fitFactors(QSize room, FitPass pass) {
    const double coefl = double(room.width()) / kFormDesignSize.width();
    // A room of 1262 by 898 in the kForm pass gets a correction of 10, so coefl is 1262 / 631 =
    // 2.0 and coefh is 908 / 454 = 2.0.
    const double coefh = double(room.height() + heightCorrection(room.width(), pass)) / kFormDesignSize.height();
    return {coefl, coefh};
}

bool keepsFontByDefault(const QWidget& control) {
    return qobject_cast<const QTabWidget*>(&control) != nullptr ||
           control.property(kKeepFontProperty).toBool();
}

void scaleControls(QWidget& form, const ScaleFactors& factors, const KeepsFont& keepsFont) {
    for (QObject* child : form.children()) {
        auto* control = qobject_cast<QWidget*>(child);
        if (!control || control->isWindow()) continue;
        const QRect g = control->geometry();
        control->setGeometry(qRound(g.x() * factors.coefl), qRound(g.y() * factors.coefh),
                             qRound(g.width() * factors.coefl), qRound(g.height() * factors.coefh));
        if (keepsFont && keepsFont(*control)) continue;
        scaleFont(*control, factors.ratio());
    }
}

void scaleFont(QWidget& control, double ratio) {
    QFont font = control.font();
    if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * ratio);
    else if (font.pixelSize() > 0) font.setPixelSize(std::max(1, qRound(font.pixelSize() * ratio)));
    else return;
    control.setFont(font);
}

}  // namespace gardalis::forms
