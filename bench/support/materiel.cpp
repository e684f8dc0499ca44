/*
 * Generates a repeatable set of rows, stores it both as an xbase table with its memo file and as
 * an SQLite database, and scans either copy while counting what it reads. Both writers ask
 * rowValues for the same row numbers and take their columns from materielFields, so the two copies
 * match row for row. materielFiles comes first: it writes or reuses the files and gives out the
 * paths that the scans take. A scan's memo count can be held against memoRows. Errors end the
 * process through fail.
 */
#include "bench/support/materiel.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/xbase/file.h"
#include "platform/xbase/memo.h"

namespace gardalis::bench {

using namespace gardalis::xbase;

namespace {

constexpr size_t kWriteChunk = 4 * 1024 * 1024;  // records written at once while generating
constexpr size_t kCountOffset = 4;               // table header: LE32 record count

// Values of row i (0-based), as a user's inventory would hold them.
struct RowValues {
    std::vector<Value> values;  // one per field; the memo as text ("" for none)
};

// The values depend on i alone, so a later call gives the same row again. They are pushed in the
// order of materielFields, because both writers pair value f with field f: a field added or moved
// there has to be added or moved here too. Row 1, for instance, is a "mach" bought on 1996-04-14
// for 2557.61.
RowValues rowValues(uint32_t i) {
    static const char* types[] = {"micr", "mach", "comp", "logi", "impr", "ecra"};
    static const char* marques[] = {"DELL", "HP", "LENO", "ACER", "ASUS", "APPL"};
    static const char* designs[] = {"Poste bureautique", "Portable de prêt", "Écran 24 pouces",
                                    "Imprimante laser réseau", "Serveur de fichiers", "Station graphique"};
    static const char* rams[] = {"DDR3 PC3-12800", "DDR4 PC4-21300", "DDR4 PC4-25600", "DDR5 PC5-38400"};
    static const char* systems[] = {"Windows 10 Professionnel", "Windows 11 Professionnel", "Debian 12",
                                    "Ubuntu 22.04 LTS", "macOS 14", ""};
    // Multiplying by a large odd constant modulo 2^32 scatters neighbouring row numbers. The
    // columns take remainders of h, many after a shift, so that they do not all repeat in step.
    uint32_t h = i * 2654435761u;
    char buf[64];
    RowValues r;
    auto& v = r.values;
    std::snprintf(buf, sizeof buf, "%04u", i % 10000);
    v.emplace_back(std::string(buf));
    v.emplace_back(std::string(types[h % 6]));
    v.emplace_back(std::string(designs[(h >> 3) % 6]) + " n°" + std::to_string(i));
    v.emplace_back(std::string(marques[(h >> 5) % 6]));
    std::snprintf(buf, sizeof buf, "SN%010u", h);
    v.emplace_back(std::string(buf));
    std::snprintf(buf, sizeof buf, "F%03u", (h >> 7) % 1000);
    v.emplace_back(std::string(buf));
    // Days stop at 28, which every month has, so the date exists and the result can be
    // dereferenced. Years run from 1995 to 2024.
    Date bought = *Date::fromYmd(1995 + int(h % 30), 1 + int((h >> 4) % 12), 1 + int((h >> 8) % 28));
    v.emplace_back(bought);
    int64_t cents = 10000 + int64_t(h % 990000);
    Decimal px = Decimal::fromUnits(cents, 2);
    v.emplace_back(px);
    v.emplace_back(*px.dividedBy(*Decimal::parse("6.55957"), 2));
    v.emplace_back(Decimal::fromInt(3 + int64_t(h % 3)));
    if (h % 5 == 0) v.emplace_back(Date());
    else v.emplace_back(Date::fromJulianDay(bought.julianDay() + 365 * (2 + int(h % 2))));
    v.emplace_back(h % 3 == 0 ? std::string() : "CT-" + std::to_string(h % 100000));
    std::snprintf(buf, sizeof buf, "B%03u", (h >> 9) % 400);
    v.emplace_back(std::string(buf));
    std::snprintf(buf, sizeof buf, "U%03u", (h >> 11) % 1000);
    v.emplace_back(std::string(buf));
    v.emplace_back(h % 20 == 0);
    // 512 doubled up to 7 times: 65536 at most, which fits the six digits of the field.
    v.emplace_back(Decimal::fromInt(512 << (h % 8)));
    v.emplace_back(std::string(rams[(h >> 2) % 4]));
    v.emplace_back(Decimal::fromInt(1 + int64_t(h % 4)));
    v.emplace_back(std::string(systems[(h >> 6) % 6]));
    std::string memo;
    // Rows 3, 13, 23 and so on carry a memo. memoRows counts by the same rule, so the two change
    // together. The length varies with h % 4: row 3 gets three follow-up sentences.
    if (i % 10 == 3) {
        memo = "Intervention du " + bought.toIso() + " : carte réseau changée, disque vérifié.";
        for (uint32_t k = 0; k < h % 4; ++k) memo += " Suivi : rien à signaler après contrôle.";
    }
    v.emplace_back(std::move(memo));
    return r;
}

// Uses the opened table for its layout and encoding, but writes the records as raw bytes through a
// second handle on the same file, in large chunks instead of one by one. The record count goes
// into the header last, after the records it counts.
void buildTable(const std::string& path, uint32_t rows) {
    if (!Table::create(FileSystem::local(), path, materielFields())) fail("create");
    auto t = Table::open(FileSystem::local(), path, {Access::kExclusive});
    if (!t) fail(t.status().message());
    Table& table = **t;
    MemoFile* memo = table.memo();
    memo->beginBulk();
    auto out = FileSystem::local().open(path, OpenMode::kReadWrite);
    if (!out) fail(out.status().message());
    const int memoField = table.fieldIndex("divers");
    const uint32_t memoOffset = table.field(memoField).offset;
    std::string chunk;
    uint64_t pos = table.headerLength();
    for (uint32_t i = 0; i < rows; ++i) {
        RowValues r = rowValues(i);
        Record rec = table.blankRecord();
        for (int f = 0; f < table.fieldCount(); ++f) {
            // The field holds a block number, known only once the text has been written to the
            // memo file below.
            if (f == memoField) continue;
            Status st = table.setValue(rec, f, r.values[size_t(f)]);
            if (!st) fail(st.message());
        }
        const std::string& text = std::get<std::string>(r.values[size_t(memoField)]);
        if (!text.empty()) {
            std::string bytes;
            if (!encodeText(table.codePage(), text, bytes)) fail("memo text");
            auto block = memo->write(bytes, 0);
            if (!block) fail(block.status().message());
            // The block number is stored lowest byte first: block 258 gives 02 01 00 00. Rows
            // without a text keep what blankRecord put there.
            for (int b = 0; b < 4; ++b) rec.bytes[memoOffset + size_t(b)] = static_cast<char>(*block >> (8 * b));
        }
        chunk += rec.bytes;
        // Chunks hold whole records, so one may pass the limit by less than a record; the last row
        // flushes what is left.
        if (chunk.size() >= kWriteChunk || i + 1 == rows) {
            if (i + 1 == rows) chunk.push_back(0x1A);  // end-of-file mark after the last record
            if (!(*out)->write(pos, chunk)) fail("write");
            pos += chunk.size();
            chunk.clear();
        }
    }
    // Ends the bulk writing begun before the loop, so it has to follow the last memo write.
    if (!memo->finishBulk()) fail("memo header");
    char count[4];
    // Lowest byte first again: 100,000 rows (0x000186A0) become A0 86 01 00.
    for (int b = 0; b < 4; ++b) count[b] = static_cast<char>(rows >> (8 * b));
    if (!(*out)->write(kCountOffset, count, 4)) fail("count");
}

void exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) fail(err ? err : sql);
}

