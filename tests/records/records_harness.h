// The service record forms to test with: the inventory harness's data
// folder and fleet, the inventory forms and these forms registered by
// name, a scripted shell opener; and the checklist of a page's controls.
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include "records/records_forms.h"
#include "tests/inventory/inventory_harness.h"
#include "tests/support/forms/scripted_shell_opener.h"

namespace gardalis::test {

struct RecordsHarness : InventoryHarness {
    explicit RecordsHarness(bool fullAccess = true) : InventoryHarness(fullAccess) {
        records::registerRecordsForms(ctx);
        ctx.setShellOpener(&opener);
    }
    ScriptedShellOpener opener;
};

// A control of a page the user sees: its object name, its class, and the
// caption it shows (a label's or a button's text; empty: not checked) or
// its tooltip.
struct ControlCheck {
    const char* name;
    const char* className;
    const char* caption = "";
    const char* tooltip = "";
};

inline QWidget* control(QWidget* page, const char* name) {
    return page->findChild<QWidget*>(QString::fromLatin1(name));
}

inline void checkControls(QWidget* page, const std::vector<ControlCheck>& checks) {
    for (const ControlCheck& c : checks) {
        SCOPED_TRACE(c.name);
        QWidget* w = control(page, c.name);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->inherits(c.className)) << w->metaObject()->className();
        if (*c.caption) {
            QString shown;
            if (auto* label = qobject_cast<QLabel*>(w)) shown = label->text();
            if (auto* button = qobject_cast<QAbstractButton*>(w)) shown = button->text();
            EXPECT_EQ(shown, QString::fromUtf8(c.caption));
        }
        if (*c.tooltip) {
            EXPECT_EQ(w->toolTip(), QString::fromUtf8(c.tooltip));
        }
    }
}

// Replaces a box's text as the user types it.
inline void typeInto(QWidget* box, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(box);
    ASSERT_NE(edit, nullptr);
    ASSERT_FALSE(edit->isReadOnly()) << edit->objectName().toStdString();
    edit->selectAll();
    if (text.isEmpty()) QTest::keyClick(edit, Qt::Key_Delete);
    // Key events that carry their text, accented letters too.
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(edit, &press);
    }
}

// The entries of a list.
inline QStringList entries(QComboBox* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->itemText(i);
    return out;
}

}  // namespace gardalis::test
