// The service record forms as the screen fits them: every caption reads
// whole in its label or button, and the network list shows both its
// columns side by side.
#include <gtest/gtest.h>

#include <QHeaderView>

#include "recordform/record_form_set.h"
#include "tests/records/records_harness.h"

namespace gardalis::test {
namespace {

// The captions of `page` wider than the room their control gives them.
QStringList clippedCaptions(QWidget* page) {
    QStringList clipped;
    for (QLabel* label : page->findChildren<QLabel*>()) {
        if (label->text().isEmpty() || label->wordWrap()) continue;
        if (label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width())
            clipped << label->objectName() + QStringLiteral(" \"") + label->text() + QLatin1Char('"');
    }
    for (QPushButton* button : page->findChildren<QPushButton*>()) {
        if (button->text().isEmpty()) continue;
        if (button->fontMetrics().horizontalAdvance(button->text()) > button->width())
            clipped << button->objectName() + QStringLiteral(" \"") + button->text() + QLatin1Char('"');
    }
    return clipped;
}

TEST(CardFit, EveryCaptionOfTheRecordPagesReadsWhole) {
    for (const char* module : {"fournvrn", "contrvrn", "utilivrn", "reseau"}) {
        SCOPED_TRACE(module);
        RecordsHarness h;
        auto* form = h.open<recordform::RecordFormSet>(QString::fromLatin1(module));
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(clippedCaptions(&form->recordPage()), QStringList());
    }
}

// Two machine columns wider than the list would leave the station's
// caption and cells off the screen.
TEST(CardFit, TheNetworkListShowsBothEndsWithinTheGrid) {
    RecordsHarness h;
    auto* form = h.open<recordform::RecordFormSet>(QStringLiteral("reseau"));
    ASSERT_NE(form, nullptr);
    QHeaderView* header = form->grid().horizontalHeader();
    EXPECT_LE(header->sectionViewportPosition(2) + header->sectionSize(2), form->grid().viewport()->width());
    EXPECT_EQ(header->sectionSize(1), header->sectionSize(2));
}

}  // namespace
}  // namespace gardalis::test