// The same rows in SQLite: texts as TEXT, N(w,d) as REAL (INTEGER without
// decimals), dates as 'YYYYMMDD' TEXT, logicals as INTEGER, the memo inline.
void buildSqlite(const std::string& path, uint32_t rows) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) fail("sqlite open");
    exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
    std::string create = "CREATE TABLE materiel(";
    std::string insert = "INSERT INTO materiel VALUES(";
    const auto& fields = materielFields();
    for (size_t f = 0; f < fields.size(); ++f) {
        const char* type = fields[f].type == 'N' ? (fields[f].decimals ? "REAL" : "INTEGER")
                           : fields[f].type == 'L' ? "INTEGER" : "TEXT";
        create += (f ? ", " : "") + fields[f].name + " " + type;
        insert += f ? ", ?" : "?";
    }
    exec(db, (create + ")").c_str());
    // One transaction for all the rows; otherwise each insert would commit on its own.
    exec(db, "BEGIN");
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &st, nullptr) != SQLITE_OK) fail("prepare");
    for (uint32_t i = 0; i < rows; ++i) {
        RowValues r = rowValues(i);
        for (size_t f = 0; f < fields.size(); ++f) {
            const Value& v = r.values[f];
            int col = int(f) + 1;
            if (const auto* s = std::get_if<std::string>(&v)) {
                // A row without a memo gets NULL, because scanSqlite counts each TEXT value in
                // that column as a memo.
                if (fields[f].type == 'M' && s->empty()) sqlite3_bind_null(st, col);
                else sqlite3_bind_text(st, col, s->data(), int(s->size()), SQLITE_TRANSIENT);
            } else if (const auto* d = std::get_if<Decimal>(&v)) {
                // units() is the number without its decimal point: 2557.61 would give 255761. It
                // equals the value only in fields without decimals.
                if (fields[f].decimals) sqlite3_bind_double(st, col, d->toDouble());
                else sqlite3_bind_int64(st, col, d->units());
            } else if (const auto* dt = std::get_if<Date>(&v)) {
                std::string text = dt->toDbf();
                // Eight bytes are read whatever the date, so toDbf has to give that many for an
                // empty one as well.
                sqlite3_bind_text(st, col, text.data(), 8, SQLITE_TRANSIENT);
            } else if (const auto* b = std::get_if<bool>(&v)) {
                sqlite3_bind_int(st, col, *b ? 1 : 0);
            }
        }
        if (sqlite3_step(st) != SQLITE_DONE) fail("insert");
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    exec(db, "COMMIT");
    sqlite3_close(db);
}

}  // namespace

