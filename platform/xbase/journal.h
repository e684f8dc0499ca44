// Rollback journal of a table's commits: every commit reaches the table,
// its memo file and its index file whole, or not at all, whatever kills
// the process that writes it.
//
// A commit runs in three steps (CommitJournal, owned by the table):
//   1. Its writes are held in memory by the table's tracked files, which
//      read them back to the code that made them: nothing reaches a file
//      while the commit checks keys, locks and tags, so a commit that
//      fails before its end changes nothing.
//   2. At the end, the original bytes of every range it changes, and the
//      length of each file, go to the journal `<table>.jnl` beside the
//      table, written whole (with a checksum) before the first byte of a
//      file changes.
//   3. The changes are written in place, then the journal is spent (its
//      first bytes zeroed): that write is the commit point. The journal
//      file stays for the next commit; making and removing a file at each
//      commit would cost more than the commit itself.
// A process that takes the table's header lock and finds a live journal
// knows that its writer is gone (a writer holds that lock from before it
// writes the journal until after it spends it) and puts the original bytes
// back before anything else. A journal that is not whole was cut short
// before any file changed, and is only spent.
//
// What is synced (Durability):
//   kProcessDeath (default): nothing. The system's file cache keeps the
//     order of the writes for every process that reads the files, so a
//     kill at any point leaves either the old bytes or the journal that
//     restores them. A power cut or a machine crash can still lose recent
//     commits and can leave a commit half on disk, as the family's own
//     programs can.
//   kPowerCut: the journal (and its folder entry, once) is synced before
//     the first in-place write, the table, memo and index files before the
//     journal is spent. A power cut then loses at most the last commit,
//     never leaves one half done. Costs two rounds of disk flushes per commit.
//   kNone: no journal; the writes still wait for the end of the commit,
//     so failed checks change nothing, but a kill while the changes are
//     written can leave a commit half done (scratch copies, measurements).
//
// The table and index files are read through mappings by other processes:
// a rollback never shrinks them (a reader touching a page past the new end
// would be killed). What a rolled-back commit appended to them stays past
// the record count, or in index pages nothing points to, which readers of
// the family skip; the memo file, read without a mapping, is cut back.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/xbase/file.h"

namespace gardalis::xbase {

enum class Durability { kProcessDeath, kPowerCut, kNone };

class CommitJournal;

// A file of a table (the table itself, its memo or its index file) whose
// writes, while a commit is open, wait in memory for the commit's end.
// Outside a commit it passes everything through.
class TrackedFile : public File {
public:
    ~TrackedFile() override;

    const std::string& path() const override { return m_base->path(); }
    Status read(uint64_t offset, void* buf, size_t size, size_t* got) override;
    Status write(uint64_t offset, const void* buf, size_t size) override;
    Result<uint64_t> size() override;
    Status truncate(uint64_t size) override;
    Status sync() override;
    Status lock(uint64_t offset, uint64_t length, LockKind kind, bool wait) override {
        return m_base->lock(offset, length, kind, wait);
    }
    Status unlock(uint64_t offset, uint64_t length) override { return m_base->unlock(offset, length); }
    // No mapping while a commit holds changes: it would show the old bytes.
    const char* map(uint64_t length) override;
    void willRead(uint64_t offset, uint64_t length) override { m_base->willRead(offset, length); }
    void doneReading(uint64_t offset, uint64_t length) override { m_base->doneReading(offset, length); }

private:
    friend class CommitJournal;
    TrackedFile(std::unique_ptr<File> base, CommitJournal& journal, bool shrinkOnRollback);
    bool holding() const;
    bool dirty() const { return !m_changes.empty(); }
    Result<uint64_t> baseSize();
    void forget();

    std::unique_ptr<File> m_base;
    CommitJournal* m_journal;
    bool m_shrinkOnRollback;
    // Changes held back: disjoint ranges by their first byte.
    std::map<uint64_t, std::string> m_changes;
    uint64_t m_baseSize = 0;
    bool m_baseSizeKnown = false;
};

class CommitJournal {
public:
    CommitJournal(FileSystem& fs, const std::string& tablePath, Durability durability);
    ~CommitJournal();
    CommitJournal(const CommitJournal&) = delete;
    CommitJournal& operator=(const CommitJournal&) = delete;

