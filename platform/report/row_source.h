// What a report reads its rows from: the names and types of the fields it
// may print, and the rows in their order, one at a time, so a report never
// holds more than the row it lays out.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "platform/report/cell.h"

namespace gardalis::report {

struct FieldDesc {
    QString name;  // "designmat", or "types.design" for a field of a related table
    FieldType type = FieldType::kText;
    int decimals = 0;  // numbers
};

// The cells of the row being visited, in the order of the fields asked for.
using RowCells = std::vector<Cell>;

class RowSource {
public:
    virtual ~RowSource() = default;

    virtual std::vector<FieldDesc> fields() const = 0;
    // Index of a field by name (letter case ignored), or -1.
    virtual int fieldIndex(const QString& name) const;
    // Visits the rows in order; `wanted` are indexes in fields(), and each
    // visit gets their cells in that order. A false from `visit` stops the
    // walk. Fills *error and returns false when the rows cannot be read.
    virtual bool forEachRow(const std::vector<int>& wanted,
                            const std::function<bool(const RowCells&)>& visit,
                            QString* error) = 0;
};

// Rows held in memory (tests, small sources built by hand).
class MemoryRowSource : public RowSource {
public:
    explicit MemoryRowSource(std::vector<FieldDesc> fields) : m_fields(std::move(fields)) {}
    void addRow(RowCells row) { m_rows.push_back(std::move(row)); }
    size_t rowCount() const { return m_rows.size(); }

    std::vector<FieldDesc> fields() const override { return m_fields; }
    bool forEachRow(const std::vector<int>& wanted,
                    const std::function<bool(const RowCells&)>& visit, QString* error) override;

private:
    std::vector<FieldDesc> m_fields;
    std::vector<RowCells> m_rows;
};

// The rows of another source whose field equals a key: a card prints the
// record on show, and every row sharing its key.
class KeyFilteredRowSource : public RowSource {
public:
    KeyFilteredRowSource(RowSource& inner, QString keyField, Cell key)
        : m_inner(inner), m_keyField(std::move(keyField)), m_key(std::move(key)) {}

    std::vector<FieldDesc> fields() const override { return m_inner.fields(); }
    bool forEachRow(const std::vector<int>& wanted,
                    const std::function<bool(const RowCells&)>& visit, QString* error) override;

private:
    RowSource& m_inner;
    QString m_keyField;
    Cell m_key;
};

// No rows, and every field name known, as a blank text: a layout can be
// previewed without opening its table.
class BlankRowSource : public RowSource {
public:
    // One blank text field stands for every name.
    std::vector<FieldDesc> fields() const override { return {FieldDesc{}}; }
    int fieldIndex(const QString& name) const override;
    bool forEachRow(const std::vector<int>&, const std::function<bool(const RowCells&)>&,
                    QString*) override {
        return true;
    }
};

}  // namespace gardalis::report
