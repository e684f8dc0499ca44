#include "recordform/screen_fit.h"

#include <QTabWidget>
#include <QtMath>

namespace gardalis::recordform {

namespace {

constexpr int kNarrowBelow = 700;  // screens narrower than this
constexpr int kWideAbove = 800;    // screens wider than this

// A page frame placed on a page: its first three pages are fitted too.
constexpr int kInnerPagesFitted = 3;

void fitInnerPages(QWidget& control, const forms::ScaleFactors& factors) {
    auto* frame = qobject_cast<QTabWidget*>(&control);
    if (!frame) return;
    for (int i = 0; i < frame->count() && i < kInnerPagesFitted; ++i)
        if (QWidget* page = frame->widget(i)) fitChildren(*page, factors);
}

}  // namespace

int heightCorrection(int screenWidth, FitPass pass) {
    const bool form = pass == FitPass::kForm;
    if (screenWidth < kNarrowBelow) return form ? -21 : -25;
    if (screenWidth > kWideAbove) return form ? 10 : 32;
    return form ? -6 : 1;
}

forms::ScaleFactors fitFactors(QSize screen, FitPass pass) {
    const double coefl = double(screen.width()) / kDesignSize.width();
    const double coefh =
        double(screen.height() + heightCorrection(screen.width(), pass)) / kDesignSize.height();
    return {coefl, coefh};
}

void fitGeometry(QWidget& control, const forms::ScaleFactors& factors) {
    const QRect g = control.geometry();
    control.setGeometry(qRound(g.x() * factors.coefl), qRound(g.y() * factors.coefh),
                        qRound(g.width() * factors.coefl), qRound(g.height() * factors.coefh));
}

void fitChildren(QWidget& container, const forms::ScaleFactors& factors, InnerPages inner) {
    for (QObject* child : container.children()) {
        auto* control = qobject_cast<QWidget*>(child);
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
