// norq_main end to end, as a user runs it: the demo content, or a variant packed from
// the same manifests, and a fresh state folder and temporary folder per test. Each
// run's server takes any free port, so runs of other test processes never meet it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/assets/asset_packer.h"
#include "startup/startup_settings.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

struct Outcome {
    int status = -1;
    std::string output;
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::istringstream in(output);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    std::string LastLine() const {
        const auto lines = Lines();
        return lines.empty() ? "" : lines.back();
    }
    // Whether the fragments appear on lines in this order.
    bool InOrder(const std::vector<std::string>& fragments) const {
        size_t next = 0;
        for (const auto& line : Lines()) {
            if (next < fragments.size() && line.find(fragments[next]) != std::string::npos) ++next;
        }
        return next == fragments.size();
    }
};

// One norq_main process, its output and errors read together. Its input is empty, or
// with `holdInput` a pipe kept open until Finish. `env` entries replace the test's own.
class Child {
public:
    Child(const std::vector<std::string>& args, const std::string& tmpdir, bool holdInput,
          std::vector<std::string> env = {}) {
        env.push_back("TMPDIR=" + tmpdir);
        const size_t given = env.size();
        for (char** e = environ; *e; ++e) {
            const std::string_view entry(*e);
            bool replaced = false;
            for (size_t i = 0; i < given; ++i) replaced |= entry.starts_with(env[i].substr(0, env[i].find('=') + 1));
            if (!replaced) env.emplace_back(entry);
        }
        int out[2];
        int in[2] = {-1, -1};
        if (::pipe2(out, O_CLOEXEC) != 0 || (holdInput && ::pipe2(in, O_CLOEXEC) != 0)) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (holdInput) {
            posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        } else {
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        }
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        std::vector<char*> argv{const_cast<char*>(NORQ_MAIN_PROGRAM)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const int error = ::posix_spawn(&pid_, NORQ_MAIN_PROGRAM, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (holdInput) ::close(in[0]);
        out_ = out[0];
        in_ = in[1];
        if (error != 0) pid_ = -1;
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { Finish(); }

    // Reads until `text` has shown or the output ended; whether it showed.
    bool WaitFor(const std::string& text) {
        while (outcome_.output.find(text) == std::string::npos) {
            if (!ReadSome()) return false;
        }
        return true;
    }
    void Signal(int signal) const {
        if (pid_ > 0) ::kill(pid_, signal);
    }
    const Outcome& Finish() {
        if (in_ >= 0) ::close(std::exchange(in_, -1));
        while (ReadSome()) {
        }
        if (pid_ > 0) {
            int raw = 0;
            while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
            }
            outcome_.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
            pid_ = -1;
        }
        return outcome_;
    }

private:
    bool ReadSome() {
        if (out_ < 0) return false;
        char buffer[4096];
        const ssize_t n = ::read(out_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) return true;
        if (n <= 0) {
            ::close(std::exchange(out_, -1));
            return false;
        }
        outcome_.output.append(buffer, static_cast<size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int in_ = -1;
    Outcome outcome_;
};

class MainJob : public ::testing::Test {
protected:
    MainJob() {
        std::random_device rd;
        root_ = fs::temp_directory_path() / ("norq_main_job_" + std::to_string(::getpid()) + "_" + std::to_string(rd()));
        fs::create_directories(Tmp());
    }
    ~MainJob() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    fs::path Data() const { return root_ / "data"; }
    // The runs' $TMPDIR: each run's content cache goes there and must be gone after it.
    fs::path Tmp() const { return root_ / "tmp"; }
    std::vector<std::string> LeftInTmp() const {
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(Tmp())) left.push_back(entry.path().filename().string());
        return left;
    }

    std::vector<std::string> Arguments(const std::vector<std::string>& args, const fs::path& content) const {
        std::vector<std::string> all{"--data=" + Data().string(), "--content=" + content.string(), "--timeout=60"};
        if (!Has(args, "--server-port=")) all.push_back("--server-port=0");
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }

    std::unique_ptr<Child> Spawn(const std::vector<std::string>& args, const fs::path& content = NORQ_DEMO_CONTENT,
                                 bool holdInput = false, std::vector<std::string> env = {}) const {
        return std::make_unique<Child>(Arguments(args, content), Tmp().string(), holdInput, std::move(env));
    }

    Outcome Start(const std::vector<std::string>& args, const fs::path& content = NORQ_DEMO_CONTENT) const {
        return StartTogether(1, args, content).front();
    }

    // `count` runs started at once, each with the same options.
    std::vector<Outcome> StartTogether(int count, const std::vector<std::string>& args,
                                       const fs::path& content = NORQ_DEMO_CONTENT) const {
        std::vector<std::unique_ptr<Child>> children;
        for (int i = 0; i < count; ++i) children.push_back(Spawn(args, content));
        std::vector<Outcome> runs;
        for (auto& child : children) runs.push_back(child->Finish());
        EXPECT_THAT(LeftInTmp(), ::testing::IsEmpty());  // every run removed its content cache
        return runs;
    }

    static bool Has(const std::vector<std::string>& args, const std::string& prefix) {
        for (const auto& a : args) {
            if (a.starts_with(prefix)) return true;
        }
        return false;
    }

    // The demo content packed again from its manifests after `change` edited them.
    fs::path Variant(const std::function<void(std::vector<Norq::Platform::PackBundle>&)>& change) const {
        std::vector<Norq::Platform::PackBundle> bundles;
        for (const char* manifest : {NORQ_DEMO_MANIFEST, NORQ_HOTFIX_MANIFEST, NORQ_METADATA_MANIFEST}) {
            for (auto& b : Norq::Platform::AssetPacker::ReadManifest(manifest)) bundles.push_back(std::move(b));
        }
        change(bundles);
        const fs::path content = root_ / "content";
        Norq::Platform::AssetPacker::Pack(bundles, content);
        return content;
    }

    static Norq::Platform::PackAsset& Asset(std::vector<Norq::Platform::PackBundle>& bundles, const std::string& key) {
        for (auto& b : bundles) {
            for (auto& a : b.assets) {
                if (a.key == key) return a;
            }
        }
        throw std::runtime_error("no asset " + key);
    }

private:
    fs::path root_;
};

const std::vector<std::string> kStartUp{
    "[开场界面] 正在检查游戏资源......", "[开场界面] Version : 1.0", "当前版本 ： 1.0.0.0 ， 目标版本 ： 1.0.0.0",
    "[开场界面] 正在下载游戏资源......",
    "[开场界面] 0.14Mb / 0.14Mb  ... 100%", "LoadMetadataForAOTAssembly:mscorlib.dll. ret:OK",
    "链接服务器成功 : IP 127.0.0.1 , Post ", "登录成功: demo_player UserId = 10001"};

TEST_F(MainJob, StartsUpLogsInAndQuitsThenASecondRunSkipsConsent) {
    const Outcome first = Start({"--consent=agree"});
    EXPECT_EQ(first.status, 0) << first.output;
    EXPECT_TRUE(first.InOrder(kStartUp)) << first.output;
    EXPECT_TRUE(first.InOrder({"0.00Mb / 0.14Mb", "Mb  ... 10%", "Mb  ... 99%"})) << first.output;  // frame by frame
    EXPECT_THAT(first.output, Not(HasSubstr("未处理的错误")));
    // The build's secrets never reach the terminal: the analytics identifier and the
    // crash-report submission token (the endpoint's path part before "json").
    const std::string& endpoint = Main::MainProject::Settings::CrashReportEndpoint();
    const size_t tokenEnd = endpoint.rfind('/');
    const size_t tokenStart = endpoint.rfind('/', tokenEnd - 1) + 1;
    EXPECT_THAT(first.output, Not(HasSubstr(endpoint.substr(tokenStart, tokenEnd - tokenStart))));
    EXPECT_THAT(first.output, Not(HasSubstr(Main::MainProject::Settings::AnalyticsAppId())));

    // The last line says in plain words what happened.
    EXPECT_THAT(first.LastLine(), HasSubstr("norq_main: done:"));
    EXPECT_THAT(first.LastLine(), HasSubstr("登录成功: demo_player UserId = 10001"));
    EXPECT_THAT(first.LastLine(), HasSubstr("exit code 0"));

    const Outcome second = Start({});  // no answer on the input: consent is remembered
    EXPECT_EQ(second.status, 0) << second.output;
    EXPECT_THAT(second.output, Not(HasSubstr("用户协议")));
    EXPECT_TRUE(second.InOrder({"正在下载游戏资源", "100%", "登录成功"})) << second.output;  // the cache starts empty
    EXPECT_THAT(second.LastLine(), HasSubstr("exit code 0"));
}

// Runs sharing one state folder, started together: their preference writes and content
// downloads never meet. The first pair both answer the consent question.
TEST_F(MainJob, RunsStartedTogetherOnOneStateFolderAllSucceed) {
    for (int pair = 0; pair < 4; ++pair) {
        SCOPED_TRACE("pair " + std::to_string(pair));
        for (const Outcome& run : StartTogether(2, pair == 0 ? std::vector<std::string>{"--consent=agree"}
                                                             : std::vector<std::string>{})) {
            EXPECT_EQ(run.status, 0) << run.output;
            EXPECT_THAT(run.output, HasSubstr("登录成功")) << run.output;
        }
    }
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(Data())) left.push_back(entry.path().filename().string());
    EXPECT_THAT(left, ::testing::ElementsAre("preferences.json"));  // no cache or temporary file stays
}

TEST_F(MainJob, DisagreeingQuitsWithTwoAndIsAskedAgain) {
    const Outcome refused = Start({"--consent=disagree"});
    EXPECT_EQ(refused.status, 2) << refused.output;
    EXPECT_THAT(refused.output, Not(HasSubstr("正在下载")));
    EXPECT_THAT(refused.output, Not(HasSubstr("登录成功")));
    EXPECT_THAT(refused.LastLine(), HasSubstr("consent refused (--consent=disagree); exit code 2"));

    const Outcome asked = Start({});  // nothing stored: asked again, no answer is a refusal
    EXPECT_EQ(asked.status, 2) << asked.output;
    EXPECT_THAT(asked.output, HasSubstr("用户协议"));
    EXPECT_THAT(asked.output, HasSubstr("the input ended before an answer to the consent question: counted as a refusal"));
    EXPECT_THAT(asked.LastLine(), HasSubstr("exit code 2"));
}

// Consent stored by an earlier run, refused now: nothing of the start-up runs (the
// channel SDK's set-up, which the data-point hook brings, prints its line).
TEST_F(MainJob, DisagreeingAfterAnEarlierConsentStartsNothing) {
    ASSERT_EQ(Start({"--consent=agree"}).status, 0);
    const Outcome refused = Start({"--consent=disagree"});
    EXPECT_EQ(refused.status, 2) << refused.output;
    EXPECT_THAT(refused.output, Not(HasSubstr("False"))) << refused.output;
    EXPECT_THAT(refused.output, Not(HasSubstr("Asset:")));
    EXPECT_THAT(refused.LastLine(), HasSubstr("consent refused (--consent=disagree); exit code 2"));
}

TEST_F(MainJob, AnOutdatedRecordOpensTheDownloadPageAndQuitsWithThree) {
    const fs::path content = Variant([](auto& bundles) {
        const std::string record = R"({"version": "9.0.0.0", "state": 3, "Hosts": ["127.0.0.1"]})";
        Asset(bundles, "/version.asset").bytes.assign(record.begin(), record.end());
    });
    const Outcome run = Start({"--consent=agree"}, content);
    EXPECT_EQ(run.status, 3) << run.output;
    EXPECT_THAT(run.output, HasSubstr("版本已过时！, 当前版本 ： 1.0 ， 目标版本 ： 9.0.0.0"));
    EXPECT_THAT(run.output, Not(HasSubstr("正在下载")));
    EXPECT_THAT(run.output, Not(HasSubstr("LoadMetadataForAOTAssembly")));
    EXPECT_THAT(run.LastLine(), HasSubstr("older than the version record (/version.asset) accepts"));
    EXPECT_THAT(run.LastLine(), HasSubstr("exit code 3"));
}

TEST_F(MainJob, AMalformedVersionRecordIsNamedAndEndsTheRunWithOne) {
    for (const std::string record : {R"({"version": "1.0.0.0", "state": )", R"({"version": 7, "state": 3})",
                                     R"({"version": "1.0.0.0", "state": "Release"})", R"([1])",
                                     R"({"version": "1.x", "state": 3, "Hosts": ["127.0.0.1"]})"}) {
        SCOPED_TRACE(record);
        const fs::path content = Variant([&](auto& bundles) {
            Asset(bundles, "/version.asset").bytes.assign(record.begin(), record.end());
        });
        const Outcome run = Start({"--consent=agree"}, content);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_THAT(run.output, HasSubstr("未处理的错误"));
        EXPECT_THAT(run.LastLine(), HasSubstr("\"/version.asset\"")) << run.output;
        EXPECT_THAT(run.LastLine(), HasSubstr("exit code 1"));
        EXPECT_THAT(run.output, Not(HasSubstr("正在下载")));
        std::error_code ignored;
        fs::remove_all(Data(), ignored);
    }
}

TEST_F(MainJob, ATamperedModuleIsRefusedBeforeAnyOfItRuns) {
    const fs::path content = Variant([](auto& bundles) {
        auto& module = Asset(bundles, "/hotfixproject_dll.bytes").bytes;
        module[module.size() / 2] ^= 0x01;
    });
    const Outcome run = Start({"--consent=agree"}, content);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_THAT(run.output, HasSubstr("hot-update module refused"));
    EXPECT_THAT(run.output, Not(HasSubstr("[Info Hotfix]")));
    EXPECT_THAT(run.output, Not(HasSubstr("登录成功")));
    EXPECT_THAT(run.LastLine(), HasSubstr("hot-update module refused"));
    EXPECT_THAT(run.LastLine(), HasSubstr("exit code 1"));
}

TEST_F(MainJob, AStoreThatCannotDeliverEndsTheRunWithOne) {
    for (const bool truncated : {false, true}) {
        SCOPED_TRACE(truncated ? "truncated bundle" : "unreachable store");
        const fs::path content = Variant([](auto&) {});
        for (const auto& entry : fs::directory_iterator(content / "remote")) {
            if (truncated) {
                fs::resize_file(entry.path(), fs::file_size(entry.path()) / 2);
            } else {
                fs::remove(entry.path());
            }
        }
        const Outcome run = Start({"--consent=agree"}, content);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_TRUE(run.InOrder({"正在下载游戏资源", "Complete", "[Error 主工程]", "未处理的错误"})) << run.output;
        EXPECT_THAT(run.output, Not(HasSubstr("下載完成")));
        EXPECT_THAT(run.output, Not(HasSubstr("登录成功")));
        EXPECT_THAT(run.LastLine(), HasSubstr("the start-up stopped on an error: System.IO.IOException"));
        EXPECT_THAT(run.LastLine(), HasSubstr("exit code 1"));
        std::error_code ignored;
        fs::remove_all(Data(), ignored);
    }
}

// A UDP port held by this test: the main job's server cannot listen there.
class HeldPort {
public:
    HeldPort() : fd_(::socket(AF_INET, SOCK_DGRAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("no UDP port for the test");
        }
        port_ = ntohs(address.sin_port);
    }
    ~HeldPort() { ::close(fd_); }
    uint16_t Port() const { return port_; }

private:
    int fd_;
    uint16_t port_ = 0;
};

TEST_F(MainJob, AServerPortInUseEndsTheRunWithOneBeforeTheStartUp) {
    const HeldPort held;
    const Outcome run = Start({"--consent=agree", "--server-port=" + std::to_string(held.Port())});
    EXPECT_EQ(run.status, 1) << run.output;
    const std::string port = std::to_string(held.Port());
    EXPECT_THAT(run.output, HasSubstr("cannot listen on UDP port " + port + " of 127.0.0.1: System.Net.Sockets.SocketException"));
    EXPECT_THAT(run.LastLine(), HasSubstr("cannot listen on UDP port " + port + " (Address already in use)"));
    EXPECT_THAT(run.LastLine(), HasSubstr("--server-port="));
    EXPECT_THAT(run.LastLine(), HasSubstr("exit code 1"));
    EXPECT_THAT(run.output, Not(HasSubstr("正在检查游戏资源")));
}

TEST_F(MainJob, ABadOptionIsNamedAndEndsTheRunWithSixtyFour) {
    for (const auto& [option, named] : std::vector<std::pair<std::string, std::string>>{
             {"--colour=red", "unknown option '--colour=red'"},
             {"--timeout=0", "--timeout wants"},
             {"--server-port=70000", "--server-port wants a port from 0 to 65535, not '70000'"},
             {"--server-port=12x", "not '12x'"},
             {"--server-port= 5", "not ' 5'"},
             {"--timeout=+5", "not '+5'"},
             {"--content=", "--content wants a folder"}}) {
        SCOPED_TRACE(option);
        const Outcome run = Start({option});
        EXPECT_EQ(run.status, 64) << run.output;
        EXPECT_THAT(run.output, HasSubstr("usage: norq_main"));
        EXPECT_THAT(run.LastLine(), HasSubstr(named));
        EXPECT_THAT(run.LastLine(), HasSubstr("exit code 64"));
    }
}

}  // namespace

namespace {

// Stopped by a signal, the run ends the normal way: the summary names the signal, the
// exit code is 128 + the signal, and the content cache is gone. A download of some
// seconds leaves time to stop it midway. The start-up methods then suspended on the
// download stay allocated at exit (a coroutine frame is never freed by its pending
// promise), so the leak check is off for these runs.
TEST_F(MainJob, AStopSignalEndsTheRunWithItsSummaryAndRemovesTheCache) {
    const fs::path content = Variant([](auto& bundles) {
        for (auto& b : bundles) {
            if (!b.remote) continue;
            std::mt19937 random(7);
            Norq::Platform::PackAsset filler;
            filler.key = "/filler.bytes";
            filler.internalId = "Assets/Game/filler.bytes";
            filler.bytes.resize(8 << 20);
            for (auto& byte : filler.bytes) byte = static_cast<uint8_t>(random());
            b.assets.push_back(std::move(filler));
            return;
        }
    });
    for (const auto& [signal, name] : std::vector<std::pair<int, std::string>>{
             {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}}) {
        SCOPED_TRACE(name);
        const char* asan = std::getenv("ASAN_OPTIONS");
        auto run = Spawn({"--consent=agree"}, content, false,
                         {"ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":detect_leaks=0"});
        ASSERT_TRUE(run->WaitFor("正在下载游戏资源"));
        run->Signal(signal);
        const Outcome& outcome = run->Finish();
        EXPECT_EQ(outcome.status, 128 + signal) << outcome.output;
        EXPECT_THAT(outcome.output, Not(HasSubstr("登录成功")));
        EXPECT_THAT(outcome.LastLine(), HasSubstr("norq_main: stopped: interrupted by " + name + "; exit code " +
                                                  std::to_string(128 + signal)));
        EXPECT_THAT(LeftInTmp(), ::testing::IsEmpty());
    }
}

// Ctrl-C at the consent question: no cache was made, and the summary still comes.
TEST_F(MainJob, InterruptingTheConsentQuestionEndsTheRunWithItsSummary) {
    auto run = Spawn({}, NORQ_DEMO_CONTENT, true);
    ASSERT_TRUE(run->WaitFor("用户协议"));
    run->Signal(SIGINT);
    const Outcome& outcome = run->Finish();
    EXPECT_EQ(outcome.status, 130) << outcome.output;
    EXPECT_THAT(outcome.output, Not(HasSubstr("the input ended")));
    EXPECT_THAT(outcome.LastLine(), HasSubstr("interrupted by SIGINT before the start-up; exit code 130"));
    EXPECT_THAT(LeftInTmp(), ::testing::IsEmpty());
}

TEST_F(MainJob, AMissingTemporaryFolderIsNamed) {
    const fs::path missing = Tmp() / "missing";
    Child run(Arguments({"--consent=agree"}, NORQ_DEMO_CONTENT), missing.string(), false);
    const Outcome& outcome = run.Finish();
    EXPECT_EQ(outcome.status, 1) << outcome.output;
    EXPECT_THAT(outcome.LastLine(), HasSubstr("cannot make the run's content cache folder in " + missing.string() +
                                              " (named by $TMPDIR): No such file or directory; exit code 1"));
}

}  // namespace
