// The lexical side of layout files, shared by their reader and writer:
// quoting, and the split of a statement into its words and attributes.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "platform/report/layout.h"

namespace gardalis::report::syntax {

struct Attribute {
    QString key;
    QString value;     // quotes removed for quoted values
    bool hasValue = false;
    bool quoted = false;
};

struct Statement {
    QStringList words;                 // leading words without '=' ("band", "title")
    std::vector<Attribute> attributes;
};

// Splits one line. A value runs to the next blank outside quotes and
// brackets, so an expression needs no quotes around it. Nothing, and
// *error, for an unterminated quote or bracket.
std::optional<Statement> split(const QString& line, QString* error);

}  // namespace gardalis::report::syntax