// std::exit still runs the atexit handlers, so a child that called notePeakMemoryAtExit reports
// its peak even when it fails. As the function does not return, callers can use a result right
// after checking it.
void fail(const std::string& what) {
    std::fprintf(stderr, "bench: %s\n", what.c_str());
    std::exit(1);
}

// The 20 fields of `materiel`.
const std::vector<FieldSpec>& materielFields() {
    // The order counts beyond the layout: rowValues fills by position and scanSqlite takes the
    // last column for the memo, so divers has to stay last.
    static const std::vector<FieldSpec> f = {
        {"refmat", 'C', 4},      {"typemat", 'C', 4},   {"designmat", 'C', 50}, {"marque", 'C', 4},
        {"refconstr", 'C', 20},  {"reffour", 'C', 4},   {"dachat", 'D'},        {"pxmat", 'N', 10, 2},
        {"pxeuro", 'N', 10, 2},  {"amortis", 'N', 2},   {"fingar", 'D'},        {"refmaint", 'C', 20},
        {"numsalle", 'C', 6},    {"utilisateu", 'C', 4}, {"panne", 'L'},        {"ram", 'N', 6},
        {"typram", 'C', 20},     {"barrettes", 'N', 2}, {"sysexpl", 'C', 50},   {"divers", 'M'},
    };
    return f;
}

// Counts the row numbers below `rows` that end in 3: 3 rows give 9 / 10 = 0, 4 rows give 1, 13
// still give 1 and 14 give 2.
uint32_t memoRows(uint32_t rows) { return (rows + 6) / 10; }

