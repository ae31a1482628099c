/*
 * Exercises macros, texts such as Echo#a#b whose first part picks an invoker and whose parts are
 * handed to it. The fixture registers factories for two invokers with MacroControl: Echo, a
 * function that returns something, and Count, an action that returns nothing. A Macro asks the
 * registry for an invoker when its text is set, passes it the parts and later forwards Invoke to
 * it. The tests watch this through the counters and the last pointer that the factories update.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "container/macro/macro.h"
#include "platform/core/exceptions.h"
#include "platform/log/engine_log.h"

namespace Norq::Tests {

// Records what it was given and what it was asked.
class Echo : public AMacroFun {
    NORQ_OBJECT(Echo)
public:
    explicit Echo(int* made) { ++*made; }
    void HandleParameters(const std::vector<std::string>& parameters) override { received = parameters; }
    System::ObjectPtr Invoke(const System::ObjectPtr& sender) override {
        // With a null sender the answer is the last part of the text, so HandleParameters must
        // have run first: back() on an empty vector is undefined.
        return sender ? sender : System::Box(received.back());
    }
    std::vector<std::string> received;
};

class Count : public AMacroAction {
    NORQ_OBJECT(Count)
public:
    // The counter belongs to the fixture and must outlive this object.
    explicit Count(int* calls) : calls_(calls) {}
    void HandleParameters(const std::vector<std::string>&) override {}
    void Invoke(const System::ObjectPtr&) override { ++*calls_; }

private:
    int* calls_;
};

NORQ_TYPE(Norq::Tests::Echo) { b.Base<AMacroFun>(); }
NORQ_TYPE(Norq::Tests::Count) { b.Base<AMacroAction>(); }

namespace {

class MacroTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The factories capture this, and the registry they go into is shared by all the tests.
        // TearDown empties it so that no factory is left pointing at a destroyed fixture.
        MacroControl::AddInvokerInstanceFactory("Echo", [this]() -> System::ObjectPtr {
            // Kept in the fixture too, so a test can look into the very Echo that the macro holds.
            last = std::make_shared<Echo>(&made);
            return last;
        });
        MacroControl::AddInvokerInstanceFactory("Count", [this]() -> System::ObjectPtr {
            return std::make_shared<Count>(&calls);
        });
    }
    void TearDown() override { MacroControl::ResetMacros(); }
    int made = 0;
    int calls = 0;
    std::shared_ptr<Echo> last;
};

TEST_F(MacroTest, TextSplitsAtEveryHash) {
    struct Case {
        const char* text;
        const char* name;
        std::vector<std::string> parts;
    };
    // A text with n hashes gives n + 1 parts, and empty ones are kept: Echo##b# has three hashes
    // and yields Echo, an empty part, b and another empty part. The name itself is the first part
    // the invoker receives.
    const Case cases[] = {
        {"Echo#a#b", "Echo", {"Echo", "a", "b"}},
        {"Echo", "Echo", {"Echo"}},
        {"Echo##b#", "Echo", {"Echo", "", "b", ""}},
        {"Echo#中文#x y", "Echo", {"Echo", "中文", "x y"}},
        {"#a", "", {"", "a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Cleared so that the ASSERT_NE below proves this row built an invoker, rather than
        // finding the one from the row before.
        last = nullptr;
        // From the second row on this registration changes nothing, because the first factory
        // under a name is kept, and that one does the same work.
        MacroControl::AddInvokerInstanceFactory("", [this]() -> System::ObjectPtr {
            last = std::make_shared<Echo>(&made);
            return last;
        });
        Macro macro(c.text);
        EXPECT_EQ(macro.MacroInfo(), c.text);
        EXPECT_EQ(macro.MacroName(), c.name);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->received, c.parts);
    }
}

TEST_F(MacroTest, NewInvokerOnlyForANewText) {
    Macro macro;
    EXPECT_EQ(macro.MacroInfo(), "");
    macro.SetMacroInfo("Echo#1");
    // Setting the same text again must not run the factory, so made stays at 1.
    macro.SetMacroInfo("Echo#1");
    EXPECT_EQ(made, 1);
    macro.SetMacroInfo("");  // keeps the previous macro
    EXPECT_EQ(macro.MacroInfo(), "Echo#1");
    EXPECT_EQ(macro.Invoke<std::string>(nullptr), "1");
    macro.SetMacroInfo("Echo#2");
    EXPECT_EQ(made, 2);
    EXPECT_EQ(macro.Invoke<std::string>(nullptr), "2");
}

TEST_F(MacroTest, FirstFactoryOfANameWins) {
    // SetUp has already registered Echo, so this factory is ignored. If it won, made would stay 0
    // and the lookup below would give null.
    MacroControl::AddInvokerInstanceFactory("Echo", []() -> System::ObjectPtr { return nullptr; });
    Macro macro("Echo#x");
    EXPECT_EQ(made, 1);
    EXPECT_NE(MacroControl::GetInvokerInstance("Echo"), nullptr);
    EXPECT_EQ(MacroControl::GetInvokerInstance("echo"), nullptr);  // ordinal names
}

TEST_F(MacroTest, ActionsAndFunctions) {
    Platform::ScopedLogCapture capture;
    Macro count("Count#x");
    count.Invoke(nullptr);
    count.Invoke(nullptr);
    EXPECT_EQ(calls, 2);
    // The form with a result type needs a function; Count is only an action, so there is nothing
    // to call.
    EXPECT_THROW(count.Invoke<System::ObjectPtr>(nullptr), System::NullReferenceException);
    // The log holds exactly one text at this point, the full type name of the invoker, although
    // count was invoked three times.
    EXPECT_EQ(capture.Sink().Texts(), (std::vector<std::string>{"Norq.Tests.Count"}));

    Macro echo("Echo#x");
    echo.Invoke(nullptr);  // not an action: nothing happens
    auto sender = std::make_shared<Count>(&calls);
    EXPECT_EQ(echo.Invoke<std::shared_ptr<Count>>(sender), sender);
    // Echo hands the sender back unchanged, and a Count is not an Echo, so the cast of the result
    // fails.
    EXPECT_THROW(echo.Invoke<std::shared_ptr<Echo>>(sender), System::InvalidCastException);
    EXPECT_THROW(echo.Invoke<int>(nullptr), System::InvalidCastException);  // a text, not a number
    EXPECT_EQ(capture.Sink().Texts().back(), "Norq.Tests.Echo");
}

TEST_F(MacroTest, MacroWithoutInvoker) {
    MacroControl::AddInvokerInstanceFactory("Empty", []() -> System::ObjectPtr { return nullptr; });
    MacroControl::AddInvokerInstanceFactory("NotAnInvoker", []() -> System::ObjectPtr { return System::Box(1); });
    // One name has no factory and the other has a factory that returns null. Both macros can still
    // be constructed, and the lack of an invoker shows only when a result is asked for.
    for (const char* text : {"Unknown#1", "Empty#1"}) {
        Macro macro(text);
        macro.Invoke(nullptr);  // does nothing
        EXPECT_THROW(macro.Invoke<System::ObjectPtr>(nullptr), System::NullReferenceException);
    }
    Macro macro("Echo#1");
    // The boxed number is rejected before the held invoker is replaced, so the macro goes on
    // answering with the part from Echo#1.
    EXPECT_THROW(macro.SetMacroInfo("NotAnInvoker#2"), System::InvalidCastException);
    EXPECT_EQ(macro.Invoke<std::string>(nullptr), "1");  // the earlier invoker stays
}

}  // namespace
}  // namespace Norq::Tests
