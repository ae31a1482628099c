/*
 * Drives the Preferences store against real files and checks that a value survives a relaunch, bad
 * input, a failed write and a killed process. A DataFolder gives the store a folder of its own,
 * and the tests then go through the static Preferences calls. Reload stands for a new launch: a
 * check before it looks at what the store holds in memory, the same check after it at what reached
 * the disk. The last two tests fork, so several processes or a dying one work on the same folder.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/engine/application.h"
#include "platform/engine/frame_driver.h"
#include "platform/engine/preferences.h"
#include "platform/log/engine_log.h"

using namespace MarletEngine;
namespace fs = std::filesystem;

namespace {

// A fresh data folder per test.
struct DataFolder {
    // Declared first, so it exists before the constructor body touches Application and
    // Preferences, and goes only after the destructor has removed the folder.
    Norq::Platform::VirtualFrameDriver driver;
    fs::path dir;
    DataFolder() {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps test runs side by side apart, the test name keeps tests of one run
        // apart.
        dir = fs::temp_directory_path() /
              ("norq-prefs-" + std::to_string(::getpid()) + "-" + info->name());
        // Clears what an earlier run with the same process id may have left; a missing folder is
        // no error. Nothing here creates the folder again.
        fs::remove_all(dir);
        ApplicationSettings s;
        s.persistentDataPath = dir.string();
        Application::Configure(s);
        // Must come after Configure: the store is static and could still hold the values of the
        // test before, read from another folder.
        Preferences::Reload();
    }
    ~DataFolder() { fs::remove_all(dir); }
    fs::path File() const { return dir / "preferences.json"; }
    // Binary mode keeps the bytes as given, and the unnamed stream closes at the end of the
    // statement, so the text is in the file on return.
    void Write(const fs::path& p, const std::string& text) const {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
};

TEST(Preferences, ValuesAreWrittenThroughAndReadBack) {
    DataFolder data;
    EXPECT_FALSE(Preferences::HasKey("Ones"));
    EXPECT_EQ(Preferences::GetString("Version", "0.0.1"), "0.0.1");
    // An empty value is still a value. The read after Reload passes "absent" as the default to
    // tell a stored "" from a missing key.
    Preferences::SetString("Ones", "");
    Preferences::SetString("Version", "1.2.3");
    Preferences::SetString("名字", "小花");
    EXPECT_TRUE(fs::exists(data.File()));
    EXPECT_FALSE(fs::exists(data.dir / "preferences.json.tmp"));

    Preferences::Reload();  // as a new launch would
    EXPECT_TRUE(Preferences::HasKey("Ones"));
    EXPECT_EQ(Preferences::GetString("Ones", "absent"), "");
    EXPECT_EQ(Preferences::GetString("Version"), "1.2.3");
    EXPECT_EQ(Preferences::GetString("名字"), "小花");

    // Reloaded straight away, so a deletion that only changed memory would show the key again.
    Preferences::DeleteKey("Version");
    Preferences::Reload();
    EXPECT_FALSE(Preferences::HasKey("Version"));
    Preferences::DeleteAll();
    Preferences::Reload();
    EXPECT_FALSE(Preferences::HasKey("Ones"));
}

TEST(Preferences, TextThatIsNotUtf8IsAnArgumentErrorAndChangesNothing) {
    DataFolder data;
    Preferences::SetString("Version", "1.0.0");
    // The byte 0xFF occurs nowhere in UTF-8, so this text is broken at its third byte. It is tried
    // as a value and as a key.
    const std::string broken = std::string("1.") + static_cast<char>(0xFF);
    EXPECT_THROW(Preferences::SetString("Version", broken), System::ArgumentException);
    EXPECT_THROW(Preferences::SetString(broken, "1"), System::ArgumentException);
    // Checked before and after Reload: the refused calls may change neither memory nor the file.
    EXPECT_EQ(Preferences::GetString("Version"), "1.0.0");
    EXPECT_FALSE(Preferences::HasKey(broken));
    Preferences::Reload();
    EXPECT_EQ(Preferences::GetString("Version"), "1.0.0");
}

TEST(Preferences, AMalformedFileIsKeptAsideAndTheStoreStartsEmpty) {
    // Three ways to be malformed: JSON cut short, valid JSON that is no object, and an object
    // whose value is a number instead of a string.
    for (const char* text : {"{\"Ones\": ", "[1, 2]", "{\"Version\": 3}"}) {
        DataFolder data;
        // Written after DataFolder has reloaded the store and with no Reload since, so the file
        // has to be read at the first access, HasKey below, where the capture sees the message.
        data.Write(data.File(), text);
        Norq::Platform::ScopedLogCapture capture;
        EXPECT_FALSE(Preferences::HasKey("Ones")) << text;
        EXPECT_TRUE(capture.Sink().Contains("malformed")) << text;
        std::ifstream bad(data.dir / "preferences.json.bad");
        std::string kept((std::istreambuf_iterator<char>(bad)), {});
        EXPECT_EQ(kept, text);
        Preferences::SetString("Ones", "");  // the store works on
        Preferences::Reload();
        EXPECT_TRUE(Preferences::HasKey("Ones"));
    }
}

TEST(Preferences, ALeftoverTemporaryFileIsIgnored) {
    DataFolder data;
    Preferences::SetString("Version", "2.0.0");
    // Writes cut short: the old fixed name, a unique one long ago and one just now (a
    // write of another process that may still be under way).
    const fs::path legacy = data.dir / "preferences.json.tmp";
    const fs::path stale = data.dir / "preferences.json.a1B2c3.tmp";
    const fs::path recent = data.dir / "preferences.json.z9Y8x7.tmp";
    // The text breaks off inside the value, so a store that took up one of these files could not
    // return 2.0.0.
    for (const auto& p : {legacy, stale, recent}) data.Write(p, "{\"Version\": \"9.9");
    // Only the age tells this file from the recent one: an hour old is removed, just written
    // stays.
    fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::hours(1));
    Preferences::Reload();
    EXPECT_EQ(Preferences::GetString("Version"), "2.0.0");
    EXPECT_FALSE(fs::exists(legacy));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(recent));
}

TEST(Preferences, AnUnwritableFolderIsAnIoErrorAndTheOldValueStays) {
    DataFolder data;
    Preferences::SetString("Version", "1.0.0");
    {
        // A file-size limit makes every write of more than a few bytes fail (root ignores
        // folder permissions).
        struct rlimit old {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it
        // lets the write fail with an error the store can report.
        const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit tiny = old;
        // Only the soft limit drops, so it can be raised again without privileges. Even the
        // shortest JSON for this key and value takes 19 bytes, well over 8.
        tiny.rlim_cur = 8;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
        // An EXPECT, not an ASSERT: the test must go on to restore the limit and the handler,
        // which hold for the whole process.
        EXPECT_THROW(Preferences::SetString("Version", "2.0.0"), System::IOException);
        ::setrlimit(RLIMIT_FSIZE, &old);
        ::signal(SIGXFSZ, oldHandler);
    }
    EXPECT_EQ(Preferences::GetString("Version"), "1.0.0");
    Preferences::Reload();
    EXPECT_EQ(Preferences::GetString("Version"), "1.0.0");
    EXPECT_EQ(std::distance(fs::directory_iterator(data.dir), fs::directory_iterator()), 1);  // no temporary left
}

// Two launches sharing a data folder: neither write disturbs the other's, and the file
// is always one whole version.
TEST(Preferences, ProcessesWritingOneFolderAtOnceAllSucceed) {
    DataFolder data;
    // Written before the forks, so it is in the file when the first writer loads it.
    Preferences::SetString("Shared", "0");
    std::vector<pid_t> writers;
    for (int w = 0; w < 3; ++w) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child must leave through _exit. Returning would run the DataFolder destructor
            // and delete the folder under the other writers, and the child would go on with the
            // remaining tests.
            int status = 0;
            try {
                for (int i = 0; i < 200; ++i) {
                    // Takes up what the other writers have stored since, so the next write starts
                    // from the current file and not from an old copy in memory.
                    Preferences::Reload();
                    Preferences::SetString("Writer" + std::to_string(w), std::to_string(i));
                }
            } catch (const std::exception& e) {
                std::fprintf(stderr, "writer %d: %s\n", w, e.what());
                status = 1;
            }
            ::_exit(status);
        }
        writers.push_back(child);
    }
    for (const pid_t child : writers) {
        int status = 0;
        ::waitpid(child, &status, 0);
        // WIFEXITED comes first, since a child ended by a signal has no exit status to read.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    Preferences::Reload();
    EXPECT_EQ(Preferences::GetString("Shared", "<lost>"), "0");  // whole, and older keys kept by every writer
    EXPECT_EQ(std::distance(fs::directory_iterator(data.dir), fs::directory_iterator()), 1);
}

TEST(Preferences, AWriterKilledMidWriteLeavesTheOldOrTheNewValue) {
    DataFolder data;
    const std::string pad(256 * 1024, 'x');  // long writes, so the kill lands inside one
    Preferences::SetString("Version", "0" + pad);
    for (int round = 0; round < 3; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                // Has no end of its own: the parent's kill stops it, or an exception leads to the
                // exit below.
                for (int i = 1;; ++i) Preferences::SetString("Version", std::to_string(i) + pad);
            } catch (...) {
            }
            ::_exit(1);
        }
        // Let it write a few times, then kill it wherever it is.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(3 + round * 4);
        while (std::chrono::steady_clock::now() < until) std::this_thread::yield();
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        Preferences::Reload();
        const std::string v = Preferences::GetString("Version");
        // A lost value reads as "" and stops the test here, before the substr calls subtract the
        // sizes. With "17" in front of the padding, n below is "17"; it is "0" if no write was
        // finished.
        ASSERT_GT(v.size(), pad.size()) << "round " << round;
        EXPECT_EQ(v.substr(v.size() - pad.size()), pad);
        const std::string n = v.substr(0, v.size() - pad.size());
        EXPECT_FALSE(n.empty());
        EXPECT_EQ(n.find_first_not_of("0123456789"), std::string::npos) << n;
    }
}

}  // namespace
