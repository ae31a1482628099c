#include <gtest/gtest.h>

#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "devtools/debug/debug_info.h"
#include "devtools/debug/game_helper.h"
#include "platform/engine/application.h"
#include "platform/engine/frame_driver.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/input/input.h"
#include "platform/log/engine_log.h"

using Main::MainProject::DebugInfo;
using MarletEngine::SceneObject;
using MarletEngine::UI::Text;
using Strings = std::vector<std::string>;

namespace {

struct OverlayRig {
    Norq::Platform::VirtualFrameDriver driver;  // 2024-01-01 00:00:00, local = UTC
    std::shared_ptr<SceneObject> object = SceneObject::Create("Debug");
    std::shared_ptr<Text> uid = MakeText("UID: #");
    std::shared_ptr<Text> ping = MakeText("ping # ms (#)");
    std::shared_ptr<Text> time = MakeText("#");
    ~OverlayRig() { DebugInfo::ResetForTests(); }

    static std::shared_ptr<Text> MakeText(const std::string& templ) {
        auto text = SceneObject::Create("Text")->AddComponent<Text>();
        text->SetText(templ);
        return text;
    }
    // The overlay wakes when added to the active object.
    std::shared_ptr<DebugInfo> Wake(bool withPing = true) {
        object->SetActive(false);
        auto overlay = object->AddComponent<DebugInfo>();
        overlay->uidText = uid;
        overlay->pingText = withPing ? ping : nullptr;
        overlay->timeText = time;
        object->SetActive(true);
        return overlay;
    }
};

TEST(DebugInfoTest, EveryPlaceholderTakesTheValueAndEachWriteStartsFromTheTemplate) {
    OverlayRig rig;
    rig.Wake();
    DebugInfo::SetUid(-42);
    DebugInfo::SetPing(30);
    EXPECT_EQ(rig.uid->GetText(), "UID: -42");
    EXPECT_EQ(rig.ping->GetText(), "ping 30 ms (30)");
    DebugInfo::SetPing(7);
    EXPECT_EQ(rig.ping->GetText(), "ping 7 ms (7)");
    EXPECT_EQ(rig.uid->GetText(), "UID: -42");
    EXPECT_EQ(rig.time->GetText(), "#");  // the clock has not written yet
}

TEST(DebugInfoTest, ATemplateWithoutPlaceholderIsWrittenBackUnchanged) {
    OverlayRig rig;
    rig.uid->SetText("no value here");
    rig.Wake();
    DebugInfo::SetUid(5);
    EXPECT_EQ(rig.uid->GetText(), "no value here");
}

TEST(DebugInfoTest, TheClockWritesOnceASecondOfScaledTime) {
    OverlayRig rig;
    rig.time->SetText("time #");
    rig.Wake();
    rig.driver.StepFrames(3, 0.25f);
    EXPECT_EQ(rig.time->GetText(), "time #");
    rig.driver.Step(0.25f);
    EXPECT_EQ(rig.time->GetText(), "time 01/01/2024 00:00:01");
    rig.driver.StepFrames(4, 0.25f);
    EXPECT_EQ(rig.time->GetText(), "time 01/01/2024 00:00:02");
    // Time scale 0 halts the clock; the static writes still go at once.
    MarletEngine::Time::SetTimeScale(0.0f);
    rig.driver.StepFrames(8, 0.25f);
    EXPECT_EQ(rig.time->GetText(), "time 01/01/2024 00:00:02");
    DebugInfo::SetUid(1);
    EXPECT_EQ(rig.uid->GetText(), "UID: 1");
}

TEST(DebugInfoTest, TheDateFollowsTheHostsCulture) {
    OverlayRig rig;
    auto settings = MarletEngine::Application::Settings();
    settings.culture = "zh-CN";
    MarletEngine::Application::Configure(settings);
    rig.driver.Step(0.5f);
    EXPECT_EQ(DebugInfo::NowText(), "2024/1/1 0:00:00");
}

TEST(DebugInfoTest, DeactivationStopsTheClockForGood) {
    OverlayRig rig;
    rig.Wake();
    rig.object->SetActive(false);
    rig.object->SetActive(true);
    rig.driver.StepFrames(8, 0.25f);
    EXPECT_EQ(rig.time->GetText(), "#");
}

TEST(DebugInfoTest, WithoutALiveOverlayOrTextTheWritesDoNothing) {
    OverlayRig rig;
    DebugInfo::SetUid(3);  // before any overlay woke
    EXPECT_EQ(rig.uid->GetText(), "UID: #");
    rig.Wake(false);  // no ping text: skipped, the overlay still registers
    DebugInfo::SetPing(9);
    DebugInfo::SetUid(3);
    EXPECT_EQ(rig.uid->GetText(), "UID: 3");
    EXPECT_EQ(rig.ping->GetText(), "ping # ms (#)");
    MarletEngine::Object::DestroyImmediate(rig.object);
    DebugInfo::SetUid(4);
    EXPECT_EQ(rig.uid->GetText(), "UID: 3");
}

TEST(GameHelperTest, BinaryTexts) {
    struct Case {
        int64_t value;
        std::string bits;
    } cases[] = {
        {0, "0"},
        {5, "101"},
        {-1, std::string(64, '1')},
        {std::numeric_limits<int64_t>::min(), "1" + std::string(63, '0')},
    };
    for (const auto& c : cases) EXPECT_EQ(GameHelper::LongToBit(c.value), c.bits) << c.value;
}

TEST(GameHelperTest, DebugBitWritesNineGroupsOfFourRightAlignedAsOneErrorLine) {
    struct Case {
        int64_t value;
        std::string text;
    } cases[] = {
        {5, "0000,0000,0000\n0000,0000,0000\n0000,0000,0101\n"},
        {-1, "1111,1111,1111\n1111,1111,1111\n1111,1111,1111\n"},
        {std::numeric_limits<int64_t>::min(), "0000,0000,0000\n0000,0000,0000\n0000,0000,0000\n"},
        {(int64_t{1} << 40) | 0xF, "0000,0000,0000\n0000,0000,0000\n0000,0000,1111\n"},  // bit 40 is cut off
        {int64_t{1} << 35, "1000,0000,0000\n0000,0000,0000\n0000,0000,0000\n"},
    };
    for (const auto& c : cases) {
        Norq::Platform::ScopedLogCapture capture;
        GameHelper::DebugBit(c.value);
        ASSERT_EQ(capture.Sink().Lines().size(), 1u);
        EXPECT_EQ(capture.Sink().Lines()[0].channel, Norq::Platform::LogChannel::Error);
        EXPECT_EQ(capture.Sink().Lines()[0].text, c.text) << c.value;
    }
}

TEST(GameHelperTest, StubsPassThrough) {
    EXPECT_EQ(GameHelper::ToJson(nullptr), std::nullopt);
    EXPECT_EQ(GameHelper::ToJson(std::make_shared<Main::Services::MemoryManager>()), std::nullopt);
    EXPECT_EQ(Main::Tools::ProjectCloneHelper::GetProjectKey("Key"), "Key");
    EXPECT_EQ(Main::Tools::ProjectCloneHelper::GetProjectKey(std::nullopt), std::nullopt);
    EXPECT_FALSE(GameHelper::IsEditor);
}

class ScriptedRandom : public System::Random {
public:
    std::deque<int32_t> ints;
    int32_t Next(int32_t minValue, int32_t) override {
        if (ints.empty()) return minValue;
        const int32_t v = ints.front();
        ints.pop_front();
        return v;
    }
};

TEST(TestScriptTest, EachPressOfATimesTenDelaysAwaitedInTurn) {
    Norq::Platform::ScopedLogCapture capture;
    Norq::Platform::VirtualFrameDriver driver;
    auto random = std::make_shared<ScriptedRandom>();
    random->ints = {2000, 9000, 3000, 2000, 2000, 2000, 2000, 2000, 2000, 2000,   // first press: longest 9 s
                    4000, 4000, 4000, 5000, 4000, 4000, 4000, 4000, 4000, 4000};  // second: longest 5 s
    MarletEngine::Random::SetSource(random);
    auto script = SceneObject::Create("Test")->AddComponent<TestScript>();
    driver.Step(0.05f);
    Norq::Platform::InputInjector::KeyDown(MarletEngine::KeyCode::A);
    driver.Step(0.05f);  // pressed: the first measurement begins
    Norq::Platform::InputInjector::KeyUp(MarletEngine::KeyCode::A);
    driver.StepFrames(20, 0.05f);
    Norq::Platform::InputInjector::KeyDown(MarletEngine::KeyCode::A);
    driver.Step(0.05f);  // a second one, 1.05 s later
    MarletEngine::Object::DestroyImmediate(script->GetSceneObject());  // measurements go on
    driver.StepFrames(200, 0.05f);
    // Each about its longest delay: one frame more, as a delay's continuation is posted
    // back to the main thread.
    EXPECT_EQ(capture.Sink().Texts(), (Strings{"5050", "9050"}));
}

}  // namespace
