// One reading, one replacement: IniFile answers every read from a single reading and saves
// all writes with one replacement whose bytes are those of the same writes made one by one.
#include "persist/IniStore.h"

#include "base/Errors.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Files of every shape the layout rules care about.
const std::optional<std::string> kStarts[] = {
    std::nullopt,
    "",
    "[A]\r\na=1\r\n",
    "[A]\na=1\n\n[B]\nb=2\n",
    "[A]\na=1\r\n",
    "[A]\r\na=1",
    "[A]",
    "  ",
    "; c\r\n[A]\r\n\r\n",
    "top=1\r\n[a]\r\nA=1\r\nx\r\n[B]\r\n[a]\r\na=2\r\n; end",
    "[ A ]\r\n  k = 'q' \r\njunk\r\n[b]\r\nK=1\r\nk=2\r\n\r\n",
    "[A]\r\na=1\r\n[C]\r\n",
    "[C]\nc=1",
    std::string("[A]\r\nx=\0\r\n", 10),
};

// One call of writeString kept as data, so that the same sequence can be replayed on both classes.
struct Write {
    std::string section, key, value;
};

// Builds one to nine writes from the seed alone, so a start and seed named in a failure give the
// same writes again. The names vary in case and blanks to hit existing entries as well as new
// ones.
std::vector<Write> randomWrites(std::uint32_t seed) {
    const char *sections[] = {"A", "a", " B", "C", "D", "Neu"};
    const char *keys[] = {"a", "A", "b", "k", "K", " c ", "new"};
    const char *values[] = {"1", "", " spaced ", "'q'", "\"x\"", "a=b", "ä"};
    std::vector<Write> writes;
    const int n = 1 + static_cast<int>(seed % 9);
    for (int i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Drops the low bits, which repeat quickly in a generator of this kind. The rest is split
        // like a number with mixed digits: r = 100 gives section 4 ("D"), key 16 % 7 = 2 ("b") and
        // value 2 (" spaced ").
        const std::uint32_t r = seed >> 8;
        writes.push_back({sections[r % 6], keys[(r / 6) % 7], values[(r / 42) % 7]});
    }
    return writes;
}

TEST(IniFile, SaveGivesTheBytesOfTheSameWritesOneByOne) {
    // Memory-backed where available: the one-by-one reference flushes every write to disk.
    kwtest::TempFolder dir(fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::path());
    int compared = 0;
    for (std::size_t s = 0; s < std::size(kStarts); ++s) {
        for (std::uint32_t seed = 1; seed <= 60; ++seed) {
            // There are fewer starts than 7919, so no two pairs of start and seed share a
            // generator seed.
            const std::vector<Write> writes = randomWrites(seed * 7919u + static_cast<std::uint32_t>(s));
            const std::string one = dir.file("one.ini"), batch = dir.file("batch.ini");
            // A start of nullopt means no file at all, so the files of the previous round have to
            // go first.
            fs::remove(one);
            fs::remove(batch);
            if (kStarts[s]) {
                kwtest::writeBytes(one, *kStarts[s]);
                kwtest::writeBytes(batch, *kStarts[s]);
            }
            kw::IniStore store(one);
            // IniFile reads when it is constructed, so the starting bytes have to be in place
            // before this line.
            kw::IniFile file(batch);
            for (const Write &w : writes) {
                store.writeString(w.section, w.key, w.value);
                file.writeString(w.section, w.key, w.value);
            }
            file.save();
            const std::string expected = kwtest::readBytes(one);
            ASSERT_EQ(kwtest::readBytes(batch), expected) << "start " << s << ", seed " << seed;
            // Reads after the writes answer as a read of the written file.
            const kw::IniFile reread(one);
            // Looks up keys that were written and keys that may be absent; for an absent one both
            // sides have to give "<d>". The section name is passed as it was written, blanks
            // included.
            for (const Write &w : writes)
                for (const char *key : {"a", "k", "b", "new", "c"})
                    ASSERT_EQ(file.readString(w.section, key, "<d>"),
                              reread.readString(w.section, key, "<d>"))
                        << "start " << s << ", seed " << seed << ", " << w.section << "/" << key;
            ++compared;
        }
    }
    // Shows that the loops really ran: 14 starts with 60 seeds each make 840 comparisons.
    EXPECT_EQ(compared, static_cast<int>(std::size(kStarts)) * 60);
}

TEST(IniFile, ReadsComeFromOneReading) {
    kwtest::TempFolder dir;
    kwtest::writeBytes(dir / "p.ini", "[A]\r\nk=first\r\n");
    const kw::IniFile file(dir.file("p.ini"));
    // The file changes after construction, and then disappears. The object goes on answering from
    // its first reading, fileExists included, unlike IniStore, which looks at the file anew.
    kwtest::writeBytes(dir / "p.ini", "[A]\r\nk=second\r\n");
    EXPECT_EQ(file.readString("A", "k", "-"), "first");
    fs::remove(dir / "p.ini");
    EXPECT_EQ(file.readString("A", "k", "-"), "first");
    EXPECT_TRUE(file.fileExists());
    EXPECT_TRUE(file.wasRead());
}

