// The reference counters of compteurs.mem: the last reference given to a
// new row of each numbered table ("nbmat" for materiel...). Workstations
// sharing a data folder take new references from the one file, so every
// read-advance-write goes under one lock.
//
// The lock cannot lie on compteurs.mem itself: the file is replaced by a
// rename at every write, and a lock held on the old file does not stop a
// second workstation that opens the new one. It lies on a sentinel file
// beside it, compteurs.lck, which is never replaced.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/xbase/file.h"
#include "platform/xbase/status.h"

namespace gardalis::core {

// The sentinel beside the counters file, in whatever folder that file lies.
inline constexpr const char* kCountersLockName = "compteurs.lck";
// A reference is four digits.
inline constexpr size_t kReferenceDigits = 4;

// The counters file of the data folder `dir`, whatever the case of its name;
// the lower-case name when there is none (the caller then finds it missing).
std::string countersFileOf(xbase::FileSystem& fs, const std::string& dir);

// Exclusive hold of the counters of one counters file, across processes and
// workstations (an open-file-description lock on the sentinel beside it).
// Released when the object goes.
class CountersLock {
public:
    // Waits for the lock. A folder where the sentinel cannot be made gives
    // the open's status (1705 for a refused write).
    static xbase::Result<CountersLock> acquire(xbase::FileSystem& fs,
                                               const std::string& countersPath);

    CountersLock(CountersLock&&) noexcept = default;
    CountersLock& operator=(CountersLock&&) noexcept = default;
    ~CountersLock() = default;

private:
    explicit CountersLock(std::unique_ptr<xbase::File> sentinel)
        : m_sentinel(std::move(sentinel)) {}
    std::unique_ptr<xbase::File> m_sentinel;  // the lock goes with its open
};

// The reference after `current`: a blank counter gives "0001"; four digits
// give one more, of which the last four digits are kept ("0123" -> "0124",
// "9999" -> "0000" -> "0001"). Anything else is refused with kDamaged, in a
// French message naming the counter `name` and the file `path`.
xbase::Result<std::string> nextReference(std::string_view current, std::string_view name,
                                         const std::string& path);

// Takes the next reference of the counter `name` ("nbmat") of the counters
// file at `path`: under the lock, reads the file, advances the counter and
// replaces the file (temporary file and rename) with every other variable as
// it was; returns the new reference. On any failure nothing is written and
// the status says why in French: kNotFound for a missing file or counter,
// kDamaged for a damaged file or a counter that is not a reference, 1705 for
// a folder that refuses writes.
xbase::Result<std::string> advanceCounter(xbase::FileSystem& fs, const std::string& path,
                                          std::string_view name);

// The same for a counters file missing at `path` that the user located at
// `source`: under the lock of `path`, the counters are read from `path`
// when it has come back meanwhile, else from `source`, and written to
// `path` (the source is left as it was).
xbase::Result<std::string> advanceCounterFrom(xbase::FileSystem& fs, const std::string& source,
                                              const std::string& path, std::string_view name);

}  // namespace gardalis::core
