/*
 * Scales a form's widgets in place, first the form's direct children, then those of its pages with
 * factors of their own. The current geometry is multiplied, not a stored design size, so a second
 * run would scale everything again.
 */
#include "recordform/screen_fit.h"

#include <QTabWidget>
#include <QtMath>

namespace gardalis::recordform {

namespace {

// A page frame placed on a page: its first three pages are fitted too.
constexpr int kInnerPagesFitted = 3;

// The inner call leaves its last argument at kNo, which ends the descent: a frame inside an inner
// page is resized, but its pages are not visited.
void fitInnerPages(QWidget& control, const forms::ScaleFactors& factors) {
    auto* frame = qobject_cast<QTabWidget*>(&control);
    if (!frame) return;
    for (int i = 0; i < frame->count() && i < kInnerPagesFitted; ++i)
        if (QWidget* page = frame->widget(i)) fitChildren(*page, factors);
}

}  // namespace

void fitGeometry(QWidget& control, const forms::ScaleFactors& factors) {
    const QRect g = control.geometry();
    // Each value is rounded by itself: at a factor of 1.5, x 10 and width 25 become 15 and 38.
    control.setGeometry(qRound(g.x() * factors.coefl), qRound(g.y() * factors.coefh),
                        qRound(g.width() * factors.coefl), qRound(g.height() * factors.coefh));
}

void fitChildren(QWidget& container, const forms::ScaleFactors& factors, InnerPages inner) {
    for (QObject* child : container.children()) {
        auto* control = qobject_cast<QWidget*>(child);
        // Child windows are skipped because their position is not relative to the container.
        if (!control || control->isWindow() || control->property(kNoFitProperty).toBool())
            continue;
        fitGeometry(*control, factors);
        if (!forms::keepsFontByDefault(*control)) forms::scaleFont(*control, factors.ratio());
        if (inner == InnerPages::kYes) fitInnerPages(*control, factors);
    }
}

forms::ScaleFactors fitRecordForm(const FitTargets& targets, QSize screen) {
    if (targets.form) fitChildren(*targets.form, fitFactors(screen, FitPass::kForm));
    const forms::ScaleFactors pages = fitFactors(screen, FitPass::kPages);
    for (QWidget* page : targets.pages)
        if (page) fitChildren(*page, pages, InnerPages::kYes);
    for (QWidget* control : targets.geometryOnly)
        if (control) fitGeometry(*control, pages);
    return pages;
}

}  // namespace gardalis::recordform
