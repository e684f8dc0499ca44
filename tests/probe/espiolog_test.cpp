// The installed-applications reader: the rules that make a software row
// of a program's version information, and the form over a drive C of the
// test's own with a scripted version reader.
#include <gtest/gtest.h>

#include <QDir>

#include "inventory/logivrn_form.h"
#include "probe/espiolog_form.h"
#include "tests/probe/probe_harness.h"

namespace gardalis::test {
namespace {

using system::VersionElement;

// Places each value at the index of its element and leaves the others empty. If an element is
// given twice, the later value wins.
probe::KeptElements kept(std::initializer_list<std::pair<VersionElement, const char*>> values) {
    probe::KeptElements k;
    for (const auto& [e, v] : values) k[size_t(e)] = QString::fromUtf8(v);
    return k;
}

// Runs softwareFacts() over a table of elements and expected facts, without any form or file. The
// marque is a short code: "Symantec" gives syma and "B.V. Software" gives bv, while one company
// has the code miso instead of its first four letters.
TEST(SoftwareRules, BrandVersionTitleAndType) {
    using E = VersionElement;
    struct Case {
        probe::KeptElements kept;
        const char* marque;
        const char* version;
        const char* titre;
        const char* type;
    };
    // For the marque miso the version keeps its first part only, so "8.0.0.4412" gives 8. The
    // other companies keep two parts: "2.10.3" gives 2.10 and "4.05" stays whole. Without a file
    // version the result is empty. The title may come from the internal name when the product name
    // is that of a whole suite, as in the second and third cases.
    const Case cases[] = {
        {kept({{E::kCompanyName, "Microsoft Corporation"},
               {E::kProductName, "Microsoft Word for Windows"},
               {E::kFileVersion, "8.0.0.4412"}}),
         "miso", "8", "Word", "ttx"},
        {kept({{E::kCompanyName, "Microsoft Corporation"},
               {E::kProductName, "Microsoft Office 2000"},
               {E::kInternalName, "WinWord"},
               {E::kFileVersion, "9.0.2720"}}),
         "miso", "9", "WinWord", "ttx"},
        {kept({{E::kCompanyName, "Microsoft Corporation"},
               {E::kProductName, "Microsoft Office 2000"},
               {E::kInternalName, "Excel"}}),
         "miso", "", "Excel", "tabl"},
        // The major version whole: "10.0" is version 10, not 1.
        {kept({{E::kCompanyName, "Microsoft Corporation"},
               {E::kProductName, "Microsoft® Outlook®"},
               {E::kFileVersion, "10.0.2627"}}),
         "miso", "10", "Outlook", "mess"},
        {kept({{E::kCompanyName, "Microsoft Corporation"},
               {E::kProductName, "Système d'exploitation Microsoft(R) Windows(R)"}}),
         "miso", "", "Internet Explorer", "navi"},
        {kept({{E::kCompanyName, "Adobe Systems, Inc."},
               {E::kProductName, "Portable Document Format"},
               {E::kFileVersion, "4.05"}}),
         "adob", "4.05", "Acrobat Reader", "pres"},
        {kept({{E::kCompanyName, "B.V. Software"},
               {E::kProductName, "Gestion"},
               {E::kFileVersion, "2.10.3"}}),
         "bv", "2.10", "Gestion", "loge"},
        {kept({{E::kCompanyName, "Symantec"}, {E::kProductName, "Norton SystemWorks 2002"}}),
         "syma", "", "Norton AntiVirus", "antv"},
        {kept({{E::kProductName, "WordPad Application"}}), "", "", "WordPad", "ttx"},
        {kept({{E::kProductName, "Powerpoint"}}), "", "", "Powerpoint", ""},
    };
    for (const Case& c : cases) {
        const probe::SoftwareFacts f = probe::softwareFacts(c.kept);
        // The expected title labels a failure, since the cases have no names of their own.
        const std::string name = c.titre;
        // An empty expected text matches both a null and an empty QString, which compare equal.
        EXPECT_EQ(f.marque, QString::fromUtf8(c.marque)) << name;
        EXPECT_EQ(f.version, QString::fromUtf8(c.version)) << name;
        EXPECT_EQ(f.titre, QString::fromUtf8(c.titre)) << name;
        EXPECT_EQ(f.type, QString::fromUtf8(c.type)) << name;
    }
}

// Checks the text shown for a reading: one labelled line for each element that has a value, or a
// fixed sentence and the file name when there is none.
TEST(SoftwareRules, InformationText) {
    system::VersionInfo product;
    // The blanks around the product name are trimmed, and the file name does not appear once there
    // is something to show.
    product[VersionElement::kProductName] = " Bloc-notes ";
    EXPECT_EQ(probe::readingOf(product, QStringLiteral("/x.exe")).text,
              QStringLiteral("Nom du produit: Bloc-notes"));
    // The lines follow an order of their own, not the order of assignment: the company is set
    // first here but comes after the comments.
    system::VersionInfo two;
    two[VersionElement::kCompanyName] = "Société";
    two[VersionElement::kComments] = "Un commentaire";
    two[VersionElement::kLanguage] = "Français (France)";
    two[VersionElement::kTranslation] = "040C04E4";  // not shown
    EXPECT_EQ(
        probe::readingOf(two, {}).text,
        QStringLiteral(
            "Commentaires: Un commentaire\nNom de la société: Société\nLangue: Français (France)"));
    // With no version information the trimmed file name follows the sentence directly, with no
    // space or line break between them.
    EXPECT_EQ(probe::readingOf(std::nullopt, QStringLiteral(" /a/b.exe ")).text,
              QStringLiteral("Informations de version introuvables./a/b.exe"));
    // Information that is present but has no values reads the same as none at all.
    EXPECT_EQ(probe::readingOf(system::VersionInfo{}, QStringLiteral("/c.exe")).text,
              QStringLiteral("Informations de version introuvables./c.exe"));
}

// Puts two known programs on the test's drive C. Only the first has scripted version information,
// so choosing the second exercises the path without any.
struct EspiologTest : ::testing::Test {
    ProbeHarness h;
    QString word;
    EspiologTest() {
        word = h.putOnC("Program Files/Microsoft Office/Office/WINWORD.EXE");
        h.putOnC("Program Files/Microsoft Office/Office/Excel.exe");
        system::VersionInfo info;
        info[VersionElement::kCompanyName] = "Microsoft Corporation";
        info[VersionElement::kProductName] = "Microsoft Word for Windows";
        info[VersionElement::kFileVersion] = "8.0.0.4412";
        // The path returned by putOnC() is the key for the scripted version, and the form is
        // expected to show that same path once the program is chosen.
        h.versions[word] = info;
    }
    // Reaches the form the way a user does, from the software form, and then looks it up by name.
    // Null means that one of the two forms is not there; each test asserts on it before going on.
    probe::EspiologForm* openFromSoftware() {
        auto* software = h.open<inventory::LogivrnForm>(QStringLiteral("logivrn"));
        EXPECT_NE(software, nullptr);
        // A function that returns a value cannot use ASSERT, so the null case is reported above
        // and left by hand here.
        if (!software) return nullptr;
        software->probeThisComputer();
        runEvents();
        return dynamic_cast<probe::EspiologForm*>(h.ctx.forms().find(QStringLiteral("espiolog")));
    }
};

// The two files are recognised although one name is in capitals and the other in mixed case. The
// button command2 stays hidden until a program has been read.
TEST_F(EspiologTest, KnownProgramsOfDriveCAreListed) {
    probe::EspiologForm* f = openFromSoftware();
    ASSERT_NE(f, nullptr);
    // Fatal, because item(0) and item(1) are null on a shorter list and would be dereferenced
    // next.
    ASSERT_EQ(f->list1->count(), 2);
    EXPECT_EQ(f->list1->item(0)->text(), QStringLiteral("Microsoft Word"));
    EXPECT_EQ(f->list1->item(1)->text(), QStringLiteral("Microsoft Excel"));
    EXPECT_EQ(f->combo1->count(), 2);
    EXPECT_TRUE(f->command2->isHidden());
    // The list shows every software, highest reference first.
    EXPECT_EQ(f->grdLogiciel->model()->rowCount(), 2);
    EXPECT_EQ(f->grdLogiciel->model()->headerData(1, Qt::Horizontal).toString(),
              QStringLiteral("Ref."));
}

// Follows one program from the choice in the list, through the reading, to the stored row. With
// 0202 deleted but still in the file, the new row must get 0203 and not use 0202 again.
TEST_F(EspiologTest, ChoosingReadsAndAddingWritesTheSoftware) {
    h.deleteStored("logiciel", "reflog", "0202");  // deleted, not packed: it still counts
    probe::EspiologForm* f = openFromSoftware();
    ASSERT_NE(f, nullptr);
    f->chooseKnown(0);
    EXPECT_EQ(f->txtfilename->text(), word);
    EXPECT_FALSE(f->command2->isHidden());
    EXPECT_EQ(
        f->editverinfo->toPlainText(),
        QStringLiteral("Nom de la société: Microsoft Corporation\nVersion du fichier: 8.0.0.4412\n"
                       "Nom du produit: Microsoft Word for Windows"));
    // Fatal, because the checks that follow read the row this call adds.
    ASSERT_TRUE(f->add());
    const std::string table = h.table("logiciel");
    // These are the facts of the first case in BrandVersionTitleAndType, now read back from the
    // table: version "8.0.0.4412" is stored as 8.
    EXPECT_EQ(storedField(table, "reflog", "0203", "titre"), "Word");
    EXPECT_EQ(storedField(table, "reflog", "0203", "marque"), "miso");
    EXPECT_EQ(storedField(table, "reflog", "0203", "version"), "8");
    EXPECT_EQ(storedField(table, "reflog", "0203", "type"), "ttx");
    EXPECT_EQ(storedField(table, "reflog", "0203", "dispo"), "T");
    // An addition clears the reading and hides the button again, so the form is back in the state
    // it had before the choice.
    EXPECT_TRUE(f->command2->isHidden());
    EXPECT_TRUE(f->editverinfo->toPlainText().isEmpty());
    // The counter is blank after an addition that gave 0203, so the reference follows the rows in
    // the table and not this counter.
    EXPECT_EQ(h.counter("nblog"), "    ");
}

// The accented letter survives, and each of the two characters outside the table's character set
// turns into one question mark. The row is still added, and title and memo are treated alike.
TEST_F(EspiologTest, CharactersTheTableCannotHoldBecomeQuestionMarks) {
    system::VersionInfo info;
    info[VersionElement::kProductName] = "Éditeur 漢字";
    // Replaces the fixture's information for this file before the form reads it.
    h.versions[word] = info;
    probe::EspiologForm* f = openFromSoftware();
    ASSERT_NE(f, nullptr);
    f->chooseKnown(0);
    ASSERT_TRUE(f->add());
    EXPECT_EQ(storedField(h.table("logiciel"), "reflog", "0203", "titre"), "Éditeur ??");
    EXPECT_EQ(storedMemo(h.table("logiciel"), "reflog", "0203", "descriptio"),
              "Nom du produit: Éditeur ??");
}

// Nothing of the first reading may remain after the second, or the second program would be stored
// with the first one's company and title.
TEST_F(EspiologTest, AReadingForgetsTheLastOne) {
    probe::EspiologForm* f = openFromSoftware();
    ASSERT_NE(f, nullptr);
    f->chooseKnown(0);
    f->chooseKnown(1);  // Excel carries no version information
    EXPECT_TRUE(f->kept()[size_t(VersionElement::kCompanyName)].isEmpty());
    EXPECT_TRUE(f->editverinfo->toPlainText().startsWith(
        QStringLiteral("Informations de version introuvables.")));
    // An addition then stores that text with an empty title.
    ASSERT_TRUE(f->add());
    EXPECT_EQ(storedField(h.table("logiciel"), "reflog", "0203", "titre"), "");
}

// Covers three ways to name a file: a cancelled dialog, a chosen file and a typed path. Each
// scripted answer is queued before the call that raises its dialog.
TEST_F(EspiologTest, FileDialogAndMissingFiles) {
    probe::EspiologForm* f = openFromSoftware();
    ASSERT_NE(f, nullptr);
    // An empty file name is the dialog's answer for a cancel. The form must then stay as it was,
    // with nothing to add.
    h.dialogs.answerOpenFile(QString());
    f->chooseOther(false);
    EXPECT_TRUE(f->command2->isHidden());
    EXPECT_EQ(h.dialogs.records().back().kind, DialogKind::kOpenFile);
    h.dialogs.answerOpenFile(word);
    f->chooseOther(true);
    EXPECT_FALSE(f->command2->isHidden());
    EXPECT_FALSE(f->option1->isChecked());
    EXPECT_TRUE(f->editverinfo->toPlainText().startsWith(QStringLiteral("Nom de la société")));
    // A typed path naming no file: the message, an empty box, nothing added.
    f->txtfilename->setText(QStringLiteral("/nulle/part.exe"));
    // The reading of a missing file shows a message, so its answer has to be waiting before
    // readVersion() is called.
    h.dialogs.answerMessage();
    f->readVersion();
    EXPECT_EQ(h.texts().back(),
              QStringLiteral("Fichier ou ressource de version introuvable: /nulle/part.exe"));
    // The failed reading also discards the good one made before it, so there is nothing left to
    // add and the table keeps its two rows.
    EXPECT_FALSE(f->add());
    EXPECT_EQ(stored(h.table("logiciel"), "reflog").size(), 2u);
}

// The fixture has already created Program Files, so that start folder is found at once. The other
// one has no menu folder yet and falls back to the root of drive C.
TEST_F(EspiologTest, StartFoldersFallBackToDriveC) {
    probe::EspiologForm* f = openFromSoftware();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->startFolder(false),
              QString::fromStdString(h.driveC.path()) + QStringLiteral("/Program Files"));
    EXPECT_EQ(f->startFolder(true), QDir(QString::fromStdString(h.driveC.path())).absolutePath());
    // Once these folders exist the same open form finds the menu folder, which shows that the
    // search is made at each call and not kept from the first.
    h.putOnC("WINNT/win.ini");
    h.putOnC("Documents and Settings/ALLUSERS/Menu Démarrer/Programmes/x.lnk");
    EXPECT_TRUE(f->startFolder(true).endsWith(QStringLiteral("/Menu Démarrer/Programmes")));
}

}  // namespace
}  // namespace gardalis::test
