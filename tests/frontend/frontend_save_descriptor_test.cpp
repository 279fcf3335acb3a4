// The game saving again and again into one descriptor (F5, then the save at
// quit): a file holds the newest save alone after what was there before,
// byte for byte the save of that state into a file of its own; a pipe,
// which cannot take bytes back, takes the first and refuses the next.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "lib/core/file_write.h"
#include "tests/frontend/frontend_test_support.h"

namespace {

using namespace toskavel_test;

// A new game of the sample scenario, open to be saved.
class FrontendSaveDescriptor : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(toskavel_frontend_session_open(fs_.get(), &opts_.o), TOSKAVEL_OK); }
    // The session's save as it stands, written into a file of its own.
    std::string save_alone(const char* name) {
        const std::string path = (dir_ / name).string();
        EXPECT_EQ(toskavel_frontend_session_save_file(fs_.get(), path.c_str()), TOSKAVEL_OK);
        return read_file(path);
    }
    FrontOptions opts_;
    FrontSession fs_;
    TempDir dir_;
};

TEST_F(FrontendSaveDescriptor, EachSaveIntoAFileReplacesTheOneBefore) {
    const std::string first = save_alone("first.sav");
    fs_->ruins_searched.bits[0] = 5;
    const std::string second = save_alone("second.sav");
    fs_->ruins_searched.bits[0] = 0;
    ASSERT_NE(first, second);
    struct Case {
        const char* what;
        int flags;
        std::string before;
    } cases[] = {
        {"> F", O_WRONLY | O_TRUNC | O_CREAT, ""},
        {">> F", O_WRONLY | O_APPEND | O_CREAT, ""},
        {"<> F", O_RDWR | O_CREAT, ""},
        {">> log", O_WRONLY | O_APPEND | O_CREAT, "earlier 1\nearlier 2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A file of its own each: the game never reopens its descriptors.
        const std::string path = (dir_ / (std::to_string(&c - cases) + ".sav")).string();
        write_file(path, c.before);
        const int fd = open(path.c_str(), c.flags | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        toskavel_file_write_note_descriptors();
        const std::string named = "/dev/fd/" + std::to_string(fd);
        // A save, a second after the game changed, a third after it changed
        // back: the file holds the newest only.
        int error = -1;
        ASSERT_EQ(toskavel_frontend_session_save_file(fs_.get(), named.c_str(), &error), TOSKAVEL_OK);
        EXPECT_TRUE(read_file(path) == c.before + first);
        fs_->ruins_searched.bits[0] = 5;
        ASSERT_EQ(toskavel_frontend_session_save_file(fs_.get(), named.c_str(), &error), TOSKAVEL_OK);
        EXPECT_TRUE(read_file(path) == c.before + second) << "the file is not the newest save alone";
        fs_->ruins_searched.bits[0] = 0;
        ASSERT_EQ(toskavel_frontend_session_save_file(fs_.get(), named.c_str(), &error), TOSKAVEL_OK);
        EXPECT_TRUE(read_file(path) == c.before + first) << "the file is not the newest save alone";
        EXPECT_EQ(error, 0);
        close(fd);
    }
}

TEST_F(FrontendSaveDescriptor, APipeTakesOneSaveAndRefusesTheNext) {
    const std::string first = save_alone("first.sav");
    int p[2];
    ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
    // A save is far below what a pipe holds: no reader needs to run.
    ASSERT_GE(fcntl(p[1], F_SETPIPE_SZ, 1 << 20), static_cast<int>(2 * first.size()));
    toskavel_file_write_note_descriptors();
    const std::string named = "/dev/fd/" + std::to_string(p[1]);
    int error = -1;
    ASSERT_EQ(toskavel_frontend_session_save_file(fs_.get(), named.c_str(), &error), TOSKAVEL_OK);
    EXPECT_EQ(toskavel_frontend_session_save_file(fs_.get(), named.c_str(), &error), TOSKAVEL_IO);
    EXPECT_EQ(error, TOSKAVEL_FILE_WRITE_TAKEN);
    close(p[1]);
    std::string got;
    char buf[65536];
    for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
    close(p[0]);
    EXPECT_TRUE(got == first);
}

// `1<> F` over a file that holds more than the save (an older, longer
// game): the first save into it already ends the file where it ends.
TEST_F(FrontendSaveDescriptor, TheFirstSaveOverALongerFileEndsIt) {
    const std::string first = save_alone("first.sav");
    const std::string path = (dir_ / "longer.sav").string();
    write_file(path, first + first);
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    toskavel_file_write_note_descriptors();
    const std::string named = "/dev/fd/" + std::to_string(fd);
    int error = -1;
    ASSERT_EQ(toskavel_frontend_session_save_file(fs_.get(), named.c_str(), &error), TOSKAVEL_OK);
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(read_file(path) == first)
        << "the file holds " << read_file(path).size() << " bytes, the save " << first.size();
    close(fd);
}

// A test after another may get a descriptor of the number and the inode
// an earlier one's had (its file removed and the inode given again; here
// the same file): noting its descriptors, as every test does, leaves no
// earlier save of that number and file to cut back to, and the first save
// into the longer file ends it where the save ends.
TEST_F(FrontendSaveDescriptor, ADescriptorWhoseNumberAndFileComeBackStartsAnew) {
    const std::string first = save_alone("first.sav");
    const std::string path = (dir_ / "again.sav").string();
    const std::string earlier = "earlier 1\nearlier 2\n";
    write_file(path, earlier);
    // The earlier test: a save after a log's lines (`>> log`).
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    toskavel_file_write_note_descriptors();
    const std::string named = "/dev/fd/" + std::to_string(fd);
    int error = -1;
    ASSERT_EQ(toskavel_frontend_session_save_file(fs_.get(), named.c_str(), &error), TOSKAVEL_OK);
    ASSERT_TRUE(read_file(path) == earlier + first);
    close(fd);
    // The later test: `1<> F` over a longer file, on the same number.
    write_file(path, first + first);
    const int again = open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(again, 0);
    if (again != fd) {
        ASSERT_EQ(dup3(again, fd, O_CLOEXEC), fd);
        close(again);
    }
    toskavel_file_write_note_descriptors();
    ASSERT_EQ(toskavel_frontend_session_save_file(fs_.get(), named.c_str(), &error), TOSKAVEL_OK);
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(read_file(path) == first)
        << "the file holds " << read_file(path).size() << " bytes, the save " << first.size();
    close(fd);
}

// A pipe whose reader has gone took no save: each save fails with the
// reason, the second as the first, not as if the pipe had had its one.
TEST_F(FrontendSaveDescriptor, APipeWhoseReaderLeftIsNeverSaidToHaveHadOne) {
    int p[2];
    ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
    close(p[0]);
    toskavel_file_write_note_descriptors();
    const std::string named = "/dev/fd/" + std::to_string(p[1]);
    for (const char* save : {"the first", "the second"}) {
        SCOPED_TRACE(save);
        int error = -1;
        EXPECT_EQ(toskavel_frontend_session_save_file(fs_.get(), named.c_str(), &error), TOSKAVEL_IO);
        EXPECT_STREQ(toskavel_file_write_error_text(error), "Broken pipe");
    }
    close(p[1]);
}

}  // namespace
