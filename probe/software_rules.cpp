/*
 * Turns the version resource of an executable into a readable text and into the fields of a
 * software record. readingOf keeps the trimmed elements and builds the text; softwareFacts takes
 * the kept elements, derives maker and version from them, cleans the title and looks up its type.
 * The type depends on the cleaned title, so cleanTitle must run before typeOfTitle.
 */
#include "probe/software_rules.h"

#include <QStringList>

namespace gardalis::probe {

namespace {

using system::VersionElement;

// The labels of elements 1 to 12, then 14, in the order of the text.
const std::pair<VersionElement, const char*> kLabels[] = {
    {VersionElement::kComments, "Commentaires: "},
    {VersionElement::kCompanyName, "Nom de la société: "},
    {VersionElement::kFileDescription, "Description du fichier: "},
    {VersionElement::kFileVersion, "Version du fichier: "},
    {VersionElement::kInternalName, "Nom interne: "},
    {VersionElement::kLegalCopyright, "Copyright légal: "},
    {VersionElement::kLegalTrademarks, "Marques légales: "},
    {VersionElement::kOriginalFilename, "Nom de fichier d'origine: "},
    {VersionElement::kPrivateBuild, "Création privée: "},
    {VersionElement::kProductName, "Nom du produit: "},
    {VersionElement::kProductVersion, "Version du produit: "},
    {VersionElement::kSpecialBuild, "Création spéciale: "},
    {VersionElement::kLanguage, "Langue: "},
};

// The enumerator's value is the index, the same rule by which readingOf fills the slots.
const QString& element(const KeptElements& kept, VersionElement e) {
    return kept[static_cast<size_t>(e)];
}

}  // namespace

Reading readingOf(const std::optional<system::VersionInfo>& info, const QString& path) {
    Reading r;
    if (info) {
        QStringList lines;
        for (const auto& [e, label] : kLabels) {
            const QString value = QString::fromStdString((*info)[e]).trimmed();
            // A blank element gets no line, and its slot in kept stays as it was created.
            if (value.isEmpty()) continue;
            r.kept[static_cast<size_t>(e)] = value;
            lines << QString::fromUtf8(label) + value;
        }
        r.text = lines.join(QLatin1Char('\n'));
    }
    // Covers a file without version information as well as one whose elements are all blank.
    if (r.text.isEmpty()) r.text = kNoVersionInformation + path.trimmed();
    return r;
}

QString cleanTitle(const QString& productName, const QString& internalName) {
    QString title = productName.trimmed();
    // Trimming after each removal lets the next one start from a tidy title: "Editor for Windows"
    // becomes "Editor". The match respects case, so "Application" leaves "application file" whole
    // for its own turn.
    for (const char* gone : {"Microsoft", " for Windows", "®", "Application", "application file",
                             "Business Edition", "Executable"}) {
        title.remove(QString::fromUtf8(gone), Qt::CaseSensitive);
        title = title.trimmed();
    }
    if (title.startsWith(QLatin1String("Norton Integrator")) ||
        title.startsWith(QLatin1String("Norton SystemWorks")))
        title = QStringLiteral("Norton AntiVirus");
    if (title.startsWith(QLatin1String("Portable Document Format")))
        title = QStringLiteral("Acrobat Reader");
    // The suite's name does not tell which program this is, so the internal name stands in for it.
    // It skips the cleaning above.
    if (title.startsWith(QLatin1String("Office 2000"))) title = internalName;
    // This prefix may only appear once the loop has removed a company name from the middle of the
    // text, so the test must stay after it.
    if (title.startsWith(QStringLiteral("Système d'exploitation (R")))
        title = QStringLiteral("Internet Explorer");
    return title;
}

QString typeOfTitle(const QString& title, const QString& preset) {
    static const std::pair<QStringList, const char*> kTypes[] = {
        {{QStringLiteral("Norton AntiVirus")}, "antv"},
        {{QStringLiteral("Access")}, "loge"},
        {{QStringLiteral("Outlook")}, "mess"},
        {{QStringLiteral("Internet Explorer"), QStringLiteral("iexplore")}, "navi"},
        {{QStringLiteral("EasyPhoto"), QStringLiteral("PhotoDeluxe")}, "phot"},
        {{QStringLiteral("PowerPoint")}, "pres"},
        {{QStringLiteral("WinZip")}, "sauv"},
        {{QStringLiteral("Excel")}, "tabl"},
        {{QStringLiteral("Word"), QStringLiteral("WinWord")}, "ttx"},
        {{QStringLiteral("Acrobat Reader"), QStringLiteral("Adobe Acrobat")}, "pres"},
        {{QStringLiteral("FrontPage")}, "pres"},
        {{QStringLiteral("Publisher")}, "pres"},
    };
    // The first prefix that matches decides, and case counts. Being a prefix test, it also takes
    // longer titles, with a version after the name for instance. A title that matches none keeps
    // the preset, which may be empty.
    for (const auto& [prefixes, type] : kTypes)
        for (const QString& p : prefixes)
            if (title.startsWith(p, Qt::CaseSensitive)) return QString::fromLatin1(type);
    return preset;
}

SoftwareFacts softwareFacts(const KeptElements& kept) {
    const QString& company = element(kept, VersionElement::kCompanyName);
    const QString& fileVersion = element(kept, VersionElement::kFileVersion);
    SoftwareFacts f;
    QString preset;
    if (company.startsWith(QLatin1String("Microsoft"))) {
        f.marque = QStringLiteral("miso");
        // The major version: its first character alone would make 10.0 a 1.
        f.version = fileVersion.section(QLatin1Char('.'), 0, 0);
    } else if (company.startsWith(QLatin1String("B.V."))) {
        f.marque = QStringLiteral("bv");
        f.version = fileVersion.left(4);
        // Only a fallback: a title known to typeOfTitle still gets its own type.
        preset = QStringLiteral("loge");
    } else {
        // Cut to four characters first and trimmed last, so "ABC Ltd" gives "abc" without the
        // blank that was its fourth character. The version is cut the same way: "5.00.2314" gives
        // "5.00".
        f.marque = company.left(4).toLower().trimmed();
        f.version = fileVersion.left(4);
    }
    f.titre = cleanTitle(element(kept, VersionElement::kProductName),
                         element(kept, VersionElement::kInternalName))
                  .trimmed();
    f.type = typeOfTitle(f.titre, preset);
    return f;
}

}  // namespace gardalis::probe
