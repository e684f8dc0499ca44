// The version-resource reader over images the tests make: what it finds,
// which translation it takes, and that damaged or lying images give no
// information rather than a crash.
#include <gtest/gtest.h>

#include "platform/system/version_resource.h"
#include "tests/system/pe_image.h"

namespace gardalis::test {
namespace {

using system::readVersionResource;
using system::VersionElement;

// Each test describes an image as a PeSpec, lets buildPe turn it into bytes and hands these to the
// reader in memory, so no file is involved. The function here gives the shared full description:
// one French string table and the translation that names it. Some tests read its image as it is,
// others change the description before building or bend the bytes afterwards. Intact images are
// checked for exact strings, damaged ones for an empty result, and cut or bent ones mainly for not
// crashing.
PeSpec word(bool pe64 = false) {
    PeSpec s;
    s.pe64 = pe64;
    s.tables = {{"040C04E4",
                 {{"Comments", "Traitement de texte"},
                  {"CompanyName", "Microsoft Corporation"},
                  {"FileDescription", "Microsoft Word"},
                  {"FileVersion", "8.0.0.4412"},
                  {"InternalName", "WinWord"},
                  {"LegalCopyright", "© Microsoft 1997"},
                  {"LegalTrademarks", "Word®"},
                  {"OriginalFilename", "WinWord.exe"},
                  {"PrivateBuild", "p"},
                  {"ProductName", "Microsoft Word for Windows"},
                  {"ProductVersion", "8.0"},
                  {"SpecialBuild", "s"}}}};
    // Language and code page, written as four hex digits each, form the key of the table: 0x040C
    // and 0x04E4 give "040C04E4".
    s.translations = {{0x040C, 0x04E4}};
    return s;
}

TEST(VersionResource, ReadsEveryStringOfBothImageKinds) {
    // The 64-bit layout has a larger optional header and its data directories start 16 bytes
    // further on, yet the same strings must come out.
    for (bool pe64 : {false, true}) {
        auto info = readVersionResource(buildPe(word(pe64)));
        ASSERT_TRUE(info) << pe64;
        EXPECT_EQ((*info)[VersionElement::kComments], "Traitement de texte");
        EXPECT_EQ((*info)[VersionElement::kCompanyName], "Microsoft Corporation");
        EXPECT_EQ((*info)[VersionElement::kFileVersion], "8.0.0.4412");
        EXPECT_EQ((*info)[VersionElement::kLegalCopyright], "© Microsoft 1997");
        EXPECT_EQ((*info)[VersionElement::kProductName], "Microsoft Word for Windows");
        EXPECT_EQ((*info)[VersionElement::kSpecialBuild], "s");
        // A string the table does not hold reads as empty; it does not make the whole result fail.
        EXPECT_EQ((*info)[VersionElement::kOleSelfRegister], "");
        EXPECT_EQ((*info)[VersionElement::kLanguage], "Français (France)");
        EXPECT_EQ((*info)[VersionElement::kTranslation], "040C04E4");
    }
}

TEST(VersionResource, TakesTheFirstTranslationWhoseTableExists) {
    struct Case {
        const char* name;
        std::vector<PeSpec::StringTable> tables;
        std::vector<std::pair<uint16_t, uint16_t>> translations;
        const char* product;
        const char* language;
    };
    // In the first case 0x0407 with 0x04E4 asks for "040704E4", which no table has, so the second
    // pair decides and picks "040C04E4", although that table is stored second. With no
    // translations buildPe leaves VarFileInfo out, and the language then comes from the table's
    // own key.
    const Case cases[] = {
        {"second translation matches",
         {{"040904B0", {{"ProductName", "English"}}}, {"040C04E4", {{"ProductName", "Français"}}}},
         {{0x0407, 0x04E4}, {0x040C, 0x04E4}},
         "Français",
         "Français (France)"},
        {"table key in lower case",
         {{"040c04e4", {{"ProductName", "Minuscule"}}}},
         {{0x040C, 0x04E4}},
         "Minuscule",
         "Français (France)"},
        {"no VarFileInfo: the first table",
         {{"040904B0", {{"ProductName", "Seul"}}}},
         {},
         "Seul",
         "Anglais (États-Unis)"},
        {"unknown language",
         {{"0C1A04B0", {{"ProductName", "Autre"}}}},
         {},
         "Autre",
         "Langue 0x0C1A"},
    };
    for (const Case& c : cases) {
        PeSpec s;
        s.tables = c.tables;
        s.translations = c.translations;
        auto info = readVersionResource(buildPe(s));
        ASSERT_TRUE(info) << c.name;
        EXPECT_EQ((*info)[VersionElement::kProductName], c.product) << c.name;
        EXPECT_EQ((*info)[VersionElement::kLanguage], c.language) << c.name;
    }
}

TEST(VersionResource, StringValuesStopAtNulAndLoseControlCharacters) {
    PeSpec s;
    // The tab and the 0x01 are dropped, not replaced by spaces, hence "Blocnotes" in one word.
    s.tables = {{"040C04E4", {{"ProductName", "Bloc\tnotes\x01"}}}};
    s.stringLengthsLie = true;  // the value lengths claim far more than the nodes hold
    auto info = readVersionResource(buildPe(s));
    ASSERT_TRUE(info);
    EXPECT_EQ((*info)[VersionElement::kProductName], "Blocnotes");
}

TEST(VersionResource, DamagedImagesGiveNoInformation) {
    const std::string good = buildPe(word());
    std::string badNewHeader = good;
    // The offset is stored low byte first, so changing its first and last bytes turns 0x80 into
    // 0x7F0000F0, far beyond the image but still positive as a signed number.
    badNewHeader[0x3C] = char(0xF0);
    badNewHeader[0x3F] = char(0x7F);
    std::string badMagic = good;
    // The optional header starts at 0x80 + 4 + 20 = 0x98, after the signature and the COFF header;
    // its first two bytes are the magic.
    badMagic[0x98] = 0x07;  // 0x107: a ROM image
    badMagic[0x99] = 0x01;
    PeSpec icon = word();
    icon.resourceType = 3;
    PeSpec loop = word();
    // The second-level entry leads back to its own directory, so a reader that followed
    // subdirectories without a limit would never end.
    loop.secondLevelLoops = true;
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"not an image", "Ceci n'est pas un exécutable"},
        {"new header offset past the end", badNewHeader},
        {"16-bit image", std::string("MZ") + std::string(0x3E, '\0') + "NE"},
        {"unknown optional header", badMagic},
        {"no version resource", buildPe(icon)},
        {"a directory that points at itself", buildPe(loop)},
    };
    for (const auto& [name, bytes] : cases) EXPECT_FALSE(readVersionResource(bytes)) << name;
}

TEST(VersionResource, EveryTruncationIsSafe) {
    const std::string good = buildPe(word());
    // A step of 7 makes the cuts fall on odd and even offsets alike, so they also split fields in
    // the middle. The first cut leaves an empty image.
    for (size_t cut = 0; cut < good.size(); cut += 7) {
        auto info = readVersionResource(std::string_view(good).substr(0, cut));
        if (info) {
            // A cut image may still give information, but never a name longer than the 26
            // characters of "Microsoft Word for Windows".
            EXPECT_LE((*info)[VersionElement::kProductName].size(), 26u);
        }
    }
    // Flipping bytes one at a time never reads outside the image.
    for (size_t at = 0x80; at < good.size(); ++at) {
        // A fresh copy for each offset keeps the damage to one byte at a time.
        std::string bent = good;
        bent[at] = char(~bent[at]);
        static_cast<void>(readVersionResource(bent));  // any answer will do, but no crash
    }
}

}  // namespace
}  // namespace gardalis::test
