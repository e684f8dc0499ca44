// Screen fitting of a record form at three screen sizes, given by the
// injected screen: positions, sizes and fonts as the factors say.
#include <gtest/gtest.h>

#include <QtMath>

#include "recordform/screen_fit.h"
#include "tests/recordform/form_harness.h"

namespace gardalis::recordform {
namespace {

constexpr double kDesignFont = 9;

QRect scaled(const QRect& design, const forms::ScaleFactors& f) {
    return {qRound(design.x() * f.coefl), qRound(design.y() * f.coefh), qRound(design.width() * f.coefl),
            qRound(design.height() * f.coefh)};
}

struct Placed {
    const char* path;
    QRect design;
    bool fontScaled;
};

class Fitting : public ::testing::TestWithParam<QSize> {};

TEST_P(Fitting, ScalesEveryControlByItsPassFactors) {
    const QSize screen = GetParam();
    test::FormHarness h;
    h.screen.setSize(screen);
    test::EssaiForm* form = h.open();
    ASSERT_NE(form, nullptr);
    const forms::ScaleFactors formPass = fitFactors(screen, FitPass::kForm);
    const forms::ScaleFactors pagePass = fitFactors(screen, FitPass::kPages);
    EXPECT_EQ(form->window()->size(), screen);
    EXPECT_EQ(h.ctx.vars().largeur, screen.width());
    EXPECT_EQ(h.ctx.vars().hauteur, screen.height());
    EXPECT_DOUBLE_EQ(form->fitFactors().coefh, pagePass.coefh);

    // On the form: the first pass.
    auto* frame = test::control<QWidget>(*form, QStringLiteral("Pageframe1"));
    EXPECT_EQ(frame->geometry(), scaled({0, 0, 631, 454}, formPass));
    EXPECT_DOUBLE_EQ(frame->font().pointSizeF(), kDesignFont);  // page frames keep their font
    auto* close = test::control<QWidget>(*form, QStringLiteral("Command1"));
    EXPECT_EQ(close->geometry(), scaled({601, 0, 28, 22}, formPass));
    EXPECT_DOUBLE_EQ(close->font().pointSizeF(), kDesignFont * formPass.ratio());

    // On the pages: the second pass.
    const Placed placed[] = {
        {"Page1/Tableau1", {4, 86, 619, 300}, true},   {"Page1/CmdFiltrer", {548, 4, 75, 24}, true},
        {"Page1/Text7", {4, 392, 60, 20}, true},       {"Page1/Shape2", {318, 3, 226, 24}, false},
        {"Page1/Optiongroup1", {4, 4, 40, 40}, false}, {"Page1/Optiongroup1/Option1", {2, 2, 36, 36}, false},
        {"Page3/txtref", {70, 8, 70, 20}, true},       {"Page3/BtnSuiv", {68, 390, 28, 26}, true},
        {"Page3/txtDesign", {100, 38, 300, 20}, true}, {"Page3/pgfDetails", {8, 184, 612, 200}, false},
        {"Page3/pgfDetails/txtPage1", {4, 4, 200, 20}, true}};
    for (const Placed& p : placed) {
        auto* w = test::control<QWidget>(*form, QString::fromLatin1(p.path));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(), scaled(p.design, pagePass)) << p.path;
        EXPECT_NEAR(w->font().pointSizeF(), p.fontScaled ? kDesignFont * pagePass.ratio() : kDesignFont, 0.01)
            << p.path;
    }
    // Column widths follow the fonts: ten pixels a character, times the font factor.
    EXPECT_EQ(form->grid().columnWidth(2), qRound(300 * pagePass.ratio()));
    // The list's header follows its font; its rows stay at least 25 high.
    EXPECT_NEAR(form->grid().horizontalHeader()->font().pointSizeF(), kDesignFont * pagePass.ratio(), 0.01);
    EXPECT_GE(form->grid().verticalHeader()->defaultSectionSize(), 25);
    EXPECT_GE(form->grid().verticalHeader()->defaultSectionSize(),
              QFontMetrics(form->grid().font()).height());
}

// Under a menu bar or inside a window manager's frame, the form fits the
// room it is shown in, so that its bottom row of buttons stays in sight.
TEST(Fitting, FitsTheRoomItIsShownInNotTheWholeScreen) {
    test::FormHarness h;
    const QSize room(1024, 714);
    h.screen.setFormArea(room);
    test::EssaiForm* form = h.open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->window()->size(), room);
    EXPECT_EQ(h.ctx.vars().hauteur, room.height());
    EXPECT_DOUBLE_EQ(form->fitFactors().coefh, fitFactors(room, FitPass::kPages).coefh);
    // The controls at the bottom of the pages (the page frame itself keeps
    // the Part's own correction of a few pixels).
    for (const char* path : {"Page3/BtnSuiv", "Page3/CmdValid", "Page3/CmdImpr", "Page1/Text7", "Page1/CmdSuppr"}) {
        auto* w = test::control<QWidget>(*form, QString::fromLatin1(path));
        ASSERT_NE(w, nullptr);
        const QPoint bottom = w->mapTo(form->window(), QPoint(0, w->height()));
        EXPECT_LE(bottom.y(), room.height()) << path;
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, Fitting,
                         ::testing::Values(QSize(640, 480), QSize(1024, 768), QSize(1920, 1080)),
                         [](const auto& info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

}  // namespace
}  // namespace gardalis::recordform
