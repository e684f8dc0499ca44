/*
 * Copies a layout and gives its field nodes slot numbers, working through one Binder that gathers
 * the result in m_out. bind resolves the group fields first, then walks bands and items in order;
 * bindItem handles expression trees and bindPicture loads images. Field lookups go through slotOf,
 * so a field used twice shares one slot. The first failure leaves its message in m_error, stops
 * the walk and yields nothing.
 */
#include "platform/report/binding.h"

#include <QDir>
#include <QImageReader>

namespace gardalis::report {

namespace {

// Good for one bind: m_out is moved out at the end, and slots found earlier would otherwise carry
// over. It keeps a reference to the source, which must outlive it.
class Binder {
public:
    Binder(const RowSource& source, QString fileName, QString pictureFolder)
        : m_source(source),
          m_fields(source.fields()),
          m_file(std::move(fileName)),
          m_pictures(std::move(pictureFolder)) {}

    std::optional<BoundReport> bind(const Layout& layout, QString* error);

private:
    bool fail(int line, const QString& what) {
        m_error = line > 0 ? QStringLiteral("Le modèle d'état « %1 » (ligne %2) : %3.")
                                 .arg(m_file)
                                 .arg(line)
                                 .arg(what)
                           : QStringLiteral("Le modèle d'état « %1 » : %2.").arg(m_file, what);
        return false;
    }
    // The slot of a field, added to the wanted fields at its first use.
    std::optional<int> slotOf(const QString& name, int line);
    bool bindItem(Item& item, std::pair<size_t, size_t> at);
    bool bindPicture(const Item& item, std::pair<size_t, size_t> at);

    const RowSource& m_source;
    std::vector<FieldDesc> m_fields;
    QString m_file;
    QString m_pictures;
    QString m_error;
    BoundReport m_out;
};

// With fields at source indexes 7, 3 and 7 asked for in turn, wanted becomes {7, 3} and the slots
// returned are 0, 1 and 0. wanted and slotFields grow together, so one slot indexes both.
std::optional<int> Binder::slotOf(const QString& name, int line) {
    const int at = m_source.fieldIndex(name);
    if (at < 0 || size_t(at) >= m_fields.size()) {
        fail(line, QStringLiteral("le champ « %1 » n'existe pas dans la table").arg(name));
        return std::nullopt;
    }
    for (size_t i = 0; i < m_out.wanted.size(); ++i)
        if (m_out.wanted[i] == at) return static_cast<int>(i);
    m_out.wanted.push_back(at);
    m_out.slotFields.push_back(m_fields[size_t(at)]);
    return static_cast<int>(m_out.wanted.size() - 1);
}

bool Binder::bindItem(Item& item, std::pair<size_t, size_t> at) {
    if (item.kind == ItemKind::kPicture) return bindPicture(item, at);
    if (item.kind != ItemKind::kField && item.kind != ItemKind::kExpression) return true;
    bool ok = true;
    forEachNode(item.expr, [&](Expr& node) {
        // forEachNode is not told to stop, so after an error the remaining nodes are skipped here
        // and the first message stays.
        if (!ok || (node.kind != ExprKind::kField && node.kind != ExprKind::kSum)) return;
        auto slot = slotOf(node.text, item.line);
        if (!slot) {
            ok = false;
            return;
        }
        node.slot = *slot;
        if (node.kind != ExprKind::kSum) return;
        if (m_out.slotFields[size_t(*slot)].type != FieldType::kNumber) {
            ok = fail(item.line, QStringLiteral("le champ « %1 » n'est pas numérique : il ne peut pas "
                                                "être additionné")
                                     .arg(node.text));
            return;
        }
        // The sum's accumulator: one per summed slot.
        auto it = std::find(m_out.sumSlots.begin(), m_out.sumSlots.end(), *slot);
        // Taken before push_back, which may invalidate the iterator. For a new slot the distance
        // equals the old size, which is the index it is about to get.
        node.accumulator = static_cast<int>(it - m_out.sumSlots.begin());
        if (it == m_out.sumSlots.end()) m_out.sumSlots.push_back(*slot);
    });
    return ok;
}

bool Binder::bindPicture(const Item& item, std::pair<size_t, size_t> at) {
    const QString path = QDir(m_pictures).absoluteFilePath(item.text);
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull())
        return fail(item.line, QStringLiteral("l'image « %1 » ne peut pas être lue (%2)")
                                   .arg(item.text, reader.errorString()));
    m_out.pictures.emplace(at, std::move(image));
    return true;
}

std::optional<BoundReport> Binder::bind(const Layout& layout, QString* error) {
    m_out.layout = layout;
    bool ok = true;
    for (const QString& group : groupFields(m_out.layout)) {
        // The group's first band only serves to give the message a line number.
        const Band* band = nullptr;
        for (const Band& b : m_out.layout.bands)
            if (b.groupField.compare(group, Qt::CaseInsensitive) == 0) band = band ? band : &b;
        auto slot = slotOf(group, band ? band->line : 0);
        if (!slot) {
            ok = false;
            break;
        }
        m_out.groupSlots.push_back(*slot);
    }
    auto& bands = m_out.layout.bands;
    for (size_t b = 0; ok && b < bands.size(); ++b)
        for (size_t i = 0; ok && i < bands[b].items.size(); ++i)
            ok = bindItem(bands[b].items[i], {b, i});
    if (!ok) {
        if (error) *error = m_error;
        return std::nullopt;
    }
    return std::move(m_out);
}

}  // namespace

std::optional<BoundReport> bindLayout(const Layout& layout, const RowSource& source,
                                      const QString& fileName, const QString& pictureFolder,
                                      QString* error) {
    return Binder(source, fileName, pictureFolder).bind(layout, error);
}

}  // namespace gardalis::report