    // Wraps a file of the table. `shrinkOnRollback`: the file is read
    // without a mapping (the memo file), so a rollback may cut it back.
    std::unique_ptr<File> track(std::unique_ptr<File> file, bool shrinkOnRollback);

    const std::string& path() const { return m_path; }
    Durability durability() const { return m_durability; }
    bool holding() const { return m_holding; }

    // Opens a commit: from now on the tracked files hold their writes.
    void begin();
    // Writes what the commit holds, through the journal (see above). On
    // failure the files are as before the commit; if even putting the
    // original bytes back failed, the journal stays for the next process
    // (leftBehind() tells) and the error says so.
    Status commit();
    // commit() in its steps, for a commit over several tables: every
    // table's journal written (prepare), then every table's changes in
    // place (apply), then every commit point (finish); after a failure of
    // any step, rollBack() on every table puts its bytes back.
    // `shared`: the name of the commit's shared journal (SharedJournal),
    // empty for a commit of this table alone.
    Status prepare(const std::string& shared = {});
    Status apply();
    Status finish();
    Status rollBack();
    // Drops what the commit holds: no file changed.
    void abandon();
    bool leftBehind() const { return m_leftBehind; }

    // Whether a live journal lies beside the table (one file-system call).
    bool present();
    // Removes a spent journal file: only when nobody else can have the
    // table open (a process holding it open would go on writing an unlinked
    // file that nobody else sees). Best effort.
    void removeSpent();
    // Puts back the original bytes of the live journal beside the table,
    // then spends it. The caller holds the table's header lock, so the
    // journal's writer is gone.
    Status recover();

private:
    friend class TrackedFile;
    struct Image;
    Result<std::string> journalImage(const std::vector<TrackedFile*>& files);
    Status writeJournal(const std::string& image);
    Status writeInPlace(const std::vector<TrackedFile*>& files);
    Status putBackStaged(const std::vector<TrackedFile*>& files, const std::string& image);
    Result<File*> journalFile(bool forWriting);
    Status spendJournal();
    Status putBack(const Image& journal);
    void dropSharedIfUnused(const std::string& shared);
    void forgetAll();

    FileSystem& m_fs;
    std::string m_path;
    std::string m_dir;
    Durability m_durability;
    bool m_holding = false;
    bool m_leftBehind = false;
    std::vector<TrackedFile*> m_files;  // in the order they were tracked
    std::vector<TrackedFile*> m_staged; // those the commit changes
    std::string m_image;                // their journal, once written
    std::string m_shared;               // the shared journal it names, if any
    bool m_prepared = false;
    std::unique_ptr<File> m_file;       // the journal file, once it exists
    bool m_fileWritable = false;
    bool m_headMappable = false;        // long enough for its head to be mapped
};

// The shared journal of a commit over several tables of one folder. Its
// name goes into every table's journal; the file itself is made once they
// are all written, before the first change of any table, and removed once
// every table holds its changes. That removal is the commit point of them
// all: a process finding a table's journal live plays it back only while
// the shared journal it names is there, so a writer killed at any point
// leaves every table of the commit before it or every one after it.
class SharedJournal {
public:
    // `syncs`: durable against power cuts (made and removed on disk).
    SharedJournal(FileSystem& fs, std::string dir, bool syncs);
    ~SharedJournal();
    SharedJournal(const SharedJournal&) = delete;
    SharedJournal& operator=(const SharedJournal&) = delete;

    const std::string& name() const { return m_name; }
    Status create();
    // The commit point: on success the commit is done.
    Status commitPoint();
    // Leaves it in place on destruction: a table could not be put back, and
    // its journal, which names this one, must still play back.
    void keep() { m_keep = true; }

private:
    FileSystem& m_fs;
    std::string m_dir;
    bool m_syncs;
    std::string m_name;
    bool m_created = false;
    bool m_keep = false;
};

// The journal of a table: same folder and name, extension .jnl in the case
// of the table's own (MATERIEL.DBF -> MATERIEL.JNL).
std::string journalPathOf(const std::string& tablePath);

}  // namespace gardalis::xbase
