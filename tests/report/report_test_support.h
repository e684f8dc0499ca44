// Helpers of the report tests: the text of a PDF's pages read back by an
// independent tool, and small row sources.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "platform/report/rep_file.h"
#include "platform/report/row_source.h"
#include "tests/support/temp_dir.h"

namespace gardalis::test {

// A text with every run of blanks (line ends, no-break spaces) made one
// space: pdftotext lays the page's columns out with runs of blanks.
inline QString flat(const QString& text) {
    return text.simplified();
}

// The text of each page of a PDF, as pdftotext reads it, without blanks
// one space between words (see flat()). Empty when the tool fails.
inline QStringList pdfPages(const QString& path) {
    int rc = 0;
    const std::string out = runCommand("pdftotext -layout -enc UTF-8 " + shellQuote(path.toStdString()) + " -", &rc);
    if (rc != 0) return {};
    QStringList pages = QString::fromStdString(out).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    for (QString& page : pages) page = flat(page);
    return pages;
}

// Whether a page read by pdfPages() holds the text.
inline bool pageHas(const QString& page, const QString& text) {
    return page.contains(flat(text));
}

#define GARDALIS_NEED_PDFTOTEXT()                                                     \
    do {                                                                              \
        if (!::gardalis::test::haveProgram("pdftotext"))                              \
            GTEST_SKIP() << "pdftotext (Debian poppler-utils) is not installed";      \
    } while (0)

// Parses a layout text, failing the test on an error.
inline report::Layout layoutOf(const QString& text) {
    QString error;
    auto layout = report::parseLayout(text.toUtf8(), QStringLiteral("essai.rep"), &error);
    EXPECT_TRUE(layout.has_value()) << error.toStdString();
    return layout.value_or(report::Layout{});
}

inline report::Cell text(const char* utf8) {
    return QString::fromUtf8(utf8);
}
inline report::Cell number(int64_t units, int scale) {
    return report::Number{units, scale};
}

}  // namespace gardalis::test
