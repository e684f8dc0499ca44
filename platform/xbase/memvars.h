// Settings files in the xBase memory-variable format (.mem, and conf.dbf):
// a list of named, typed variables that a writer replaces whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/file.h"
#include "platform/xbase/status.h"
#include "platform/xbase/value.h"

namespace gardalis::xbase {

// The four variable types; the value is the type letter on disk.
enum class MemType : char { kText = 'C', kNumber = 'N', kDate = 'D', kLogical = 'L' };

// One variable. Only the member of its type is meaningful.
struct MemVar {
    std::string name;  // lower case ("choix"); stored upper case
    MemType type = MemType::kText;
    std::string text;   // kText: UTF-8, stored in Windows-1252
    double number = 0;  // kNumber: stored as a double
    int decimals = 0;   // kNumber: decimals the number is shown with (0..18)
    Date date;          // kDate: Date() is the empty date, stored as day 0
    bool logical = false;

    static MemVar ofText(std::string name, std::string value);
    static MemVar ofNumber(std::string name, double value, int decimals = 0);
    // The nearest double; `value`'s scale becomes the decimals.
    static MemVar ofDecimal(std::string name, const Decimal& value);
    static MemVar ofDate(std::string name, Date value);
    static MemVar ofLogical(std::string name, bool value);

    // The number as an exact decimal rounded to `decimals` (the double on
    // disk is binary: 0.1 reads back as 0.1 only once rounded).
    Result<Decimal> decimal() const;

    friend bool operator==(const MemVar&, const MemVar&) = default;
};

// Longest name of the long-name form (the short form holds 10 characters).
constexpr size_t kMemMaxNameLength = 254;

// The bytes of a settings file holding exactly `vars`. Names must be
// letters, digits and '_' (not starting with a digit), at most 254, and
// unique; texts must fit Windows-1252 and 65534 bytes. `path` only names the
// file in messages.
Result<std::string> encodeMemVars(const std::vector<MemVar>& vars, const std::string& path);
// The variables of a settings file's bytes, in file order. A damaged file is
// refused with kDamaged (kUnsupported for datetime and array variables),
// with a French message naming `path`.
Result<std::vector<MemVar>> decodeMemVars(std::string_view bytes, const std::string& path);

// Replaces the file at `path` by one holding exactly `vars`: a temporary file
// in the same folder, flushed, then renamed over it. On failure the old file
// is left whole and the error returned (1705 for a refused write).
Status writeMemVars(FileSystem& fs, const std::string& path, const std::vector<MemVar>& vars);
// Reads a settings file (kNotFound when it does not exist).
Result<std::vector<MemVar>> readMemVars(FileSystem& fs, const std::string& path);

// The variable of that name (any case) and type, or null: callers take only
// the names and types they expect. When a name repeats the last one counts,
// as it would when the file is loaded variable after variable.
const MemVar* findMemVar(const std::vector<MemVar>& vars, std::string_view name, MemType type);
// As findMemVar, but a missing variable is kNotFound and one of another type
// kDamaged, with a message naming the variable and `path`.
Result<MemVar> requireMemVar(const std::vector<MemVar>& vars, std::string_view name, MemType type,
                             const std::string& path);

}  // namespace gardalis::xbase
