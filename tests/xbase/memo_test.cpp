// Memo files of every dialect read through the file's mapping and through
// reads: the same values, the same refusals, values other users append
// seen at once, and few calls to the file (no size asked per value, one
// read for a value of a few kilobytes).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/xbase/file.h"
#include "platform/xbase/memo.h"
#include "tests/support/forwarding_fs.h"
#include "tests/support/temp_dir.h"

using namespace gardalis::xbase;
using gardalis::test::ForwardingFile;
using gardalis::test::ForwardingFileSystem;
using gardalis::test::TempDir;

namespace {

// Local files that count their reads and size requests, mapped or not.
struct Calls {
    int reads = 0;
    int sizes = 0;
};

// Counts calls before passing them on, so a call that fails is counted too. The counters belong to
// the file system that wrapped the file, which must therefore outlive it.
class CountedFile : public ForwardingFile {
public:
    CountedFile(std::unique_ptr<File> base, Calls& calls, bool mappable)
        : ForwardingFile(std::move(base)), m_calls(calls), m_mappable(mappable) {}
    Status read(uint64_t offset, void* buf, size_t size, size_t* got) override {
        ++m_calls.reads;
        return ForwardingFile::read(offset, buf, size, got);
    }
    Result<uint64_t> size() override {
        ++m_calls.sizes;
        return ForwardingFile::size();
    }
    // A null mapping is how the file says it cannot be mapped, which sends the memo code to
    // read(). Calls to map() are not counted.
    const char* map(uint64_t length) override { return m_mappable ? ForwardingFile::map(length) : nullptr; }

private:
    Calls& m_calls;
    bool m_mappable;
};

class CountedFileSystem : public ForwardingFileSystem {
public:
    explicit CountedFileSystem(bool mappable) : m_mappable(mappable) {}
    // Shared by the files this system wraps. Tests copy it before a step and compare afterwards,
    // so earlier calls drop out.
    Calls calls;

protected:
    std::unique_ptr<File> wrap(const std::string&, std::unique_ptr<File> file) override {
        return std::make_unique<CountedFile>(std::move(file), calls, m_mappable);
    }

private:
    bool m_mappable;
};

// A block number times blockSize gives the byte offset of a value in the file.
struct Dialect {
    MemoKind kind;
    uint32_t blockSize;
    const char* name;
};
// GoogleTest finds this by its name and argument type, and then prints the dialect's name instead
// of its raw bytes.
void PrintTo(const Dialect& d, std::ostream* os) { *os << d.name; }

// With a block size of 1 a block number is a plain byte offset, which lets the damage test point
// at a spot three bytes before the end.
const Dialect kDialects[] = {
    {MemoKind::kBlocks, 64, "fpt"}, {MemoKind::kBlocks, 1, "fpt-1"}, {MemoKind::kDbt1, 512, "dbt1"},
    {MemoKind::kDbt2, 512, "dbt2"}, {MemoKind::kDbt2, 64, "dbt2-64"},
};

// A value of n bytes, never 0x1A (the end of a dbt1 value).
std::string valueOf(size_t n, char seed) {
    // Steps of 7 through the alphabet: seed 0 gives a, h, o, v, c. The next seed starts one letter
    // further, so a value returned for the wrong block does not compare equal.
    std::string v(n, ' ');
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<char>('a' + (i * 7 + size_t(seed)) % 26);
    if (n > 2) v[n / 2] = '\xE9';  // é in the code page
    return v;
}

// Short values (one read each), one across the first read, long ones.
const size_t kLengths[] = {1, 60, 500, 3000, 4000, 4100, 9000, 70000, 17};

// The file must not exist yet. Failures are reported with EXPECT because the ASSERT macros return
// without a value, which a function returning a string cannot do.
std::string makeMemo(const TempDir& dir, const Dialect& d) {
    const std::string path = dir.file(std::string("m-") + d.name + ".memo");
    auto f = FileSystem::local().open(path, OpenMode::kCreateNew);
    EXPECT_TRUE(f.isOk());
    EXPECT_TRUE((*f)->write(0, MemoFile::emptyImage(d.kind, d.blockSize)).isOk());
    return path;
}

struct Written {
    uint32_t block;
    std::string value;
};

// The writer closes on return. Block numbers are noted as each value is written, so in bulk mode
// they must already be final before finishBulk().
std::vector<Written> writeValues(const std::string& path, MemoKind kind, bool bulk) {
    auto m = MemoFile::open(FileSystem::local(), path, kind, true);
    EXPECT_TRUE(m.isOk()) << m.status().message();
    std::vector<Written> out;
    if (bulk) (*m)->beginBulk();
    char seed = 0;
    for (size_t n : kLengths) {
        std::string v = valueOf(n, seed++);
        auto block = (*m)->write(v, 0);
        EXPECT_TRUE(block.isOk()) << block.status().message();
        out.push_back({*block, v});
    }
    if (bulk) {
        EXPECT_TRUE((*m)->finishBulk().isOk());
    }
    return out;
}

class MemoReads : public ::testing::TestWithParam<std::tuple<Dialect, bool>> {
protected:
    const Dialect& dialect() const { return std::get<0>(GetParam()); }
    bool mapped() const { return std::get<1>(GetParam()); }
    TempDir m_dir;
};

// GoogleTest allows only letters, digits and underscores here, so "dbt2-64" becomes
// "dbt2_64_mapped" or "dbt2_64_read".
std::string paramName(const ::testing::TestParamInfo<MemoReads::ParamType>& info) {
    std::string name = std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_mapped" : "_read");
    for (char& c : name)
        if (c == '-') c = '_';
    return name;
}

}  // namespace

