// Independent readers of xBase files (dbfread, Perl XBase, pgdbf) run as
// referees by the xbase tests, and the comparison of what they print with
// what the engine reads. The scripts in tests/xbase/tools print a table as
//   #  NAME1  NAME2 ...
//   -  value  value ...     (a live record)
//   *  value  value ...     (a deleted record)
// tab-separated, texts escaped, \N for a missing value.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/table.h"
#include "tests/support/temp_dir.h"

namespace gardalis::test {

// A value as a tool prints it; nullopt for a missing one (None, undef, NULL).
using ToolValue = std::optional<std::string>;

struct ToolRecord {
    bool deleted = false;
    std::vector<ToolValue> values;
};

struct ToolDump {
    std::vector<std::string> names;
    std::vector<ToolRecord> records;
    std::string error;  // why the tool gave no dump
    bool showsDeleted = true;             // pgdbf leaves deleted records out
    bool dropsTrailingMemoBlanks = false;  // pgdbf cuts the spaces that end a memo
    bool ok() const { return error.empty(); }
};

inline std::string toolScript(const std::string& name) {
    return std::string(GARDALIS_SOURCE_DIR) + "/tests/xbase/tools/" + name;
}

// Undoes the escapes of the dump scripts and of PostgreSQL's COPY text.
inline std::string unescapeTool(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out.push_back(s[i]);
            continue;
        }
        char c = s[++i];
        switch (c) {
            case 't': out.push_back('\t'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'v': out.push_back('\v'); break;
            case 'x':
                if (i + 2 < s.size()) {
                    std::string digits(s.substr(i + 1, 2));
                    out.push_back(static_cast<char>(std::strtol(digits.c_str(), nullptr, 16)));
                    i += 2;
                }
                break;
            default: out.push_back(c); break;
        }
    }
    return out;
}

inline std::vector<std::string_view> splitTabs(std::string_view line) {
    std::vector<std::string_view> cells;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        cells.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) return cells;
        start = tab + 1;
    }
}

inline ToolValue toolCell(std::string_view cell) {
    if (cell == "\\N") return std::nullopt;
    return unescapeTool(cell);
}

inline ToolDump parseDump(const std::string& text) {
    ToolDump dump;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        if (line.empty()) continue;
        auto cells = splitTabs(line);
        if (cells[0] == "#") {
            for (size_t i = 1; i < cells.size(); ++i) dump.names.emplace_back(cells[i]);
            continue;
        }
        ToolRecord r;
        r.deleted = cells[0] == "*";
        for (size_t i = 1; i < cells.size(); ++i) r.values.push_back(toolCell(cells[i]));
        dump.records.push_back(std::move(r));
    }
    if (dump.names.empty()) dump.error = "no field list in the output";
    return dump;
}

// Runs a command that prints a dump; its error output goes into the status.
inline ToolDump runDump(const std::string& command) {
    int rc = 0;
    std::string out = runCommand(command + " 2>/dev/null", &rc);
    if (rc != 0) {
        ToolDump failed;
        failed.error = "exit " + std::to_string(rc) + ": " + runCommand(command + " 2>&1 >/dev/null");
        return failed;
    }
    return parseDump(out);
}

inline bool haveSystemPythonModule(const std::string& module) {
    int rc = 0;
    runCommand(std::string(kSystemPython) + " -c " + shellQuote("import " + module) + " >/dev/null 2>&1", &rc);
    return rc == 0;
}

inline bool havePerlXBase() {
    int rc = 0;
    runCommand("perl -MXBase -e 1 >/dev/null 2>&1", &rc);
    return rc == 0;
}

// Python's name of the engine's code page.
inline std::string pythonEncoding(xbase::CodePage cp) { return std::string("cp") + xbase::nameOf(cp); }

inline ToolDump dbfreadDump(const std::string& table, const std::string& encoding) {
    return runDump(std::string(kSystemPython) + " " + shellQuote(toolScript("dbfread_dump.py")) + " " +
                   shellQuote(table) + " " + shellQuote(encoding));
}

inline ToolDump perlXBaseDump(const std::string& table, const std::string& encoding) {
    return runDump("perl " + shellQuote(toolScript("xbase_dump.pl")) + " " + shellQuote(table) + " " +
                   shellQuote(encoding));
}

