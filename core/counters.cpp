/*
 * Hands out four-digit references from a counters file that several workstations share. Taking one
 * follows a fixed path: hold the lock, read all the variables, find the counter, compute its
 * successor, write the whole set back. The lock is a local object of that function, so it is let
 * go only at the return, after the write. A step that fails ends the call there, with the
 * counter's name put before the reason.
 */
#include "core/counters.h"

#include <algorithm>
#include <vector>

#include "core/datafolder.h"
#include "platform/xbase/memvars.h"

namespace gardalis::core {
namespace {

using xbase::Code;
using xbase::MemType;
using xbase::MemVar;
using xbase::Result;
using xbase::Status;

// One more than the highest four-digit reference: it wraps to "0000".
constexpr int kReferenceLimit = 10'000;

// An empty text passes too, since all_of holds on an empty range: a zero-length counter starts at
// "0001" like one of four spaces.
bool isBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

bool isReference(std::string_view text) {
    return text.size() == kReferenceDigits &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string fourDigits(int value) {
    std::string out(kReferenceDigits, '0');
    // Filled from the right, so 42 gives "0042". Digits beyond the fourth would be lost, which the
    // callers' wrap keeps from happening.
    for (size_t i = kReferenceDigits; i-- > 0; value /= 10)
        out[i] = static_cast<char>('0' + value % 10);
    return out;
}

Status notTaken(std::string_view name, const Status& why) {
    return {why.code(), "La référence suivante du compteur « " + std::string(name) +
                            " » n'a pas pu être prise : " + why.message()};
}

// The counter's variable in `vars`, which the write then changes in place.
Result<MemVar*> counterVariable(std::vector<MemVar>& vars, std::string_view name,
                                const std::string& path) {
    auto found = xbase::requireMemVar(vars, name, MemType::kText, path);
    if (!found) return found.status();
    // The one findMemVar chose: the last of that name and type.
    const MemVar* chosen = xbase::findMemVar(vars, name, MemType::kText);
    // The search gives a const pointer into this same vector; its offset turns it into a writable
    // one. The result holds only while `vars` is neither resized nor destroyed.
    return &vars[static_cast<size_t>(chosen - vars.data())];
}

}  // namespace

std::string countersFileOf(xbase::FileSystem& fs, const std::string& dir) {
    const std::string wanted = xbase::joinPath(dir, kCountersFileName);
    auto found = xbase::findFileAnyCase(fs, wanted);
    return found ? *found : wanted;
}

Result<CountersLock> CountersLock::acquire(xbase::FileSystem& fs, const std::string& countersPath) {
    const std::string sentinel = xbase::joinPath(xbase::dirName(countersPath), kCountersLockName);
    // Made at the first use; truncating the empty file changes nothing.
    auto file = fs.open(sentinel, xbase::OpenMode::kCreate);
    if (!file) return file.status();
    GARDALIS_RETURN_IF_ERROR((*file)->lock(0, 1, xbase::LockKind::kExclusive, /*wait=*/true));
    return CountersLock(std::move(*file));
}

Result<std::string> nextReference(std::string_view current, std::string_view name,
                                  const std::string& path) {
    if (isBlank(current)) return fourDigits(1);
    if (!isReference(current))
        return Status{Code::kDamaged, "le compteur « " + std::string(name) + " » de « " + path +
                                          " » vaut « " + std::string(current) +
                                          " », qui n'est pas une référence de quatre chiffres"};
    // Four digits were checked above, so the conversion can neither throw nor overflow.
    const int value = std::stoi(std::string(current));
    return fourDigits((value + 1) % kReferenceLimit);
}

Result<std::string> advanceCounter(xbase::FileSystem& fs, const std::string& path,
                                   std::string_view name) {
    return advanceCounterFrom(fs, path, path, name);
}

Result<std::string> advanceCounterFrom(xbase::FileSystem& fs, const std::string& source,
                                       const std::string& path, std::string_view name) {
    auto lock = CountersLock::acquire(fs, path);
    if (!lock) return notTaken(name, lock.status());
    // With two equal paths this stays `source`, and a missing file fails at the read below. With
    // two different ones, a file that appeared at `path` while this call waited for the lock wins;
    // otherwise its newer references would be overwritten by those of `source`.
    const std::string from = source != path && fs.exists(path) ? path : source;
    auto vars = xbase::readMemVars(fs, from);
    if (!vars) return notTaken(name, vars.status());
    auto counter = counterVariable(*vars, name, from);
    if (!counter) return notTaken(name, counter.status());
    auto next = nextReference((*counter)->text, name, from);
    if (!next) return notTaken(name, next.status());
    (*counter)->text = *next;
    if (Status st = xbase::writeMemVars(fs, path, *vars); !st) return notTaken(name, st);
    return next;
}

}  // namespace gardalis::core
