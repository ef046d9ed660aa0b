// The file writer that replaces a file whole or not at all.

#include "console/run_error.h"
#include "console/testing/temp_dir.h"
#include "console/text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vt::testing {
namespace {

using Existing = AtomicFileWriter::Existing;

TEST(AtomicFileWriter, KeepingPutsTheFileWhereNoneIs) {
    TempDir dir;
    AtomicFileWriter writer("made.txt");
    writer.write_line("new");
    writer.commit(Existing::keep);
    EXPECT_EQ("new\r\n", read_file("made.txt"));
    EXPECT_EQ(std::vector<std::string>{"made.txt"}, dir.entries());
}

// A file that appears while the new one is written is someone else's: it
// stays as it is, the new one goes, and the failure says so.
TEST(AtomicFileWriter, KeepingLeavesAFileThatAppearedMeanwhile) {
    TempDir dir;
    int code = 0;
    {
        AtomicFileWriter writer("made.txt");
        writer.write_line("new");
        write_file("made.txt", "written by hand\r\n");
        try {
            writer.commit(Existing::keep);
        } catch (const RunError& e) {
            code = e.code();
        }
    }
    EXPECT_EQ(error_code::path_file_access_error, code);
    EXPECT_EQ("written by hand\r\n", read_file("made.txt"));
    EXPECT_EQ(std::vector<std::string>{"made.txt"}, dir.entries());
}

TEST(AtomicFileWriter, ReplacingTakesThePlaceOfTheFileThere) {
    TempDir dir;
    write_file("made.txt", "old\r\n");
    AtomicFileWriter writer("made.txt");
    writer.write_line("new");
    writer.commit();
    EXPECT_EQ("new\r\n", read_file("made.txt"));
    EXPECT_EQ(std::vector<std::string>{"made.txt"}, dir.entries());
}

} // namespace
} // namespace vt::testing