// pgdbf prints SQL: a CREATE TABLE with the column names, then the rows
// in COPY text form. It leaves deleted records out.
inline ToolDump pgdbfDump(const std::string& table, const std::string& memo, const std::string& encoding) {
    std::string command = "pgdbf -s " + shellQuote(encoding);
    if (!memo.empty()) command += " -m " + shellQuote(memo);
    command += " " + shellQuote(table);
    int rc = 0;
    std::string out = runCommand(command + " 2>/dev/null", &rc);
    ToolDump dump;
    if (rc != 0) {
        dump.error = "exit " + std::to_string(rc) + ": " + runCommand(command + " 2>&1 >/dev/null");
        return dump;
    }
    bool inCopy = false;
    size_t pos = 0;
    while (pos < out.size()) {
        size_t end = out.find('\n', pos);
        if (end == std::string::npos) end = out.size();
        std::string_view line(out.data() + pos, end - pos);
        pos = end + 1;
        if (inCopy) {
            if (line == "\\.") {
                inCopy = false;
                continue;
            }
            ToolRecord r;
            for (auto cell : splitTabs(line)) r.values.push_back(toolCell(cell));
            dump.records.push_back(std::move(r));
        } else if (line.rfind("CREATE TABLE ", 0) == 0) {
            // "CREATE TABLE t (a VARCHAR(4), b NUMERIC(12, 2), ...);"
            size_t open = line.find('(');
            int depth = 0;
            std::string item;
            for (size_t i = open + 1; i < line.size(); ++i) {
                char c = line[i];
                if (depth == 0 && (c == ',' || c == ')')) {
                    size_t b = item.find_first_not_of(' ');
                    item = item.substr(b);
                    dump.names.push_back(item.substr(0, item.find(' ')));
                    item.clear();
                    if (c == ')') break;
                    continue;
                }
                if (c == '(') ++depth;
                if (c == ')') --depth;
                item.push_back(c);
            }
        } else if (line.rfind("\\COPY ", 0) == 0) {
            inCopy = true;
        }
    }
    if (dump.names.empty()) dump.error = "no CREATE TABLE in the output";
    dump.showsDeleted = false;
    dump.dropsTrailingMemoBlanks = true;
    return dump;
}

// The deletion marks of the records, in order: '-' live, '*' deleted.
inline std::string deletionMarks(const std::vector<ToolRecord>& records) {
    std::string marks;
    for (const auto& r : records) marks.push_back(r.deleted ? '*' : '-');
    return marks;
}

