/*
 * Finds the reference for a new record in one of two ways: by advancing a named counter in the
 * counters file, or by scanning a table for its highest number. The first writes the new value at
 * once and tells the user about failures; the second writes nothing and returns its errors to the
 * caller.
 */
#include "recordform/numbering.h"

#include <algorithm>

#include "core/context/app_context.h"
#include "core/counters.h"
#include "core/datafolder.h"

namespace gardalis::recordform {

namespace {

using forms::MessageIcon;

bool isFourDigits(std::string_view text) {
    return text.size() == core::kReferenceDigits &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<QString> takeCounterReference(core::AppContext& ctx, const QString& counter) {
    xbase::FileSystem& fs = ctx.fileSystem();
    const std::string path = core::countersFileOf(fs, ctx.choix().toStdString());
    std::string source = path;
    // `source` is where the counters are read and `path` where they are written, so a file located
    // elsewhere by the user still leaves its result in the data folder.
    if (!fs.exists(path)) {
        const QString located = ctx.dialogs().locateFile(
            QString::fromLatin1(core::kCountersFileName), QStringLiteral("Compteurs (*.mem *.MEM)"));
        if (located.isEmpty()) {
            ctx.dialogs().inform(MessageIcon::kInformation, QStringLiteral("Gardalis"), kCountersMissing);
            return std::nullopt;
        }
        source = located.toStdString();
    }
    auto next = core::advanceCounterFrom(fs, source, path, counter.toStdString());
    if (!next) {
        ctx.dialogs().inform(MessageIcon::kStop, core::kErrorTitle,
                             QString::fromStdString(next.status().message()));
        return std::nullopt;
    }
    return QString::fromStdString(*next);
}

xbase::Result<std::string> referenceAfterHighest(xbase::View& view) {
    // The stored table itself, deleted rows included, read apart from the
    // view so that its order, filter and current row stay as they are.
    const xbase::TableDescription& description = view.description();
    xbase::OpenOptions options;
    options.readOnly = true;
    // The scan goes through the stored records and needs no order, so the index is left closed.
    options.openIndex = false;
    auto table = xbase::Table::open(view.session().fileSystem(), description.path(), options);
    if (!table) return table.status();
    std::string highest;
    GARDALIS_RETURN_IF_ERROR((*table)->scan([&](const xbase::Record& rec) {
        std::string_view key = (*table)->rawField(rec, 0);
        while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
        // Texts of four digits compare as their numbers do, so "0999" is below "1000". Other keys
        // are passed over: "0007", "A100" and "0012" give "0012" as the highest, and so "0013".
        // The key is copied because it only points into the record being read.
        if (isFourDigits(key) && key > highest) highest = std::string(key);
        return true;
    }));
    return core::nextReference(highest, description.field(0).name, description.path());
}

}  // namespace gardalis::recordform