TEST_P(MemoReads, EveryValueReadsBackWithFewCallsToTheFile) {
    const std::string path = makeMemo(m_dir, dialect());
    const std::vector<Written> written = writeValues(path, dialect().kind, false);
    CountedFileSystem fs(mapped());
    auto m = MemoFile::open(fs, path, dialect().kind, false);
    ASSERT_TRUE(m.isOk()) << m.status().message();
    // What the open itself reads and asks is set apart here, so only the calls made for values are
    // judged.
    const Calls atOpen = fs.calls;
    for (const Written& w : written) {
        const Calls before = fs.calls;
        auto v = (*m)->view(w.block);
        ASSERT_TRUE(v.isOk()) << v.status().message();
        EXPECT_EQ(*v, w.value) << w.value.size() << " bytes";
        // The value, its header and its end marker within the first read.
        const bool short_ = w.value.size() + 16 <= 4096;
        // 4000 bytes plus 16 is 4016 and counts as short; 4100 does not. Longer values have no set
        // number of reads, and mapped runs are checked after the loop.
        if (!mapped() && short_) {
            EXPECT_EQ(fs.calls.reads - before.reads, 1) << w.value.size() << " bytes";
        }
    }
    EXPECT_EQ(fs.calls.sizes, atOpen.sizes) << "the size is asked at the open only";
    if (mapped()) {
        EXPECT_EQ(fs.calls.reads, atOpen.reads) << "every value read through the mapping";
    }
    // read() gives the same as a copy.
    auto copy = (*m)->read(written[3].block);
    ASSERT_TRUE(copy.isOk());
    EXPECT_EQ(*copy, written[3].value);
}

// The reader opens while the file holds only its empty image. Were the values written first, a
// size kept from the open would still do and nothing would be proved.
TEST_P(MemoReads, ValuesAppendedByAnotherOpenAreSeen) {
    const std::string path = makeMemo(m_dir, dialect());
    CountedFileSystem fs(mapped());
    auto reader = MemoFile::open(fs, path, dialect().kind, false);
    ASSERT_TRUE(reader.isOk());
    // Written after the reader learnt the file's size, by another user.
    const std::vector<Written> written = writeValues(path, dialect().kind, false);
    for (const Written& w : written) {
        auto v = (*reader)->view(w.block);
        ASSERT_TRUE(v.isOk()) << v.status().message();
        EXPECT_EQ(*v, w.value);
    }
}

