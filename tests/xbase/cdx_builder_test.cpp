// Index files built in bounded memory: whatever the budget (keys all held,
// or set aside in many sorted runs), the file is the one built from every
// key at once; a refused build leaves the old file whole and no scratch
// file behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/xbase/cdx.h"
#include "platform/xbase/index_key.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_dir.h"

using namespace gardalis::xbase;
using gardalis::test::FaultyFileSystem;
using gardalis::test::TempDir;

namespace {

struct Column {
    const char* name;
    TagKeySpec spec;
    bool candidate;
};
const Column kColumns[] = {
    {"refmat", {'C', 6, 0}, true}, {"designmat", {'C', 50, 0}, false}, {"pxmat", {'N', 10, 2}, false},
    {"dachat", {'D', 8, 0}, false}, {"panne", {'L', 1, 0}, false},
};

std::string storedValue(const Column& c, uint32_t row, std::mt19937& rng) {
    char buf[64];
    switch (c.spec.type) {
        case 'C':
            if (c.candidate) {
                std::snprintf(buf, sizeof buf, "%06u", (row * 7919u) % 1000003u);  // unique, not in row order
                return buf;
            }
            // Few distinct texts: long runs of one key, keys sharing starts.
            return std::string("Poste n\xb0") + std::to_string(rng() % 40) + (rng() % 3 ? " \xe9" : "");
        case 'N':
            std::snprintf(buf, sizeof buf, "%10.2f", static_cast<double>(static_cast<int>(rng() % 20000) - 10000) / 4);
            return buf;
        case 'D':
            if (rng() % 8 == 0) return "        ";
            std::snprintf(buf, sizeof buf, "%04u%02u%02u", unsigned(1990 + rng() % 30), unsigned(1 + rng() % 12), unsigned(1 + rng() % 28));
            return buf;
        default:
            return rng() % 2 ? "T" : "F";
    }
}

std::vector<TagBuild> definitions() {
    std::vector<TagBuild> tags;
    for (const Column& c : kColumns) {
        TagBuild t;
        t.name = c.name;
        t.key = c.spec;
        t.candidate = c.candidate;
        t.keys = KeyList(keyLength(c.spec.type, c.spec.width));
        tags.push_back(std::move(t));
    }
    return tags;
}

// The stored values of `rows` records, one per column.
std::vector<std::vector<std::string>> records(uint32_t rows) {
    std::mt19937 rng(rows);
    std::vector<std::vector<std::string>> out(rows);
    for (uint32_t r = 0; r < rows; ++r)
        for (const Column& c : kColumns) out[r].push_back(storedValue(c, r, rng));
    return out;
}

// What the builder writes for these records, and how many runs it set aside.
Status buildWith(FileSystem& fs, const std::string& path, const std::vector<std::vector<std::string>>& rows,
                 size_t budget, size_t* spills = nullptr) {
    IndexBuilder builder(fs, path, definitions(), {}, budget);
    builder.expectRecords(rows.size());
    for (uint32_t r = 0; r < rows.size(); ++r) {
        for (size_t t = 0; t < std::size(kColumns); ++t)
            writeKey(kColumns[t].spec.type, kColumns[t].spec.width, rows[r][t], builder.slot(t, r + 1));
        GARDALIS_RETURN_IF_ERROR(builder.recordDone());
    }
    if (spills) *spills = builder.spills();
    return builder.finish();
}

std::string imageOf(const std::vector<std::vector<std::string>>& rows) {
    std::vector<TagBuild> tags = definitions();
    for (uint32_t r = 0; r < rows.size(); ++r)
        for (size_t t = 0; t < tags.size(); ++t)
            writeKey(kColumns[t].spec.type, kColumns[t].spec.width, rows[r][t], tags[t].keys.addSlot(r + 1));
    auto image = CompoundIndex::buildImage(tags);
    EXPECT_TRUE(image.isOk()) << image.status().message();
    return image ? *image : std::string();
}

std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(IndexBuilder, WritesTheFileOfAllKeysAtOnceWhateverTheBudget) {
    TempDir dir;
    const std::string path = dir.file("materiel.cdx");
    const size_t perRecord = 6 + 50 + 8 + 8 + 1 + 5 * 4;  // keys and record numbers
    const size_t budgets[] = {IndexBuilder::kDefaultMemory, 64 * 1024, 1};
    for (uint32_t rows : {0u, 1u, 3000u}) {
        const auto values = records(rows);
        const std::string expected = imageOf(values);
        for (size_t budget : budgets) {
            SCOPED_TRACE(std::to_string(rows) + " rows, budget " + std::to_string(budget));
            if (rows == 3000 && budget == 1) continue;  // a run per record: see below, on fewer rows
            size_t spills = 0;
            ASSERT_TRUE(buildWith(FileSystem::local(), path, values, budget, &spills).isOk());
            EXPECT_EQ(spills, rows / ((budget + perRecord - 1) / perRecord)) << "runs set aside";
            auto built = readWholeFile(FileSystem::local(), path);
            ASSERT_TRUE(built.isOk());
            EXPECT_TRUE(*built == expected) << "files differ";
            EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"materiel.cdx"}) << "scratch files left";
        }
    }
    // One run per record: every key comes from the scratch file.
    const auto values = records(200);
    size_t spills = 0;
    ASSERT_TRUE(buildWith(FileSystem::local(), path, values, 1, &spills).isOk());
    EXPECT_EQ(spills, 200u);
    EXPECT_TRUE(*readWholeFile(FileSystem::local(), path) == imageOf(values));
}

TEST(IndexBuilder, ARefusedBuildLeavesTheOldFileAndNoScratchFile) {
    TempDir dir;
    const std::string path = dir.file("materiel.cdx");
    const auto good = records(2000);
    ASSERT_TRUE(buildWith(FileSystem::local(), path, good, IndexBuilder::kDefaultMemory).isOk());
    const std::string before = *readWholeFile(FileSystem::local(), path);

    // Record 1900 takes the key of record 10: the two are in different runs.
    auto twice = good;
    twice[1899][0] = twice[9][0];
    Status st = buildWith(FileSystem::local(), path, twice, 16 * 1024);
    EXPECT_EQ(st.code(), Code::kDuplicateKey) << st.message();
    EXPECT_NE(st.message().find("enregistrements 10 et 1900"), std::string::npos) << st.message();
    EXPECT_EQ(*readWholeFile(FileSystem::local(), path), before);
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"materiel.cdx"});

    // Writes failing: with the runs, or with the new file.
    for (int64_t allowed : {int64_t(0), int64_t(200'000)}) {
        SCOPED_TRACE(allowed);
        FaultyFileSystem faulty(FileSystem::local());
        faulty.failWritesAfter(allowed);
        st = buildWith(faulty, path, good, 16 * 1024);
        EXPECT_EQ(st.code(), Code::kIo) << st.message();
        EXPECT_EQ(*readWholeFile(FileSystem::local(), path), before);
        EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"materiel.cdx"});
    }
}
