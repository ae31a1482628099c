/*
 * Checks how messages are formed from resource keys and arguments, and how the switch behind that
 * choice is read once and then cached. The fixture sets the switch and drops the cached reading
 * together, and its teardown undoes both because they outlive a test. A last test covers the
 * exception raised for disposed objects.
 */
#include <gtest/gtest.h>

#include "container/registration/sr.h"
#include "container/registration/throw_helper.h"
#include "platform/core/app_context.h"
#include "platform/core/exceptions.h"

namespace {

using Norq::SR;

class SRTest : public ::testing::Test {
protected:
    void TearDown() override {
        System::AppContext::ResetSwitches();
        SR::ResetUsingResourceKeys();
    }
    static void UseKeys(bool on) {
        System::AppContext::SetSwitch(SR::UseResourceKeysSwitch, on);
        // Must follow SetSwitch: a reading cached earlier would otherwise hide the new value.
        SR::ResetUsingResourceKeys();
    }
};

TEST_F(SRTest, MessagesAreBareKeysUnlessTheHostAsksForArguments) {
    auto run = [](bool keys) {
        UseKeys(keys);
        return std::vector<std::string>{
            SR::Format("NoConstructorMatch", "A"),
            SR::Format("TypeCannotBeActivated", "A", "B"),
            SR::Format("Key", "A", "", 3),
        };
    };
    // With the switch off the arguments are dropped entirely. With it on they are joined by
    // commas, and an empty one keeps its place: "A", "" and 3 give "Key, A, , 3".
    EXPECT_EQ(run(false), (std::vector<std::string>{"NoConstructorMatch", "TypeCannotBeActivated", "Key"}));
    EXPECT_EQ(run(true), (std::vector<std::string>{"NoConstructorMatch, A", "TypeCannotBeActivated, A, B",
                                                   "Key, A, , 3"}));
}

TEST_F(SRTest, TheSwitchIsReadOnce) {
    UseKeys(true);
    EXPECT_TRUE(SR::UsingResourceKeys());
    // Changed without a reset on purpose, so the cached true must win.
    System::AppContext::SetSwitch(SR::UseResourceKeysSwitch, false);
    EXPECT_TRUE(SR::UsingResourceKeys());
}

TEST_F(SRTest, TheArrayFormFormatsWhateverTheSwitchSays) {
    for (bool keys : {false, true}) {
        UseKeys(keys);
        std::vector<System::FormatArg> args{"scoped", 2};
        // Passing a pointer to the list selects the array form, which fills placeholders. A key
        // without any comes back unchanged, and a null list leaves the placeholders as they are.
        EXPECT_EQ(SR::Format("ScopedInSingletonException", &args), "ScopedInSingletonException");
        EXPECT_EQ(SR::Format("{0} in {1}", &args), "scoped in 2");
        EXPECT_EQ(SR::Format("{0} in {1}", static_cast<const std::vector<System::FormatArg>*>(nullptr)), "{0} in {1}");
    }
}

TEST(ThrowHelper, DisposedIsANullReferenceWithTheDefaultText) {
    try {
        Norq::ThrowHelper::ThrowObjectDisposedException();
        FAIL();
    } catch (const System::NullReferenceException& e) {
        // The expected text is taken from a default-built exception, so the test does not repeat
        // the wording.
        EXPECT_EQ(e.Message(), System::NullReferenceException().Message());
    }
}

}  // namespace