namespace detail {

inline bool blank(std::string_view raw) {
    return raw.find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos;
}

inline bool nearlyEqual(double a, double b) {
    return std::fabs(a - b) <= 1e-13 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

inline bool parseDouble(const std::string& s, double* out) {
    char* end = nullptr;
    *out = std::strtod(s.c_str(), &end);
    return end && end != s.c_str() && *end == '\0';
}

// Python and Perl have no character for the five bytes Windows-1252 leaves
// undefined (0x81 0x8D 0x8F 0x90 0x9D) and print U+FFFD; the engine keeps
// them as the C1 controls of the same number.
inline std::string asToolsDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        auto b0 = static_cast<unsigned char>(text[i]);
        if (b0 == 0xC2 && i + 1 < text.size()) {
            auto b1 = static_cast<unsigned char>(text[i + 1]);
            if (b1 == 0x81 || b1 == 0x8D || b1 == 0x8F || b1 == 0x90 || b1 == 0x9D) {
                out += "\xEF\xBF\xBD";
                ++i;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

inline std::string hex(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (char c : bytes) {
        out.push_back(digits[static_cast<unsigned char>(c) >> 4]);
        out.push_back(digits[static_cast<unsigned char>(c) & 15]);
    }
    return out;
}

inline std::string dateTimeText(const xbase::DateTime& t) {
    char buf[32];
    int ms = t.milliseconds;
    std::snprintf(buf, sizeof buf, " %02d:%02d:%02d.%03d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                  ms % 1000);
    return t.date.toIso() + buf;
}

}  // namespace detail

// Empty when the tool's `tool` is the value the engine read as `ours` from
// a field whose stored bytes are `raw`; otherwise what differs. A tool shows
// an unset value (blank number or date, empty memo, unset logical) as missing.
inline std::string valueMismatch(std::string_view raw, const xbase::Value& ours, const ToolValue& tool) {
    using namespace xbase;
    std::string shown = tool ? "« " + *tool + " »" : std::string("missing");
    auto differ = [&](const std::string& mine) { return "engine « " + mine + " », tool " + shown; };
    if (std::holds_alternative<std::monostate>(ours)) return tool ? differ("NULL") : std::string();
    if (const auto* s = std::get_if<std::string>(&ours)) {
        if (!tool || tool->empty()) return s->empty() ? std::string() : differ(*s);
        if (tool->rfind("x:", 0) == 0 && *tool == "x:" + detail::hex(*s)) return {};
        return detail::asToolsDecode(*s) == *tool ? std::string() : differ(*s);
    }
    if (const auto* d = std::get_if<Decimal>(&ours)) {
        if (!tool || tool->empty())
            return d->isZero() && detail::blank(raw) ? std::string() : differ(d->toString());
        auto theirs = Decimal::parse(*tool);
        if (theirs && *theirs == *d) return {};
        double x = 0;
        if (detail::parseDouble(*tool, &x) && detail::nearlyEqual(x, d->toDouble())) return {};
        return differ(d->toString());
    }
    if (const auto* d = std::get_if<Date>(&ours)) {
        if (!tool || tool->empty()) return d->isEmpty() ? std::string() : differ(d->toIso());
        std::string digits;
        for (char c : *tool)
            if (c != '-') digits.push_back(c);
        return digits == d->toDbf() ? std::string() : differ(d->toIso());
    }
    if (const auto* b = std::get_if<bool>(&ours)) {
        bool t = tool && (*tool == "T" || *tool == "t" || *tool == "1" || *tool == "True");
        bool f = !tool || *tool == "F" || *tool == "f" || *tool == "0" || *tool == "False" || tool->empty();
        if (!t && !f) return differ(*b ? "T" : "F");
        return t == *b ? std::string() : differ(*b ? "T" : "F");
    }
    if (const auto* i = std::get_if<int32_t>(&ours)) {
        return tool && *tool == std::to_string(*i) ? std::string() : differ(std::to_string(*i));
    }
    if (const auto* x = std::get_if<double>(&ours)) {
        double y = 0;
        bool same = tool && detail::parseDouble(*tool, &y) && detail::nearlyEqual(*x, y);
        return same ? std::string() : differ(toDisplayText(ours));
    }
    if (const auto* t = std::get_if<DateTime>(&ours)) {
        std::string mine = detail::dateTimeText(*t);
        if (!tool || tool->empty()) return t->date.isEmpty() && t->milliseconds == 0 ? std::string() : differ(mine);
        // Some tools print whole seconds only.
        return mine.compare(0, tool->size(), *tool) == 0 ? std::string() : differ(mine);
    }
    return differ(toDisplayText(ours));
}

// All the records of a table as the engine reads them, in file order.
inline std::vector<xbase::Record> engineRecords(xbase::Table& t, xbase::Status* st) {
    std::vector<xbase::Record> all;
    *st = t.scan([&](const xbase::Record& r) {
        all.push_back(r);
        return true;
    });
    return all;
}

// Compares a tool's dump of a table with the engine's reading: field names,
// then the live records in order and (when the tool shows them) the deleted
// ones in order, every value but those of `skipped` fields. Returns the
// differences, at most `limit`.
inline std::vector<std::string> compareWithTool(xbase::Table& t, const ToolDump& dump,
                                                const std::vector<std::string>& skipped = {},
                                                size_t limit = 20) {
    std::vector<std::string> diffs;
    auto add = [&](std::string d) {
        if (diffs.size() < limit) diffs.push_back(std::move(d));
    };
    if (!dump.ok()) {
        add("tool failed: " + dump.error);
        return diffs;
    }
    if (dump.names.size() != static_cast<size_t>(t.fieldCount())) {
        add("tool shows " + std::to_string(dump.names.size()) + " fields, engine " +
            std::to_string(t.fieldCount()));
        return diffs;
    }
    for (int i = 0; i < t.fieldCount(); ++i)
        if (xbase::lowerAscii(dump.names[static_cast<size_t>(i)]) != t.field(i).name)
            add("field " + std::to_string(i + 1) + ": tool « " + dump.names[static_cast<size_t>(i)] +
                " », engine « " + t.field(i).name + " »");
    xbase::Status st;
    auto records = engineRecords(t, &st);
    if (!st) {
        add("engine scan: " + st.message());
        return diffs;
    }
    for (bool deleted : {false, true}) {
        if (deleted && !dump.showsDeleted) break;
        std::vector<const xbase::Record*> mine;
        std::vector<const ToolRecord*> theirs;
        for (const auto& r : records)
            if (r.deleted() == deleted) mine.push_back(&r);
        for (const auto& r : dump.records)
            if (r.deleted == deleted) theirs.push_back(&r);
        const char* kind = deleted ? "deleted" : "live";
        if (mine.size() != theirs.size())
            add(std::string(kind) + " records: tool " + std::to_string(theirs.size()) + ", engine " +
                std::to_string(mine.size()));
        for (size_t n = 0; n < std::min(mine.size(), theirs.size()); ++n) {
            const xbase::Record& rec = *mine[n];
            const ToolRecord& tr = *theirs[n];
            if (tr.values.size() != static_cast<size_t>(t.fieldCount())) {
                add("record " + std::to_string(rec.recno) + ": tool shows " + std::to_string(tr.values.size()) +
                    " values");
                continue;
            }
            for (int i = 0; i < t.fieldCount(); ++i) {
                if (std::find(skipped.begin(), skipped.end(), t.field(i).name) != skipped.end()) continue;
                auto v = t.value(rec, i);
                std::string where = "record " + std::to_string(rec.recno) + " (" + kind + "), field « " +
                                    t.field(i).name + " »: ";
                if (!v) {
                    add(where + "engine error " + v.status().message());
                    continue;
                }
                if (auto* s = std::get_if<std::string>(&*v); s && dump.dropsTrailingMemoBlanks && t.field(i).isMemo())
                    s->erase(s->find_last_not_of(' ') + 1);
                std::string d = valueMismatch(t.rawField(rec, i), *v, tr.values[static_cast<size_t>(i)]);
                if (!d.empty()) add(where + d);
            }
        }
    }
    return diffs;
}

inline std::string joinLines(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

}  // namespace gardalis::test
