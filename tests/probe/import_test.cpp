// The import forms over probe files the tests make: the file choice, the
// sends into the machine and software tables, and bad probe files, which
// are refused with a message and write nothing.
#include <gtest/gtest.h>

#include <QDir>
#include <QKeyEvent>
#include <QTabBar>
#include <QTest>

#include "core/definitions.h"
#include "probe/import_forms.h"
#include "tests/probe/probe_harness.h"

namespace gardalis::test {
namespace {

using probe::ImportForm;

// Shown before the file dialog, so it is the first dialog recorded when the machine import opens.
const QString kParcMessage = QStringLiteral(
    "Sélectionnez le fichier Parc.DBF, dans lequel les informations machines ont été stockées");

// Returns a copy, so a test may widen a field of its probe file without touching the program's own
// definition. The table name must be a known one, as the result of the search is used unchecked.
std::vector<xbase::FieldSpec> fieldsOf(const char* table) {
    return core::findTable(table)->fields;
}

// Keeps the probe files in a folder apart from the data folder of the harness, so sources and
// receiving tables cannot be confused.
struct ImportTest : ::testing::Test {
    ProbeHarness h;
    TempDir probes;

    // A probe file of `fields` holding `rows`.
    QString makeProbe(const std::string& name, const std::vector<xbase::FieldSpec>& fields,
                      const Fixture& rows) {
        const std::string path = probes.file(name);
        xbase::Status made = xbase::Table::create(h.fs, path, fields);
        EXPECT_TRUE(made.isOk()) << made.message();
        made = appendFixtureRows(h.fs, path, rows);
        EXPECT_TRUE(made.isOk()) << made.message();
        return QString::fromStdString(path);
    }
    // The first machine has a memo in divers, so the table needs its memo file beside it. The
    // default name shows that a prefix before parc.dbf is accepted, whereas parc2.dbf is refused
    // in NameCheckAndCancel.
    QString threeMachines(const std::string& name = "xparc.dbf") {
        return makeProbe(name, fieldsOf("materiel"),
                         {{{{"refmat", "K001"},
                            {"typemat", "pc"},
                            {"designmat", "Poste accueil"},
                            {"ram", "256"},
                            {"divers", "Relevé du\rposte"},
                            {"panne", "T"}}},
                          {{{"refmat", "K002"}, {"typemat", "pc"}, {"designmat", "Poste compta"}}},
                          {{{"refmat", "K003"}, {"typemat", "imp"}, {"designmat", "Imprimante"}}}});
    }
    // Opens the form through the menu's module name, the file given to the dialog.
    template <class Form = ImportForm>
    Form* open(const char* module, const QString& file) {
        // The answers are queued in the order the form asks: first the message, then the file
        // choice. A test that expects more dialogs has to queue the rest itself.
        h.dialogs.answerMessage();
        h.dialogs.answerOpenFile(file);
        // Comparing with a std::string compares the letters, where two const char pointers would
        // compare addresses. Any name other than parc opens the software import.
        return dynamic_cast<Form*>(core::openNamedForm(
            h.ctx, module == std::string("parc") ? core::kParc : core::kLogscan));
    }
    std::vector<std::string> machines() { return stored(h.table("materiel"), "refmat"); }
};

// The file holds a sound table, so only its name can cause the refusal. The dialog then comes
// back, and a cancel ends the opening with the same message as a wrong choice.
TEST_F(ImportTest, NameCheckAndCancel) {
    const QString wrong = threeMachines("parc2.dbf");
    h.dialogs.answerMessage();
    h.dialogs.answerOpenFile(wrong);
    h.dialogs.answerMessage();     // Mauvais choix, then the dialog again
    h.dialogs.answerOpenFile({});  // cancelled
    h.dialogs.answerMessage();
    EXPECT_EQ(core::openNamedForm(h.ctx, core::kParc), nullptr);
    const auto shown = h.dialogs.messages();
    // Three messages: the instruction, the refusal of the name, and the one after the cancel. The
    // two file dialogs are not counted among them.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, kParcMessage);
    EXPECT_EQ(shown[0].icon, forms::MessageIcon::kInformation);
    EXPECT_EQ(shown[1].text, probe::kWrongChoice);
    EXPECT_EQ(shown[1].icon, forms::MessageIcon::kExclamation);
    EXPECT_EQ(shown[2].text, probe::kWrongChoice);
    // The form that could not open must not remain registered, or a later opening could find it.
    EXPECT_EQ(h.ctx.forms().find(QStringLiteral("parc")), nullptr);
    // Record 0 is the instruction message, so record 1 is the first file dialog.
    EXPECT_EQ(h.dialogs.records()[1].title, QStringLiteral("Sélectionnez parc.dbf"));
}

// The highest reference is 0046, even though its row is deleted, so the three machines become
// 0047, 0048 and 0049. The probe file's own references, K001 to K003, are not kept.
TEST_F(ImportTest, SendAllNumbersAfterTheHighestMachineAndCloses) {
    h.deleteStored("materiel", "refmat", "0046");  // deleted, not packed: still counted
    ImportForm* f = open("parc", threeMachines());
    ASSERT_NE(f, nullptr);
    runEvents();
    EXPECT_EQ(f->formWindow()->objectName(), QStringLiteral("FormMatos"));
    EXPECT_EQ(f->counts().shown, 3);
    EXPECT_FALSE(f->newRecord());  // a new probe row has no use
    h.dialogs.answerMessage();
    ASSERT_TRUE(f->sendAll());
    runEvents();
    EXPECT_EQ(h.texts().back(), QStringLiteral("Terminé"));
    // The form closes itself after a complete send, so f must not be used from here on. The checks
    // go to the table instead.
    EXPECT_EQ(h.ctx.forms().find(QStringLiteral("parc")), nullptr);
    const std::string table = h.table("materiel");
    EXPECT_EQ(storedField(table, "refmat", "0047", "designmat"), "Poste accueil");
    EXPECT_EQ(storedMemo(table, "refmat", "0047", "divers"), "Relevé du\rposte");
    EXPECT_EQ(storedField(table, "refmat", "0047", "panne"), "T");
    EXPECT_EQ(storedField(table, "refmat", "0049", "typemat"), "imp");
    // The counter reads 0050 here and also after the refused send in
    // AValueTooLongForItsFieldWritesNothing, so it is not a next number worked out from the rows
    // sent.
    EXPECT_EQ(h.counter("nbmat"), "0050");
}

// The filter leaves the printer alone in the list. Two single sends add it twice, as 0047 and
// 0048, and sending all adds it once more, as 0049: a row is not marked as sent, and the hidden
// machines stay out.
TEST_F(ImportTest, SendAllTakesTheFilteredListAndSendOneTheRowShown) {
    ImportForm* f = open("parc", threeMachines());
    ASSERT_NE(f, nullptr);
    runEvents();
    ASSERT_TRUE(f->mainView()
                    .setFilter({{"typemat", xbase::CompareOp::kEqual, std::string("imp"), {}}})
                    .isOk());
    // The filter is set on the view directly, so the view has to be moved to a row that passes it
    // and the form refreshed before sendOne() takes the row shown.
    ASSERT_TRUE(f->mainView().top().isOk());
    f->refreshSet();
    h.dialogs.answerMessage();
    h.dialogs.answerMessage();
    ASSERT_TRUE(f->sendOne());
    ASSERT_TRUE(f->sendOne());
    EXPECT_EQ(machines(),
              (std::vector<std::string>{"0042", "0043", "0044", "0045", "0046", "0047", "0048"}));
    EXPECT_EQ(storedField(h.table("materiel"), "refmat", "0048", "designmat"), "Imprimante");
    EXPECT_NE(h.ctx.forms().find(QStringLiteral("parc")), nullptr);  // the form stays
    h.dialogs.answerMessage();
    ASSERT_TRUE(f->sendAll());
    EXPECT_EQ(storedField(h.table("materiel"), "refmat", "0049", "designmat"), "Imprimante");
    // The five machines of the harness and the three copies of the printer.
    EXPECT_EQ(machines().size(), 8u);
}

// The rows are numbered in the order the list shows. Descending by designation that is Poste
// compta, Poste accueil, Imprimante, hence 0047 and 0049 for the first and the last.
TEST_F(ImportTest, AProbeFileWithoutTagsStillSorts) {
    ImportForm* f = open("parc", threeMachines());
    ASSERT_NE(f, nullptr);
    runEvents();
    f->grid().headerRightClick(3);  // Désignation, descending
    runEvents();
    EXPECT_EQ(h.dialogs.messages().size(), 1u);  // the choice message alone: no error
    h.dialogs.answerMessage();
    ASSERT_TRUE(f->sendAll());
    EXPECT_EQ(storedField(h.table("materiel"), "refmat", "0047", "designmat"), "Poste compta");
    EXPECT_EQ(storedField(h.table("materiel"), "refmat", "0049", "designmat"), "Imprimante");
    // Nothing was written beside the probe file: no index of ours.
    EXPECT_FALSE(std::filesystem::exists(probes.file("xparc.cdx")));
}

// Having nothing to send counts as success: both calls return true, each shows one message, and
// the table keeps its five machines.
TEST_F(ImportTest, AnEmptyProbeFileSendsNothing) {
    ImportForm* f = open("parc", makeProbe("parc.dbf", fieldsOf("materiel"), {}));
    ASSERT_NE(f, nullptr);
    runEvents();
    h.dialogs.answerMessage();
    EXPECT_TRUE(f->sendOne());
    h.dialogs.answerMessage();
    EXPECT_TRUE(f->sendAll());
    EXPECT_EQ(machines().size(), 5u);
}

// The three files pass the name check, as their names end in parc.dbf, and fail on their content:
// no table at all, a header cut short, and a missing memo file.
TEST_F(ImportTest, BadProbeFilesAreRefusedAndTheDialogComesBack) {
    const std::string garbage = probes.file("faux_parc.dbf");
    {
        // The inner block closes the file, so its text is on disk before the form reads it.
        QFile f(QString::fromStdString(garbage));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Ceci n'est pas une table.");
    }
    const QString good = threeMachines();
    const std::string cut = probes.file("coupe_parc.dbf");
    std::filesystem::copy_file(good.toStdString(), cut);
    std::filesystem::resize_file(cut, 40);                        // inside the field descriptors
    const std::string noMemo = probes.file("sansmemo_parc.dbf");  // its memo file is not beside it
    std::filesystem::copy_file(good.toStdString(), noMemo);
    // The instruction is answered once. After that each bad file takes a file answer and an error
    // answer, which gives one message plus three errors for the four counted below.
    h.dialogs.answerMessage();
    for (const std::string& bad : {garbage, cut, noMemo}) {
        h.dialogs.answerOpenFile(QString::fromStdString(bad));
        h.dialogs.answerMessage();
    }
    h.dialogs.answerOpenFile(good);
    auto* f = dynamic_cast<ImportForm*>(core::openNamedForm(h.ctx, core::kParc));
    ASSERT_NE(f, nullptr);
    const auto shown = h.dialogs.messages();
    ASSERT_EQ(shown.size(), 4u);
    for (size_t i : {1u, 2u, 3u}) {
        EXPECT_TRUE(shown[i].text.startsWith(QStringLiteral("Fichier illisible ou endommagé : ")))
            << shown[i].text.toStdString();
        EXPECT_EQ(shown[i].title, QStringLiteral("Erreur"));
    }
    EXPECT_EQ(f->probeFile(), good);
}

// The probe field is widened to 80 so that it can hold 60 characters, more than the receiving
// field takes. The first row would fit, yet it must not be written either, and the message names
// both the field and the row.
TEST_F(ImportTest, AValueTooLongForItsFieldWritesNothing) {
    auto fields = fieldsOf("materiel");
    for (auto& field : fields)
        if (field.name == "designmat") field.width = 80;
    const std::string longName(60, 'x');
    ImportForm* f = open("parc", makeProbe("parc.dbf", fields,
                                           {{{{"refmat", "K001"}, {"designmat", "Court"}}},
                                            {{{"refmat", "K002"}, {"designmat", longName}}}}));
    ASSERT_NE(f, nullptr);
    runEvents();
    h.dialogs.answerMessage();
    EXPECT_FALSE(f->sendAll());
    const auto shown = h.dialogs.messages();
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(shown.back().text.contains(QStringLiteral("« designmat »")))
        << shown.back().text.toStdString();
    EXPECT_TRUE(shown.back().text.contains(QStringLiteral("ligne 2")));
    EXPECT_TRUE(shown.back().text.contains(QStringLiteral("Rien n'a été enregistré.")));
    // A refused send keeps the form open, unlike a complete one.
    EXPECT_NE(h.ctx.forms().find(QStringLiteral("parc")), nullptr);
    EXPECT_EQ(machines().size(), 5u);  // not even the first row
    EXPECT_EQ(h.counter("nbmat"), "0050");
}

// Fields are matched by name and converted as in the ImportCopy tests: "512 Mo" becomes 512, "O"
// becomes true and "05/03/2002" is the 5th of March. The field inconnu has no counterpart and is
// passed over.
TEST_F(ImportTest, FieldsOfOtherTypesAreConverted) {
    const std::vector<xbase::FieldSpec> fields = {{"refmat", 'C', 6},  {"designmat", 'C', 30},
                                                  {"ram", 'C', 10},    {"panne", 'C', 1},
                                                  {"dachat", 'C', 10}, {"inconnu", 'C', 5}};
    ImportForm* f = open("parc", makeProbe("parc.dbf", fields,
                                           {{{{"refmat", "K1"},
                                              {"designmat", "Texte"},
                                              {"ram", "512 Mo"},
                                              {"panne", "O"},
                                              {"dachat", "05/03/2002"},
                                              {"inconnu", "?"}}}}));
    ASSERT_NE(f, nullptr);
    runEvents();
    h.dialogs.answerMessage();
    ASSERT_TRUE(f->sendAll());
    const std::string table = h.table("materiel");
    EXPECT_EQ(storedField(table, "refmat", "0047", "ram"), "512");
    EXPECT_EQ(storedField(table, "refmat", "0047", "panne"), "T");
    EXPECT_EQ(storedField(table, "refmat", "0047", "dachat"), "2002-03-05");
    EXPECT_EQ(storedField(table, "refmat", "0047", "typemat"), "");  // absent from the probe file
}

// The number after 9999 wraps to 0000, and the second row would then take 0001, which a machine
// already holds. The duplicate refuses the whole send, including the row that got a free number.
TEST_F(ImportTest, ARefusedCommitReportsTheDuplicateInsteadOfTermine) {
    h.setStored("materiel", "refmat", "0046", "refmat", std::string("9999"));
    h.setStored("materiel", "refmat", "0045", "refmat", std::string("0001"));
    ImportForm* f = open("parc", threeMachines());
    ASSERT_NE(f, nullptr);
    runEvents();
    h.dialogs.answerMessage();
    EXPECT_FALSE(f->sendAll());  // 0000 would pass, 0001 is held: none is written
    EXPECT_EQ(h.texts().back(), QStringLiteral("Erreur, référence en double !"));
    EXPECT_FALSE(h.texts().contains(QStringLiteral("Terminé")));
    EXPECT_EQ(machines().size(), 5u);
}

// Lets the file system fail after a growing budget of writes, to stop the send at different
// stages. Whatever the stage, the table must hold all three new rows or none, and "Terminé" must
// appear exactly when sendAll() returned true.
TEST_F(ImportTest, AWriteThatFailsMidwayLeavesAllOrNothing) {
    int refused = 0;
    for (int64_t budget : {0, 40, 200, 600, 2000, 100000}) {
        // A new file name for each pass, such as parc40parc.dbf, which still ends the way the name
        // check wants.
        ImportForm* f = open("parc", threeMachines("parc" + std::to_string(budget) + "parc.dbf"));
        ASSERT_NE(f, nullptr);
        runEvents();
        // Counted again in each pass, because a send that succeeds leaves its three rows for the
        // next one.
        const size_t before = machines().size();
        h.dialogs.answerMessage();
        // Armed only after the probe file is made and the form is open, so the budget is spent by
        // the send alone.
        h.fs.failWritesAfter(budget);
        const bool sent = f->sendAll();
        // Lifts the limit before anything else is written, including the next pass's probe file.
        h.fs.failWritesAfter(-1);
        refused += sent ? 0 : 1;
        runEvents();
        const size_t after = machines().size();
        EXPECT_EQ(after, sent ? before + 3 : before) << budget;
        EXPECT_EQ(h.texts().back() == QStringLiteral("Terminé"), sent) << budget;
        // A refused send leaves its form open, so it is released here and the next pass starts
        // with a new one.
        h.ctx.forms().releaseAll();
        runEvents();
    }
    // Together the two bounds prove that the budgets reach both outcomes. If every send passed, or
    // every one failed, the loop would check only half of the rule.
    EXPECT_GT(refused, 0);
    EXPECT_LT(refused, 6);  // the last budget lets the writes through
}

// Runs the software import from the file choice to the stored rows. Numbering continues after the
// highest title, so S1 becomes 0203 and S2 becomes 0204.
TEST_F(ImportTest, SoftwareImport) {
    const QString file = makeProbe(
        "scanlog.dbf", fieldsOf("logiciel"),
        {{{{"reflog", "S1"}, {"titre", "Traitement"}, {"dispo", "T"}, {"descriptio", "Suite"}}},
         {{{"reflog", "S2"}, {"titre", "Tableur"}}}});
    auto* f = open<probe::LogscanForm>("logscan", file);
    ASSERT_NE(f, nullptr);
    runEvents();
    // Takes a copy of the first message, so it outlives the list it came from.
    const auto first = h.dialogs.messages().front();
    EXPECT_EQ(first.text,
              QStringLiteral("Sélectionnez le fichier scanlog.DBF\ndans lequel les informations\n"
                             "sur les logiciels ont été stockées"));
    EXPECT_EQ(f->memoBox()->objectName(), QStringLiteral("edtDescriptio"));
    // Enter in the first column keeps the list.
    f->grid().setCurrentIndex(f->grid().model()->index(0, 1));
    QTest::keyClick(&f->grid(), Qt::Key_Return);
    EXPECT_EQ(f->formWindow()->pageframe()->currentWidget(), &f->listPage());
    // After a visit to the record page both tab captions stay yellow.
    f->showRecordPage();
    f->showListPage();
    const QTabBar* tabs = f->formWindow()->pageframe()->tabBar();
    EXPECT_EQ(tabs->tabTextColor(0), QColor(255, 255, 0));
    EXPECT_EQ(tabs->tabTextColor(1), QColor(255, 255, 0));
    EXPECT_FALSE(f->listPage().cmdSuppr->isHidden());
    h.dialogs.answerMessage();
    ASSERT_TRUE(f->sendAll());
    const std::string table = h.table("logiciel");
    EXPECT_EQ(storedField(table, "reflog", "0203", "titre"), "Traitement");
    EXPECT_EQ(storedField(table, "reflog", "0203", "dispo"), "T");
    // The second row gives no value for dispo, and it is stored as false.
    EXPECT_EQ(storedField(table, "reflog", "0204", "dispo"), "F");
    EXPECT_EQ(storedMemo(table, "reflog", "0203", "descriptio"), "Suite");
}

// Here a digit before the extension is enough for a refusal. The answers cover the instruction,
// the wrong file, its message, the cancel and the closing message.
TEST_F(ImportTest, SoftwareImportWantsItsOwnFileName) {
    h.dialogs.answerMessage();
    h.dialogs.answerOpenFile(makeProbe("scanlog1.dbf", fieldsOf("logiciel"), {}));
    h.dialogs.answerMessage();
    h.dialogs.answerOpenFile({});
    h.dialogs.answerMessage();
    EXPECT_EQ(core::openNamedForm(h.ctx, core::kLogscan), nullptr);
    EXPECT_EQ(h.dialogs.records()[1].title, QStringLiteral("scanlog :"));
}

}  // namespace
}  // namespace gardalis::test
