// Layout files (.rep): text, versioned, one statement a line; the format
// is described in REP-FORMAT.md beside this file.
#pragma once

#include <QString>
#include <optional>

#include "platform/report/layout.h"

namespace gardalis::report {

// The largest layout file read: anything bigger is not a layout.
inline constexpr qint64 kMaxLayoutBytes = 4 * 1024 * 1024;

// The layout of a file's text. `fileName` names the file in the messages.
// On failure nothing, and *error holds a French message naming the file
// and the line.
std::optional<Layout> parseLayout(const QByteArray& bytes, const QString& fileName, QString* error);
// Reads and parses a layout file.
std::optional<Layout> loadLayout(const QString& path, QString* error);

// The text of a layout (parseLayout gives the same layout back).
QByteArray writeLayout(const Layout& layout);
// Writes a layout through a temporary file of the same folder and a rename:
// a failure leaves the old file whole. False and *error on failure.
bool saveLayout(const Layout& layout, const QString& path, QString* error);

// "12.5" for 125 tenths; "12" for 120.
QString tenthsText(int tenths);

}  // namespace gardalis::report