// Each row count has its own folder, such as materiel-1000, and reuse depends only on the three
// files being there. After a change to rowValues or the fields, delete that folder to get new
// rows.
MaterielFiles materielFiles(const std::string& dir, uint32_t rows) {
    MaterielFiles files;
    files.rows = rows;
    const std::string stem = dir + "/materiel-" + std::to_string(rows);
    std::filesystem::create_directories(stem);
    files.table = stem + "/materiel.dbf";
    files.sqlite = stem + "/materiel.sqlite";
    const std::string memo = stem + "/materiel.fpt";
    if (!std::filesystem::exists(files.table) || !std::filesystem::exists(memo) ||
        !std::filesystem::exists(files.sqlite)) {
        // One missing file has all three rebuilt, so that table, memo file and database come from
        // the same generation.
        std::filesystem::remove(files.table);
        std::filesystem::remove(memo);
        std::filesystem::remove(files.sqlite);
        buildTable(files.table, rows);
        buildSqlite(files.sqlite, rows);
    }
    files.tableBytes = std::filesystem::file_size(files.table);
    files.memoBytes = std::filesystem::file_size(memo);
    // The table is valid: it opens with every row.
    auto t = Table::open(FileSystem::local(), files.table, {Access::kShared, true});
    // Reused files pass through here too: a table with another row count stops the run.
    if (!t || (*t)->recordCount() != rows) fail("generated table does not open");
    return files;
}

ScanCount scanTable(const std::string& path, const ScanOptions& options) {
    auto t = Table::open(FileSystem::local(), path, {Access::kShared, true});
    if (!t) fail(t.status().message());
    Table& table = **t;
    const int memo = table.fieldIndex("divers");
    ScanCount n;
    Status st = table.scanRows(
        [&](const FlatRow& row) {
            ++n.rows;
            // A reference means the text was not read: a non-zero block number shows that there is
            // one, and memoBytes does not grow. Otherwise the text itself is there to be measured.
            if (row.kind(memo) == FlatRow::Kind::kMemoRef) {
                n.memos += row.memoBlock(memo) != 0;
            } else {
                n.memos += !row.text(memo).empty();
                n.memoBytes += row.text(memo).size();
            }
            return true;
        },
        options);
    if (!st) fail(st.message());
    return n;
}

ScanCount scanSqlite(const std::string& path, const std::string& columns) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) fail("sqlite open");
    sqlite3_stmt* st = nullptr;
    const std::string select = "SELECT " + columns + " FROM materiel";
    if (sqlite3_prepare_v2(db, select.c_str(), -1, &st, nullptr) != SQLITE_OK) fail("prepare");
    const int n = sqlite3_column_count(st);
    // Only a result as wide as the field list is taken to hold the memo, as its last column. With
    // the 19 names from columnsWithoutMemo this is -1, which matches no column.
    const int memo = n == int(materielFields().size()) ? n - 1 : -1;
    ScanCount count;
    // Every number read feeds the sum, and every text its length and first byte; a total of 0
    // stops the run below.
    uint64_t sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: sum += uint64_t(sqlite3_column_int64(st, c)); break;
                case SQLITE_FLOAT: sum += uint64_t(sqlite3_column_double(st, c)); break;
                case SQLITE_TEXT: {
                    const unsigned char* text = sqlite3_column_text(st, c);
                    const auto bytes = uint64_t(sqlite3_column_bytes(st, c));
                    sum += bytes + (bytes ? text[0] : 0);
                    if (c == memo) {
                        ++count.memos;
                        count.memoBytes += bytes;
                    }
                    break;
                }
                default: break;
            }
        }
        ++count.rows;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    if (sum == 0) fail("sqlite read nothing");
    return count;
}

std::string columnsWithoutMemo() {
    std::string columns;
    for (const FieldSpec& f : materielFields())
        if (f.type != 'M') columns += (columns.empty() ? "" : ", ") + f.name;
    return columns;
}

}  // namespace gardalis::bench