TEST(IniFile, NothingIsWrittenBeforeSaveAndARefusedWriteRecordsNothing) {
    kwtest::TempFolder dir;
    kwtest::writeBytes(dir / "p.ini", "[A]\r\nk=1\r\n");
    kw::IniFile file(dir.file("p.ini"));
    file.writeString("A", "k", "2");
    EXPECT_EQ(kwtest::readBytes(dir / "p.ini"), "[A]\r\nk=1\r\n");
    // The Euro sign has no place in ISO-8859-1, so this write throws at once. The earlier write of
    // k has to stay pending: the save below stores k=2 and no trace of j.
    EXPECT_THROW(file.writeString("A", "j", "10 €"), kw::Error);
    file.save();
    EXPECT_EQ(kwtest::readBytes(dir / "p.ini"), "[A]\r\nk=2\r\n");
    kw::IniFile untouched(dir.file("neu.ini"));
    // With no write recorded, a save does not even create the file.
    untouched.save();
    EXPECT_FALSE(fs::exists(dir / "neu.ini"));
}

TEST(IniFile, TooLargeOrNonRegularFilesAreUnreadableAndNeverWrittenOver) {
    kwtest::TempFolder dir;
#ifdef _WIN32
    const std::vector<std::string> names = {"big.ini"}; // Windows has no FIFOs
#else
    // Opening a FIFO for reading normally waits for a writer, so code that simply opened it would
    // hang here rather than fail.
    ASSERT_EQ(::mkfifo(dir.file("fifo.ini").c_str(), 0600), 0);
    const std::vector<std::string> names = {"fifo.ini", "big.ini"};
#endif
    {
        // The inner block closes the stream, so the whole file is on disk before it is read.
        // Seeking to the limit and writing one byte gives a size of the limit plus one, while the
        // valid start would betray a reader that took only the first part.
        std::ofstream big(dir / "big.ini", std::ios::binary);
        big << "[A]\r\nk=1\r\n";
        big.seekp(static_cast<std::streamoff>(kw::kMaxIniFileBytes));
        big << "x";
    }
    for (const std::string &name : names) {
        kw::IniFile file(dir.file(name));
        EXPECT_FALSE(file.wasRead()) << name;
        EXPECT_TRUE(file.fileExists()) << name;
        EXPECT_EQ(file.readString("A", "k", "-"), "-") << name;
        // The write is accepted in memory; it is the save that has to refuse, because the old
        // content is not known and would be lost.
        file.writeString("A", "k", "2");
        EXPECT_THROW(file.save(), kw::Error) << name;
    }
    EXPECT_EQ(fs::file_size(dir / "big.ini"), kw::kMaxIniFileBytes + 1);
}

// Each writer stores its own number under all 60 keys, so two different numbers in one file mean
// that two saves were mixed. The reader checks this while the saves run, the main thread once more
// after them.
TEST(IniFile, ParallelSavesLeaveOneCompleteSaveAndLoadsSeeWholeFiles) {
    kwtest::TempFolder dir;
    const std::string path = dir.file("p.ini");
    constexpr int kWriters = 10, kKeys = 60;
    for (int round = 0; round < 5; ++round) {
        fs::remove(path);
        std::atomic<bool> stop{false};
        std::atomic<int> torn{0}, loads{0};
        std::thread reader([&] {
#ifdef _WIN32
            // Windows refuses to rename over a file that is open, even for reading with
            // deletion shared: a reader that never stops would starve every save. What a load
            // sees there is the old or the new file, as a rename gives nothing else.
            return;
#endif
            while (!stop) {
                const kw::IniFile f(path);
                // Until the first save of a round lands there is no file to judge.
                if (!f.wasRead()) continue;
                const std::string first = f.readString("S1", "k0", "?");
                for (int k = 1; k < kKeys; ++k)
                    if (f.readString("S" + std::to_string(k % 7), "k" + std::to_string(k), "?") != first)
                        ++torn;
                ++loads;
            }
        });
        std::vector<std::thread> writers;
        for (int w = 0; w < kWriters; ++w) {
            // w is captured by value because the loop changes it while the thread runs; the rest
            // is shared by reference and outlives the threads, which are joined below.
            writers.emplace_back([&, w] {
                kw::IniFile f(path);
                // Key k goes to section k % 7, except k0, which goes to S1 instead of S0. That is
                // why the checks take k0 from S1 and start their loops at 1.
                for (int k = 0; k < kKeys; ++k)
                    f.writeString("S" + std::to_string(k % 7 == 0 && k == 0 ? 1 : k % 7),
                                  "k" + std::to_string(k), std::to_string(w));
                f.save();
            });
        }
        for (std::thread &t : writers)
            t.join();
        // Only after all writers are done, so the reader covers the whole time of the saves.
        stop = true;
        reader.join();
        const kw::IniFile result(path);
        const std::string winner = result.readString("S1", "k0", "?");
        // Without this, a file that lacks all keys would pass, as each lookup would give the same
        // "?".
        ASSERT_NE(winner, "?");
        for (int k = 1; k < kKeys; ++k)
            EXPECT_EQ(result.readString("S" + std::to_string(k % 7), "k" + std::to_string(k), "?"), winner)
                << "round " << round << ", key " << k;
        EXPECT_EQ(torn.load(), 0) << "a load saw a mix of two saves";
        // A save may not leave a temporary file beside the result.
        EXPECT_TRUE(kwtest::folderEntries(dir.path()) == std::vector<std::string>{"p.ini"});
    }
}

} // namespace
