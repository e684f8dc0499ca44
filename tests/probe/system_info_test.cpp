// The system-information screen: the figures and texts of its boxes from
// a scripted machine, its report, its opening from the machines form and
// its save into the machine table.
#include <gtest/gtest.h>

#include "probe/system_info_forms.h"
#include "tests/probe/probe_harness.h"

namespace gardalis::test {
namespace {

using probe::TovaneForm;

// Follows a machine's raw answers until they are a stored row: sizes are turned into figures,
// probeMachine gathers the box texts, machineReport lays them out as lines, and the form shows and
// saves them. The first tests call these functions directly on a ScriptedSystem, without a form or
// a table. The SystemInfoTest cases start from the machines form, each with its own harness, and
// read the machine table back to see what was written.
TEST(MachineFigures, MemoryAndDriveSizes) {
    // 192 MB is 196608 KB and must show as 196, the thousands of KB with the rest dropped; 512 MB
    // gives 524 and 8 GB gives 8388 in the same way. That rule would give 65, 131 and 262 for 64,
    // 128 and 256 MB, but 64, 128 and 260 are expected.
    const std::pair<uint64_t, const char*> memory[] = {{64ull << 20, "64"},
                                                       {128ull << 20, "128"},
                                                       {192ull << 20, "196"},
                                                       {256ull << 20, "260"},
                                                       {512ull << 20, "524"},
                                                       {8ull << 30, "8388"},
                                                       {0, "0"}};
    for (const auto& [bytes, shown] : memory)
        EXPECT_EQ(probe::ramFigure(bytes), QString::fromLatin1(shown)) << bytes;
    // The unit changes before 1024 MB: 1048576000 bytes are exactly 1000 MB and must read 0.98 Go
    // (1000 / 1024 = 0.977), while 10486 bytes fewer still read 999.99 Mo. Zero keeps its two
    // decimals.
    const std::tuple<uint64_t, const char*, const char*> sizes[] = {{1048565514ull, "999.99", "Mo"},
                                                                    {1048576000ull, "0.98", "Go"},
                                                                    {0, "0.00", "Mo"},
                                                                    {500ull << 30, "500.00", "Go"}};
    for (const auto& [bytes, figure, unit] : sizes) {
        const probe::SizeFigure f = probe::sizeFigure(bytes);
        EXPECT_EQ(f.figure, QString::fromLatin1(figure)) << bytes;
        EXPECT_EQ(f.unit, QString::fromLatin1(unit)) << bytes;
    }
}

TEST(MachineFindings, BoxesFromTheScriptedMachine) {
    ScriptedSystem sys;
    const probe::MachineFindings f = probe::probeMachine(sys);
    EXPECT_EQ(f.txtMachine, QStringLiteral("POSTE12 - Mairie"));
    EXPECT_EQ(f.txtSystem, QStringLiteral("Debian GNU/Linux  12"));
    EXPECT_EQ(f.txtRam, QStringLiteral("128"));
    EXPECT_EQ(f.txtCpu, QStringLiteral("Intel Core i5 - GenuineIntel"));
    // The scripted list closes each entry with '^'; the box puts '/' between entries and nothing
    // after the last.
    EXPECT_EQ(f.txtip, QStringLiteral("192.168.1.5/10.0.0.2"));
    EXPECT_EQ(f.text22, QStringLiteral(" 305419896"));
    // ScriptedSystem gives sizes for the lower-case root of drive C and 0 for any other, so a
    // figure here also proves which root was asked for.
    EXPECT_EQ(f.text7, QStringLiteral("0.98"));
    EXPECT_EQ(f.label9, QStringLiteral("Go"));
    EXPECT_EQ(f.text8, QStringLiteral("999.99"));
    EXPECT_EQ(f.label12, QStringLiteral("Mo"));
    EXPECT_EQ(f.label11, QStringLiteral("Liste des 4 lecteurs déclarés :"));
    ASSERT_EQ(f.drives.size(), 4u);
    const char* types[] = {"Lecteur de disquettes", "Disque dur", "CD Rom", "connection réseau"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(f.drives[i].typeText, QString::fromUtf8(types[i])) << i;
    EXPECT_EQ(f.drives[3].root, QStringLiteral("F:\\"));
}

TEST(MachineFindings, MissingValuesLeaveTheirSeparators) {
    struct Case {
        const char* name;
        const char* organisation;
        const char* product;
        const char* version;
        const char* machine;
        const char* system;
    };
    // Outer blanks are trimmed but the dash stays, so a name without organisation ends in "-" and
    // two empty parts leave "-" alone. The platform's own system text stands in when product and
    // version are both empty; one of them is enough to keep it out.
    const Case cases[] = {
        {"POSTE", "", "Debian", "", "POSTE -", "Debian"},
        {"", "Mairie", "", "12", "- Mairie", "12"},
        {"", "", "", "", "-", "Linux 6.1.0"},
    };
    for (const Case& c : cases) {
        ScriptedSystem sys;
        sys.set("System\\CurrentControlSet\\Control\\ComputerName\\ComputerName", "ComputerName",
                c.name);
        sys.set("SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "RegisteredOrganization",
                c.organisation);
        sys.set("SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProductName", c.product);
        sys.set("SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "VersionNumber", c.version);
        sys.set("HARDWARE\\Description\\System\\CentralProcessor\\0", "VendorIdentifier", "");
        sys.serial.reset();
        sys.ips.clear();
        const probe::MachineFindings f = probe::probeMachine(sys);
        EXPECT_EQ(f.txtMachine, QString::fromLatin1(c.machine)) << c.name;
        EXPECT_EQ(f.txtSystem, QString::fromLatin1(c.system)) << c.name;
        EXPECT_EQ(f.txtCpu, QStringLiteral("Intel Core i5 - "));  // not trimmed
        EXPECT_EQ(f.text22, QString());  // no serial: an empty box, not a padded 0
        EXPECT_EQ(f.txtip, QString());
    }
}

TEST(MachineReport, EveryLineEndsWithACarriageReturn) {
    ScriptedSystem sys;
    probe::MachineFindings f = probe::probeMachine(sys);
    // A fraction shows that the report rounds the memory: 127.6 must become 128, where cutting it
    // off would give 127.
    f.txtRam = QStringLiteral("127.6");
    const QString r = probe::machineReport(f);
    const QStringList lines = r.split(QChar(13));
    ASSERT_EQ(lines.size(), 27);  // 26 lines, then nothing after the last return
    EXPECT_EQ(lines[0], QStringLiteral("Informations récupérées par Kavrel :"));
    EXPECT_EQ(lines[1], QString());
    EXPECT_EQ(lines[2], QStringLiteral("Nom & Organisation : POSTE12 - Mairie"));
    EXPECT_EQ(lines[5], QStringLiteral("Ram : 128"));
    // Two blanks follow the colon: one belongs to the label, the other is the leading blank of the
    // serial's own text.
    EXPECT_EQ(lines[18], QStringLiteral("N° de série :  305419896"));
    EXPECT_EQ(lines[19], QStringLiteral("Capacité : 0.98 Go"));
    EXPECT_EQ(lines[20], QStringLiteral("Place disponible : 999.99 Mo"));
    EXPECT_EQ(lines[21], QStringLiteral("Liste des 4 lecteurs déclarés :"));
    EXPECT_EQ(lines[22], QStringLiteral("A: Lecteur de disquettes"));
    EXPECT_EQ(lines[25], QStringLiteral("F: connection réseau"));
    EXPECT_EQ(lines[26], QString());
    EXPECT_FALSE(r.contains(QLatin1Char('\n')));
}

struct SystemInfoTest : ::testing::Test {
    ProbeHarness h;
    // The screen opened from the machines form's probe button.
    TovaneForm* openFromMachines() {
        auto* machines = h.machines();
        // A fatal ASSERT returns without a value, so it cannot be used in a function that returns
        // a pointer. The null goes back to the caller, which asserts on it.
        EXPECT_NE(machines, nullptr);
        if (!machines) return nullptr;
        machines->probe();
        runEvents();
        return dynamic_cast<TovaneForm*>(h.ctx.forms().find(QStringLiteral("tovane")));
    }
};

TEST_F(SystemInfoTest, MachinesFormOpensTheScreenAndTheWaitFormGoes) {
    TovaneForm* tovane = openFromMachines();
    ASSERT_NE(tovane, nullptr);
    EXPECT_EQ(h.ctx.forms().find(QStringLiteral("waitscan")), nullptr);
    EXPECT_TRUE(tovane->modal());
    EXPECT_EQ(tovane->controls().txtMachine->text(), QStringLiteral("POSTE12 - Mairie"));
    EXPECT_EQ(tovane->controls().list1->topLevelItemCount(), 4);
    EXPECT_EQ(tovane->controls().label9->text(), QStringLiteral("Go"));
    EXPECT_TRUE(h.dialogs.messages().empty());
}

TEST_F(SystemInfoTest, SaveNumbersAfterTheHighestRowDeletedOnesIncluded) {
    // 0046 is the highest reference. A save that passed over deleted rows would compute 0046
    // again; 0047 shows that they count.
    h.deleteStored("materiel", "refmat", "0046");  // deleted, not packed: it keeps its key
    TovaneForm* tovane = openFromMachines();
    ASSERT_NE(tovane, nullptr);
    // Changed after the probe, so the row and its notes must come from the boxes as they stand at
    // the save, not from the first findings.
    tovane->controls().txtMachine->setText(QStringLiteral("Poste corrigé"));
    h.dialogs.answerMessage();
    ASSERT_TRUE(tovane->save());
    runEvents();
    EXPECT_EQ(h.texts(),
              QStringList{QStringLiteral("Terminé.\nVous pouvez consulter la fiche matériel.")});
    const std::string table = h.table("materiel");
    EXPECT_EQ(storedField(table, "refmat", "0047", "designmat"), "Poste corrigé");
    EXPECT_EQ(storedField(table, "refmat", "0047", "typemat"), "pc");
    EXPECT_EQ(storedField(table, "refmat", "0047", "ram"), "128");
    EXPECT_EQ(storedField(table, "refmat", "0047", "sysexpl"), "Debian GNU/Linux  12");
    const std::string notes = storedMemo(table, "refmat", "0047", "divers");
    EXPECT_NE(notes.find("Nom & Organisation : Poste corrigé\r"), std::string::npos);
    // The returns at both ends pin two whole neighbouring lines, not just their words somewhere in
    // the memo.
    EXPECT_NE(notes.find("\rCapacité : 0.98 Go\rPlace disponible : 999.99 Mo\r"), std::string::npos)
        << notes;
    EXPECT_EQ(h.ctx.forms().find(QStringLiteral("tovane")), nullptr);
    EXPECT_EQ(h.counter("nbmat"), "0050");  // the counters are left alone
}

TEST_F(SystemInfoTest, ARefusedSaveSaysSoAndKeepsTheScreen) {
    // Another workstation takes the reference the save computes, after it computed it.
    TovaneForm* tovane = openFromMachines();
    ASSERT_NE(tovane, nullptr);
    // Both calls change the key of an existing row, so the table still holds five rows, now with
    // 9999 as the highest reference.
    h.setStored("materiel", "refmat", "0046", "refmat", std::string("9999"));
    h.setStored("materiel", "refmat", "0045", "refmat", std::string("0000"));
    // The next reference after 9999 is 0000, which is held: the commit is refused.
    h.dialogs.answerMessage();
    EXPECT_FALSE(tovane->save());
    ASSERT_EQ(h.dialogs.messages().size(), 1u);
    EXPECT_EQ(h.dialogs.messages()[0].text, QStringLiteral("Erreur, référence en double !"));
    EXPECT_EQ(h.dialogs.messages()[0].title, QStringLiteral("Erreur Gardalis"));
    // The same object must still be registered: a refused save does not release the form.
    EXPECT_EQ(h.ctx.forms().find(QStringLiteral("tovane")), tovane);
    EXPECT_EQ(stored(h.table("materiel"), "refmat").size(), 5u);
}

TEST_F(SystemInfoTest, TwoSavesGiveTwoMachines) {
    // The second save counts the row of the first, so 0046 is followed by 0047 and then 0048. Both
    // rows carry the same designation, which is no obstacle.
    for (const char* expected : {"0047", "0048"}) {
        TovaneForm* tovane = openFromMachines();
        ASSERT_NE(tovane, nullptr);
        h.dialogs.answerMessage();
        ASSERT_TRUE(tovane->save());
        runEvents();
        EXPECT_EQ(storedField(h.table("materiel"), "refmat", expected, "designmat"),
                  "POSTE12 - Mairie");
        h.ctx.forms().releaseAll();
    }
}

TEST_F(SystemInfoTest, ClosingWithoutSavingWritesNothing) {
    TovaneForm* tovane = openFromMachines();
    ASSERT_NE(tovane, nullptr);
    // Released without save(), so the table must keep just the five machines it started with.
    tovane->release();
    runEvents();
    EXPECT_EQ(stored(h.table("materiel"), "refmat").size(), 5u);
}

}  // namespace
}  // namespace gardalis::test