TEST_P(MemoReads, DamagedValuesAreRefusedAndTheOthersStillRead) {
    const std::string path = makeMemo(m_dir, dialect());
    std::vector<Written> written = writeValues(path, dialect().kind, false);
    // A reference into the vector: last.block must be taken before the erase and pop_back below
    // move or remove elements.
    const Written& last = written.back();
    const uint32_t bs = dialect().blockSize;
    // Widened before multiplying, so that the offset is not cut to 32 bits.
    const uint64_t lastAt = uint64_t(last.block) * bs;
    auto raw = FileSystem::local().open(path, OpenMode::kReadWrite);
    ASSERT_TRUE(raw.isOk());
    // Stays true after the damage, as the writes below all fall inside the file.
    const uint64_t size = *(*raw)->size();
    struct Case {
        const char* what;
        uint32_t block;
        const char* message;
    };
    // Rounding down loses less than one block and 3 are added: 1000 bytes in blocks of 64 give 15
    // + 3 = 18, at offset 1152.
    std::vector<Case> cases = {{"past the end", static_cast<uint32_t>(size / bs + 3), "au-delà de la fin du fichier"}};
    switch (dialect().kind) {
        case MemoKind::kBlocks:
            // The last value claims more bytes than the file holds; a block
            // with no room for its header.
            ASSERT_TRUE((*raw)->write(lastAt + 4, std::string("\x00\x01\x00\x00", 4)).isOk());
            // Read high byte first, the four bytes claim 65536, while the last value holds 17.
            cases.push_back({"length past the end", last.block, "dépasse la fin du fichier"});
            if (bs == 1) cases.push_back({"header cut", static_cast<uint32_t>(size - 3), "tronqué"});
            break;
        case MemoKind::kDbt2:
            // The same 65536, low byte first. The explicit count of 4 keeps the zero bytes, at
            // which a plain literal would stop.
            ASSERT_TRUE((*raw)->write(lastAt + 4, std::string("\x00\x00\x01\x00", 4)).isOk());
            cases.push_back({"length past the end", last.block, "dépasse la fin du fichier"});
            ASSERT_TRUE((*raw)->write(uint64_t(written[0].block) * bs, std::string("\xFF\xFE", 2)).isOk());
            cases.push_back({"header", written[0].block, "en-tête de valeur inattendu"});
            // The first value is now refused, so it leaves the list of those that must still read.
            // The last one leaves it after the switch.
            written.erase(written.begin());
            break;
        case MemoKind::kDbt1: {
            // The last value loses its end marks: it runs to the end of the file.
            const std::string tail(static_cast<size_t>(size - lastAt - last.value.size()), 'z');
            // The tail fills the file exactly to its old end, and 'z' is not 0x1A, so no end mark
            // is left for this value.
            ASSERT_TRUE((*raw)->write(lastAt + last.value.size(), tail).isOk());
            written.back().value += tail;
            break;
        }
    }
    // A dbt1 value has no length to damage: its last one still reads, only longer, and stays in
    // the list.
    if (dialect().kind != MemoKind::kDbt1) written.pop_back();
    CountedFileSystem fs(mapped());
    auto m = MemoFile::open(fs, path, dialect().kind, false);
    ASSERT_TRUE(m.isOk());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto v = (*m)->view(c.block);
        ASSERT_FALSE(v.isOk());
        EXPECT_EQ(v.status().code(), Code::kDamaged);
        EXPECT_NE(v.status().message().find(c.message), std::string::npos) << v.status().message();
        EXPECT_NE(v.status().message().find(path), std::string::npos) << v.status().message();
    }
    for (const Written& w : written) {
        auto v = (*m)->view(w.block);
        ASSERT_TRUE(v.isOk()) << v.status().message();
        EXPECT_EQ(*v, w.value);
    }
}

// Five dialects, each mapped and not, run every MemoReads test ten times, each time with a fresh
// fixture and folder.
INSTANTIATE_TEST_SUITE_P(Dialects, MemoReads,
                         ::testing::Combine(::testing::ValuesIn(kDialects), ::testing::Bool()), paramName);

TEST(MemoWrites, BulkAppendsWriteTheFileAValueAtATimeWould) {
    TempDir dir;
    for (const Dialect& d : kDialects) {
        SCOPED_TRACE(d.name);
        const std::string one = makeMemo(dir, d);
        const std::string bulk = dir.file(std::string("bulk-") + d.name + ".memo");
        // Copied while still empty, so both files start from the same bytes and any difference
        // comes from the way of writing.
        std::filesystem::copy_file(one, bulk);
        const std::vector<Written> a = writeValues(one, d.kind, false);
        const std::vector<Written> b = writeValues(bulk, d.kind, true);
        for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].block, b[i].block);
        EXPECT_EQ(*readWholeFile(FileSystem::local(), one), *readWholeFile(FileSystem::local(), bulk));
    }
}
