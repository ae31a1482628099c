// norq_main end to end, as a user runs it: the demo content, or a variant packed from
// the same manifests, and a fresh state folder per test.
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/assets/asset_packer.h"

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
    // Whether the fragments appear on lines in this order.
    bool InOrder(const std::vector<std::string>& fragments) const {
        size_t next = 0;
        for (const auto& line : Lines()) {
            if (next < fragments.size() && line.find(fragments[next]) != std::string::npos) ++next;
        }
        return next == fragments.size();
    }
};

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

class MainJob : public ::testing::Test {
protected:
    MainJob() {
        std::random_device rd;
        root_ = fs::temp_directory_path() / ("norq_main_job_" + std::to_string(::getpid()) + "_" + std::to_string(rd()));
        fs::create_directories(root_);
    }
    ~MainJob() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    fs::path Data() const { return root_ / "data"; }

    Outcome Start(const std::vector<std::string>& args, const fs::path& content = NORQ_DEMO_CONTENT) const {
        std::string command = Quoted(NORQ_MAIN_PROGRAM) + " --data=" + Quoted(Data().string()) +
                              " --content=" + Quoted(content.string()) + " --timeout=60";
        for (const auto& a : args) command += " " + a;
        command += " </dev/null 2>&1";
        Outcome run;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return run;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
        const int raw = ::pclose(pipe);
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return run;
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
    "链接服务器成功 : IP 127.0.0.1 , Post 20481", "登录成功: demo_player UserId = 10001"};

TEST_F(MainJob, StartsUpLogsInAndQuitsThenASecondRunSkipsConsent) {
    const Outcome first = Start({"--consent=agree"});
    EXPECT_EQ(first.status, 0) << first.output;
    EXPECT_TRUE(first.InOrder(kStartUp)) << first.output;
    EXPECT_TRUE(first.InOrder({"0.00Mb / 0.14Mb", "Mb  ... 10%", "Mb  ... 99%"})) << first.output;  // frame by frame
    EXPECT_THAT(first.output, Not(HasSubstr("未处理的错误")));

    const Outcome second = Start({});  // no answer on the input: consent is remembered
    EXPECT_EQ(second.status, 0) << second.output;
    EXPECT_THAT(second.output, Not(HasSubstr("用户协议")));
    EXPECT_TRUE(second.InOrder({"正在下载游戏资源", "100%", "登录成功"})) << second.output;  // the cache starts empty
}

TEST_F(MainJob, DisagreeingQuitsWithTwoAndIsAskedAgain) {
    const Outcome refused = Start({"--consent=disagree"});
    EXPECT_EQ(refused.status, 2) << refused.output;
    EXPECT_THAT(refused.output, Not(HasSubstr("正在下载")));
    EXPECT_THAT(refused.output, Not(HasSubstr("登录成功")));

    const Outcome asked = Start({});  // nothing stored: asked again, no answer is a refusal
    EXPECT_EQ(asked.status, 2) << asked.output;
    EXPECT_THAT(asked.output, HasSubstr("用户协议"));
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
        std::error_code ignored;
        fs::remove_all(Data(), ignored);
    }
}

}  // namespace
