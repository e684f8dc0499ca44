// How the installed-applications reader turns a program's version
// information into text and into a software row: the information text
// with its French labels, and the brand, version, title and type derived
// from the company name, file version, internal name and product name.
#pragma once

#include <QString>
#include <array>
#include <optional>

#include "platform/system/version_resource.h"

namespace gardalis::probe {

// The trimmed values of the elements read (the two not read stay empty).
using KeptElements = std::array<QString, system::kVersionElementCount>;

struct Reading {
    KeptElements kept;
    QString text;  // the information text, lines separated by LF
};

// The reading of a file's version information (nullopt: none); `path` is
// the trimmed path the text names when nothing was found.
Reading readingOf(const std::optional<system::VersionInfo>& info, const QString& path);

inline const QString kNoVersionInformation =
    QStringLiteral("Informations de version introuvables.");

struct SoftwareFacts {
    QString marque;
    QString version;
    QString titre;
    QString type;
};

// Brand, version, title and type from the kept CompanyName, FileVersion,
// InternalName and ProductName.
SoftwareFacts softwareFacts(const KeptElements& kept);
// The title with the removals and replacements applied.
QString cleanTitle(const QString& productName, const QString& internalName);
// The type code a title gives, else `preset`.
QString typeOfTitle(const QString& title, const QString& preset);

}  // namespace gardalis::probe
