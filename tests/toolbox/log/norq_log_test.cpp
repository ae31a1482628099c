/*
 * Checks the tagged logger from the outside: calls go in through the static NorqLog functions, and
 * the finished lines are read back from a capturing sink. The clock is replaced as well, so stamps
 * can be compared as literal text. Switches and configurations live behind static functions and
 * are reset after each fixture test. Read together, the tests fix the path of an ordinary line:
 * level switch, tag check, level range, OnLogHandle, hook preprocessing, printing, hook
 * post-processing. Data points take a similar path but skip the range and have their own switch.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "platform/core/datetime.h"
#include "platform/log/engine_log.h"
#include "toolbox/log/norq_log.h"

using namespace Norq::Game;
using Norq::Platform::LogChannel;
using Norq::Platform::ScopedLogCapture;

namespace {

// 2024-03-05 14:07:09.1234 local time.
System::DateTime FixedTime() { return System::DateTime(2024, 3, 5, 14, 7, 9, 123).AddTicks(4000); }

class NorqLogTest : public ::testing::Test {
protected:
    // Some tests leave a switch on or a configuration registered; without this reset the Info
    // switch set in MissingTagIsAnArgumentError would silence Info lines in whatever test runs
    // next.
    void TearDown() override { NorqLog::Reset(); }
    ScopedLogCapture capture;
    System::ScopedClock clock{FixedTime(), System::TimeSpan(8, 0, 0)};

    // For tests where the channel does not matter; those that check it read Lines() instead.
    std::vector<std::string> Texts() { return capture.Sink().Texts(); }
};

TEST_F(NorqLogTest, ExactLineOfEachLevel) {
    // The fraction has four digits: 123 ms plus 4000 ticks of 100 ns is 123.4 ms, which prints as
    // 1234. The blanks before the dashes belong to the format.
    const std::string time = "[2024 -03 -05 14:07:09:1234]";
    // There are fewer channels than levels: Debug shares Info, and Fatal shares Error. The level
    // of a line can therefore be told only from its label and colours, which is why the whole text
    // is compared.
    struct Case {
        LogType level;
        LogChannel channel;
        std::string line;
    } cases[] = {
        {LogType::Debug, LogChannel::Info,
         "<color=#48F967>[Debug Init]</color><color=#8BE9FD>" + time + "</color> => <color=#ffffff>abc</color>"},
        {LogType::Info, LogChannel::Info,
         "<color=#8BE9FD>[Info Init]</color><color=#b5af9e>" + time + "</color> => <color=#999999>abc</color>"},
        {LogType::Warning, LogChannel::Warning,
         "<color=#ff8b39>[Warning Init]</color><color=#8BE9FD>" + time + "</color> => <color=#fede5d>abc</color>"},
        {LogType::Error, LogChannel::Error,
         "<color=red>[Error Init]</color><color=#DB6B96>" + time + "</color> => <color=#ff7dd9>abc</color>"},
        {LogType::Fatal, LogChannel::Error,
         "<color=#745c9f>[Fatal Init]</color><color=#DB6B96>" + time + "</color> => <color=#745c9f>abc</color>"},
    };
    for (const auto& c : cases) {
        // Without this the sink would still hold the lines of earlier cases, and the size check
        // below would fail from the second case on.
        capture.Sink().Clear();
        switch (c.level) {
            case LogType::Debug: NorqLog::Debug("Init", "abc"); break;
            case LogType::Info: NorqLog::Info("Init", "abc"); break;
            case LogType::Warning: NorqLog::Warning("Init", "abc"); break;
            case LogType::Error: NorqLog::Error("Init", "abc"); break;
            case LogType::Fatal: NorqLog::Fatal("Init", "abc"); break;
            default: break;
        }
        auto lines = capture.Sink().Lines();
        // ASSERT rather than EXPECT, because lines[0] below must not be read when nothing was
        // printed.
        ASSERT_EQ(lines.size(), 1u) << ToText(c.level);
        EXPECT_EQ(lines[0].text, c.line);
        EXPECT_EQ(lines[0].channel, c.channel) << ToText(c.level);
    }
}

// The stamp's date part is kept between lines: it must follow the clock across minutes,
// days and years, and when the clock is set back.
TEST_F(NorqLogTest, TimeStampFollowsTheClock) {
    // Neighbouring entries differ in the part a stale stamp would get wrong. The first is the last
    // tick of 14:07:59 and must print 9999, cut off and not rounded up; the second is one tick
    // later, in a new minute. The last entry needs its year padded to 0001.
    const System::DateTime instants[] = {
        System::DateTime(2024, 3, 5, 14, 7, 59, 999).AddTicks(9999),
        System::DateTime(2024, 3, 5, 14, 8, 0, 0),
        System::DateTime(2024, 12, 31, 23, 59, 59, 1),
        System::DateTime(2025, 1, 1, 0, 0, 0, 0).AddTicks(1000),
        System::DateTime(2024, 3, 5, 14, 8, 0, 0).AddTicks(-1),  // set back into a kept minute
        System::DateTime(1, 1, 1, 0, 0, 5, 0),
    };
    for (const auto& at : instants) {
        clock.Set(at);
        capture.Sink().Clear();
        NorqLog::Info("Init", "abc");
        // The expected stamp is formatted in full from the instant itself, so a date part wrongly
        // kept from the previous line shows up as a difference. One millisecond gives the fraction
        // 0010, and 1000 ticks give 0001.
        const std::string stamp = "[" + at.ToString("yyyy -MM -dd HH:mm:ss:ffff") + "]";
        auto lines = capture.Sink().Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].text.find(stamp), std::string::npos) << lines[0].text << " lacks " << stamp;
    }
}

// A thread's destructors run after the stamp's own per-thread state was set up: a line
// they write still gets its time.
TEST_F(NorqLogTest, ALineFromAThreadsLastDestructorStillHasItsTime) {
    struct LogsAtExit {
        ~LogsAtExit() { NorqLog::Info("Init", "bye"); }
    };
    // Thread-local objects are destroyed before join returns, so both lines are in the sink when
    // it is read and no further waiting is needed.
    std::thread([] {
        thread_local LogsAtExit atExit;  // made before the first line, so destroyed after
        (void)&atExit;
        NorqLog::Info("Init", "hi");
    }).join();
    auto lines = capture.Sink().Lines();
    ASSERT_EQ(lines.size(), 2u);
    // Index 1 is the line written by the destructor, since "hi" is logged while the thread body
    // still runs.
    EXPECT_NE(lines[1].text.find("[2024 -03 -05 14:07:09:1234]"), std::string::npos) << lines[1].text;
}

// The doubled blank is part of the expected label, so tidying it away breaks this test. A data
// point uses the three colours and the channel of an Info line; only the label tells them apart.
TEST_F(NorqLogTest, DataPointLineHasTwoBlanksAndNullWithoutContext) {
    NorqLog::DataPoint("Game_Start");
    NorqLog::DataPoint("Game_Check_Update", "检查更新");
    auto lines = capture.Sink().Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text,
              "<color=#8BE9FD>[DataPoint  Game_Start]</color><color=#b5af9e>[2024 -03 -05 14:07:09:1234]</color>"
              " => <color=#999999>Null</color>");
    EXPECT_EQ(lines[0].channel, LogChannel::Info);
    EXPECT_NE(lines[1].text.find("[DataPoint  Game_Check_Update]"), std::string::npos);
    EXPECT_NE(lines[1].text.find("<color=#999999>检查更新</color>"), std::string::npos);
}

TEST_F(NorqLogTest, WithoutTimeTheLabelIsFollowedByTheArrow) {
    // The setting is made before the first line, and the later calls find this same configuration
    // by its tag. With the time off the whole coloured stamp segment disappears, not only the text
    // inside it.
    NorqLog::CreateLogConfig("主工程")->SetIsShowTime(false);
    NorqLog::Info("主工程", 42);
    NorqLog::Info("主工程", true);
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           "<color=#8BE9FD>[Info 主工程]</color> => <color=#999999>42</color>",
                           "<color=#8BE9FD>[Info 主工程]</color> => <color=#999999>True</color>",
                       }));
}

TEST_F(NorqLogTest, MessagesOfOtherKinds) {
    auto config = NorqLog::CreateLogConfig("t");
    std::vector<std::string> seen;
    // OnLogHandle receives the bare message text, without label, stamp or colours, which makes it
    // the simplest place to see how each kind of value is converted.
    config->SetOnLogHandle([&](std::string s) { seen.push_back(std::move(s)); });
    // An empty object pointer and a null C string both become the word Null, so a null message is
    // legal where a null tag is an error.
    NorqLog::Info("t", System::ObjectPtr());
    NorqLog::Info("t", static_cast<const char*>(nullptr));
    NorqLog::Error("t", System::InvalidOperationException("broken"));
    // A standard exception is reported under the name System.Exception, while a System exception
    // keeps its own type name in front of the message.
    NorqLog::Error("t", std::runtime_error("plain"));
    NorqLog::Info("t", 1.5);
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0], "Null");
    EXPECT_EQ(seen[1], "Null");
    EXPECT_EQ(seen[2], "System.InvalidOperationException: broken");
    EXPECT_EQ(seen[3], "System.Exception: plain");
    EXPECT_EQ(seen[4], "1.5");
}

TEST_F(NorqLogTest, EmptyTagPrintsNothingButOnLogHandleFires) {
    std::vector<std::string> seen;
    NorqLog::CreateLogConfig("")->SetOnLogHandle([&](std::string s) { seen.push_back(std::move(s)); });
    // The call without a tag argument reaches the handler registered under the empty tag, so both
    // forms share one configuration.
    NorqLog::Info("游戏开始启动");
    NorqLog::Error("", "e");
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(seen, (std::vector<std::string>{"游戏开始启动", "e"}));
}

TEST_F(NorqLogTest, LevelRangeStopsLinesBeforeOnLogHandle) {
    auto config = NorqLog::CreateLogConfig("主工程");
    // Both ends are inclusive: Error is 3 and Fatal is 4, so these two pass while Warning and the
    // levels below it are stopped. The stopped lines do not reach OnLogHandle either.
    config->SetLevelRange({3, 4});
    std::vector<std::string> seen;
    config->SetOnLogHandle([&](std::string s) { seen.push_back(std::move(s)); });
    NorqLog::Debug("主工程", "d");
    NorqLog::Info("主工程", "i");
    NorqLog::Warning("主工程", "w");
    NorqLog::Error("主工程", "e");
    NorqLog::Fatal("主工程", "f");
    EXPECT_EQ(seen, (std::vector<std::string>{"e", "f"}));
    EXPECT_EQ(Texts().size(), 2u);
    // Data points ignore the range.
    config->SetLevelRange({0, 0});
    // The sink was not cleared, so the count goes from the two lines above to three.
    NorqLog::DataPoint("主工程");
    EXPECT_EQ(Texts().size(), 3u);
}

TEST_F(NorqLogTest, Switches) {
    // The general switch covers the levelled lines only: of the next three calls just the data
    // point prints, which gives the count of 1.
    NorqLog::SetIsDisabledALlLog(true);
    NorqLog::Info("a", "x");
    NorqLog::Fatal("a", "x");
    NorqLog::DataPoint("Game_Start");
    EXPECT_EQ(Texts().size(), 1u) << "data points pass IsDisabledALlLog";
    // The switch is tested before the configuration is looked up or created. Reversing that order
    // would fill the registry with tags that never printed anything.
    EXPECT_EQ(NorqLog::GetLogConfig("a"), nullptr) << "a stopped line registers nothing";
    NorqLog::SetIsDisabledDataPointLog(true);
    NorqLog::DataPoint("Game_Start");
    // Still the single line from before, so the second data point was stopped by its own switch.
    EXPECT_EQ(Texts().size(), 1u);
    NorqLog::SetIsDisabledALlLog(false);

    // Pairs each static setter with the level it should silence, so that a setter wired to the
    // wrong flag is caught by the loops below.
    struct Case {
        void (*set)(bool);
        LogType level;
    } cases[] = {
        {NorqLog::SetIsDisabledDebugLog, LogType::Debug},     {NorqLog::SetIsDisabledInfoLog, LogType::Info},
        {NorqLog::SetIsDisabledWarningLog, LogType::Warning}, {NorqLog::SetIsDisabledErrorLog, LogType::Error},
        {NorqLog::SetIsDisabledFatalLog, LogType::Fatal},
    };
    auto write = [](LogType level) {
        switch (level) {
            case LogType::Debug: NorqLog::Debug("a", "x"); break;
            case LogType::Info: NorqLog::Info("a", "x"); break;
            case LogType::Warning: NorqLog::Warning("a", "x"); break;
            case LogType::Error: NorqLog::Error("a", "x"); break;
            default: NorqLog::Fatal("a", "x"); break;
        }
    };
    for (const auto& c : cases) {
        c.set(true);
        // Tries every level against every switch, 25 pairs in all. With the Info switch on, Info
        // must print 0 lines and each of the other four exactly 1.
        for (const auto& other : cases) {
            capture.Sink().Clear();
            write(other.level);
            EXPECT_EQ(Texts().size(), other.level == c.level ? 0u : 1u) << ToText(c.level) << "/" << ToText(other.level);
        }
        // Has to be undone before the next round; otherwise two levels would be silent and the
        // expected counts would be wrong.
        c.set(false);
    }
}

TEST_F(NorqLogTest, ConfigurationsAreRegisteredOnFirstUse) {
    EXPECT_EQ(NorqLog::GetLogConfig("never"), nullptr);
    // Asked twice because a lookup that created the configuration as a side effect would return it
    // the second time.
    EXPECT_EQ(NorqLog::GetLogConfig("never"), nullptr);
    NorqLog::Debug("first", "x");
    auto config = NorqLog::GetLogConfig("first");
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->LogTag(), "first");
    EXPECT_TRUE(config->IsShowTime());
    // The default range lets all five ordinary levels through, from Debug at 0 to Fatal at 4.
    EXPECT_EQ(config->LevelRange(), (LogLevelRange{0, 4}));
    // Creating a tag that already exists returns the registered object, so settings made earlier
    // are kept and pointers held elsewhere stay current.
    EXPECT_EQ(NorqLog::CreateLogConfig("first"), config);
    EXPECT_EQ(NorqLog::GetOrCreateLogConfig("first"), config);

    // No line has been written for these tags in this test, so finding their configurations below
    // shows that Init registers them itself.
    LogTag::Init();
    for (auto tag : {LogTag::Timer, LogTag::GamePlay, LogTag::Task, LogTag::WebNet, LogTag::SceneManager,
                     LogTag::UIManager, LogTag::Audio}) {
        auto c = NorqLog::GetLogConfig(tag);
        ASSERT_NE(c, nullptr) << tag;
        EXPECT_TRUE(c->IsShowOnlyInEditorOrDebug());
    }
    EXPECT_EQ(LogTag::Task, "Norq_Task");
}

TEST_F(NorqLogTest, SenderToServiceOnlyFeedsOnLogHandle) {
    auto config = NorqLog::CreateLogConfig("svc");
    // With this flag set the line ends after OnLogHandle: it is neither printed nor passed to the
    // hook.
    config->SetIsSenderToService(true);
    std::vector<std::string> seen;
    config->SetOnLogHandle([&](std::string s) { seen.push_back(std::move(s)); });
    // Fails the test from the first and last hook steps. The two methods between them just return
    // neutral values, since a normal run would enter through preprocessing.
    struct NeverHook : ILogExpansionCapabilities {
        System::ObjectPtr LogPreprocessing(ABaseLog&, const std::string&, System::ObjectPtr) override {
            ADD_FAILURE() << "hook ran";
            return nullptr;
        }
        void LogPostprocessing(ABaseLog&, const std::string&, System::ObjectPtr) override { ADD_FAILURE(); }
        bool NotPrint() const override { return false; }
        std::string RemakeLog(ABaseLog&, const std::string&, System::ObjectPtr) override { return {}; }
    };
    NorqLog::SetLogExpansionCapabilities(config, std::make_shared<NeverHook>());
    NorqLog::Warning("svc", "to service");
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(seen, std::vector<std::string>{"to service"});
}

// Records every step of the hook.
class RecordingHook : public ILogExpansionCapabilities {
public:
    std::vector<std::string> steps;
    // Differs from every message the tests send, so the recorded steps show whether a step got the
    // original or the preprocessed message.
    System::ObjectPtr replacement = System::Box(std::string("pre"));
    // Makes preprocessing return null, which drops the line: nothing is printed and
    // post-processing does not run.
    bool drop = false;
    bool notPrint = false;
    // Empty means no rewrite, and the logger then falls back to its standard line.
    std::string remade;
    LogConfig* seenConfig = nullptr;  // not owned: the configuration owns the hook

    System::ObjectPtr LogPreprocessing(ABaseLog& log, const std::string& tag, System::ObjectPtr message) override {
        // Only the address is kept, for comparison. A shared pointer would close a cycle between
        // configuration and hook, and neither would be freed.
        seenConfig = log.LogConfig().get();
        steps.push_back("pre " + tag + " " + System::ToText(message));
        return drop ? nullptr : replacement;
    }
    void LogPostprocessing(ABaseLog& log, const std::string& tag, System::ObjectPtr message) override {
        steps.push_back("post " + ToText(log.LogLevel()) + " " + tag + " " + System::ToText(message));
    }
    bool NotPrint() const override {
        // The interface makes NotPrint const, yet the call has to be recorded. The cast is valid
        // because the hooks are created as non-const objects.
        const_cast<RecordingHook*>(this)->steps.push_back("notprint");
        return notPrint;
    }
    std::string RemakeLog(ABaseLog&, const std::string&, System::ObjectPtr message) override {
        steps.push_back("remake " + System::ToText(message));
        return remade;
    }
};

TEST_F(NorqLogTest, HookStepsInOrder) {
    auto hook = std::make_shared<RecordingHook>();
    hook->remade = "whole line";
    // Registers a configuration for each listed tag if there is none yet, which is why the lookup
    // on the next line succeeds.
    NorqLog::SetLogExpansionCapabilities(std::vector<std::string>{"Game_Start", "other"}, hook);
    auto config = NorqLog::GetLogConfig("Game_Start");
    ASSERT_NE(config, nullptr);
    std::vector<std::string> seen;
    // Writes into the hook's own step list, so the position of OnLogHandle relative to the hook
    // steps can be checked too.
    config->SetOnLogHandle([&](std::string s) {
        seen.push_back(s);
        hook->steps.push_back("handle " + s);
    });
    NorqLog::DataPoint("Game_Start", "ctx");
    // OnLogHandle and preprocessing see the original "ctx". Preprocessing returns "pre", and that
    // value is what remaking and post-processing receive.
    EXPECT_EQ(hook->steps, (std::vector<std::string>{"handle ctx", "pre Game_Start ctx", "notprint", "remake pre",
                                                     "post DataPoint Game_Start pre"}));
    // A non-empty remake replaces the complete line, including label, stamp and colours.
    EXPECT_EQ(Texts(), std::vector<std::string>{"whole line"});
    EXPECT_EQ(hook->seenConfig, config.get());
}

TEST_F(NorqLogTest, HookSuppressesRewritesOrSkipsPrinting) {
    auto hook = std::make_shared<RecordingHook>();
    NorqLog::SetLogExpansionCapabilities("h", hook);
    NorqLog::GetLogConfig("h")->SetIsShowTime(false);

    // Empty remake: the standard line of the preprocessed message.
    NorqLog::Info("h", "orig");
    EXPECT_EQ(Texts(), std::vector<std::string>{"<color=#8BE9FD>[Info h]</color> => <color=#999999>pre</color>"});

    // Not printed, post-processing still runs with the preprocessed message.
    capture.Sink().Clear();
    // The first line recorded its steps as well; they must go before the next sequence is
    // compared.
    hook->steps.clear();
    hook->notPrint = true;
    NorqLog::Error("h", "orig");
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(hook->steps, (std::vector<std::string>{"pre h orig", "notprint", "post Error h pre"}));

    // Dropped by preprocessing: no post-processing, but OnLogHandle saw the original.
    std::vector<std::string> seen;
    NorqLog::GetLogConfig("h")->SetOnLogHandle([&](std::string s) { seen.push_back(std::move(s)); });
    hook->steps.clear();
    hook->drop = true;
    NorqLog::Info("h", "orig");
    EXPECT_TRUE(Texts().empty());
    // Preprocessing is the only step left: NotPrint is not even asked once the message is null.
    EXPECT_EQ(hook->steps, std::vector<std::string>{"pre h orig"});
    EXPECT_EQ(seen, std::vector<std::string>{"orig"});
}

TEST_F(NorqLogTest, HookRemovedWhilePrintingSkipsPostprocessing) {
    class Removing : public RecordingHook {
    public:
        std::string RemakeLog(ABaseLog& log, const std::string& tag, System::ObjectPtr message) override {
            // Takes the hook off its configuration while the hook is running. The logger must look
            // at the configuration again before post-processing, and the object must outlive this
            // call; here the test's own pointer keeps it alive.
            log.LogConfig()->SetLogExpansionCapabilities(nullptr);
            return RecordingHook::RemakeLog(log, tag, message);
        }
    };
    auto hook = std::make_shared<Removing>();
    NorqLog::SetLogExpansionCapabilities("r", hook);
    NorqLog::Info("r", "m");
    // There is no "post" step, yet one line is printed: the base RemakeLog returned an empty text,
    // so the standard line was used.
    EXPECT_EQ(hook->steps, (std::vector<std::string>{"pre r m", "notprint", "remake pre"}));
    EXPECT_EQ(Texts().size(), 1u);
}

TEST_F(NorqLogTest, MissingTagIsAnArgumentError) {
    const char* missing = nullptr;
    EXPECT_THROW(NorqLog::Info(missing, "m"), System::ArgumentNullException);
    EXPECT_THROW(NorqLog::DataPoint(missing), System::ArgumentNullException);
    EXPECT_THROW(NorqLog::CreateLogConfig(missing), System::ArgumentNullException);
    EXPECT_THROW(NorqLog::GetLogConfig(nullptr), System::ArgumentNullException);
    // A stopped line never looks at the tag.
    NorqLog::SetIsDisabledInfoLog(true);
    // The level switch comes before the tag check, so the same call that threw above now returns
    // quietly.
    EXPECT_NO_THROW(NorqLog::Info(missing, "m"));
    EXPECT_TRUE(Texts().empty());
}

TEST_F(NorqLogTest, ErrorsOfTheCallbackReachTheCaller) {
    NorqLog::CreateLogConfig("x")->SetOnLogHandle([](std::string) { throw System::InvalidOperationException("cb"); });
    EXPECT_THROW(NorqLog::Info("x", "m"), System::InvalidOperationException);
    // The callback runs before printing and its exception is not swallowed, so the caller sees the
    // error and the line is lost.
    EXPECT_TRUE(Texts().empty());
}

TEST(LogRange, IsInRangeBounds) {
    EXPECT_TRUE(NorqLog::IsInRange(LogLevelRange{3, 4}, LogType::Error));
    EXPECT_TRUE(NorqLog::IsInRange(LogLevelRange{3, 4}, LogType::Fatal));
    EXPECT_FALSE(NorqLog::IsInRange(LogLevelRange{3, 4}, LogType::Warning));
    // A data point lies outside even the default range of 0 to 4. Its lines can print only because
    // their path does not apply this check.
    EXPECT_FALSE(NorqLog::IsInRange(LogLevelRange{0, 4}, LogType::DataPoint));
    // Built directly and not registered, so this test needs neither the fixture nor a reset.
    LogConfig config("t");
    EXPECT_TRUE(NorqLog::IsInRange(config, NorqLog::Writer(LogType::Debug)));
    EXPECT_FALSE(NorqLog::IsInRange(config, NorqLog::Writer(LogType::DataPoint)));
}

}  // namespace
