/*
 * Checks how ConvertCoordinates turns a position text into a fraction of the stage, from an
 * actor's name, an alignment word or a number, and what it does with text that is none of these.
 * The helper keeps its actors and screen size in static state, so each test builds a HelperRig,
 * which resets that state at both ends and captures the log in between.
 */
#include "content/dialogue/dialogue_helper.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <locale>

#include "platform/engine/frame_driver.h"
#include "platform/log/engine_log.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace Main {
namespace {

using MarletEngine::SceneObject;
using MarletEngine::UI::Image;
using Norq::Platform::ScopedLogCapture;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct HelperRig {
    ScopedLogCapture capture;
    HelperRig() { DialogueHelper::Reset(); }
    // The destructor body runs before `capture` is destroyed, so anything this reset logs still
    // lands in the capture.
    ~HelperRig() { DialogueHelper::Reset(); }
    std::vector<std::string> Lines() const { return const_cast<ScopedLogCapture&>(capture).Sink().Texts(); }
};

struct Case {
    const char* raw;
    float value;
};
// googletest finds this by argument-dependent lookup, so it must stay in the namespace of Case;
// without it a failing parameter is shown as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.raw << '"'; }

class Coordinates : public ::testing::TestWithParam<Case> {};

TEST_P(Coordinates, WordsAndNumbersAreFractionsOfTheStage) {
    HelperRig rig;
    EXPECT_FLOAT_EQ(DialogueHelper::ConvertCoordinates(GetParam().raw), GetParam().value);
    EXPECT_THAT(rig.Lines(), IsEmpty());
}

// "LEFT-EDGE" is looked up as "leftedge" and gives 0. Numbers are read from the text as it was
// before that stripping: "1e-1" would otherwise become "1e1", which is 10. Results are not clamped
// to 0..1, as "off-right" and "+2" show.
INSTANTIATE_TEST_SUITE_P(DialogueHelper, Coordinates,
                         ::testing::Values(Case{"Left Edge", 0}, Case{"left_edge", 0}, Case{"LEFT-EDGE", 0},
                                           Case{"bottomedge", 0}, Case{"Lower Edge", 0}, Case{"left", 0.25f},
                                           Case{"Bottom", 0.25f}, Case{"lower", 0.25f}, Case{"Center", 0.5f},
                                           Case{"middle", 0.5f}, Case{"right", 0.75f}, Case{"Upper", 0.75f},
                                           Case{"TOP", 0.75f}, Case{"right edge", 1}, Case{"upper-edge", 1},
                                           Case{"Top_Edge", 1}, Case{"off left", -0.33f}, Case{"off-right", 1.33f},
                                           Case{"l e-f_t", 0.25f},  // every blank, "_" and "-" goes
                                           Case{"-0.5", -0.5f},     // the key "0.5" is no word
                                           Case{"0.42", 0.42f}, Case{"1", 1}, Case{" 0.3 ", 0.3f},
                                           Case{"1e-1", 0.1f}, Case{"+2", 2}));

TEST(DialogueHelper, AnythingElseIsAnErrorLineAndMinusOne) {
    // The whole text has to be a plain decimal number. strtof alone would accept "nan", "inf" and
    // "0x1", and would read "0,5" as 0 by stopping at the comma.
    for (const char* raw : {"nowhere", "", "0,5", "1.2.3", "nan", "inf", "ＬＥＦＴ", "0x1"}) {
        // A new rig for each input keeps the captured log down to that input's single line.
        HelperRig rig;
        EXPECT_EQ(DialogueHelper::ConvertCoordinates(raw), -1.0f) << raw;
        EXPECT_THAT(rig.Lines(), ElementsAre("VN Manager couldn't convert position [" + std::string(raw) +
                                             "]... it must be an alignment (left, center, right, or top, middle, "
                                             "bottom) or a value (like 0.42 as 42%)"));
    }
}

struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST(DialogueHelper, ADecimalCommaLocaleChangesNothing) {
    HelperRig rig;
    // A locale built with an added facet has no name, so making it global leaves the C locale
    // alone; LC_NUMERIC is therefore switched separately below. The new locale owns the facet and
    // deletes it.
    const std::locale before = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string cBefore = std::setlocale(LC_NUMERIC, nullptr);
    // setlocale returns null for a locale that is not installed, so the loop stops at the first
    // name the machine knows.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
        if (std::setlocale(LC_NUMERIC, name)) break;
    }
    const float dot = DialogueHelper::ConvertCoordinates("0.42");
    const float comma = DialogueHelper::ConvertCoordinates("0,42");
    std::setlocale(LC_NUMERIC, cBefore.c_str());
    std::locale::global(before);
    EXPECT_EQ(dot, 0.42f);
    EXPECT_EQ(comma, -1.0f);
}

TEST(DialogueHelper, AnActorNamedExactlyGivesItsImagesXOnEitherAxis) {
    // Declared before the rig so that it is destroyed after it: the rig's final reset empties the
    // actors while the driver still exists.
    Norq::Platform::VirtualFrameDriver driver;
    HelperRig rig;
    auto object = SceneObject::Create("Hero");
    auto image = object->AddComponent<Image>();
    // Only x is used: 270 / 1080 = 0.25 at the default width, and 270 / 540 = 0.5 once the width
    // is halved below. Dividing y instead would give about 0.78.
    image->GetRectTransform()->SetAnchoredPosition({270, 1500});
    DialogueHelper::actors().emplace("Hero", std::make_shared<VNActor>(image, MarletEngine::Vector2{270, 1500}));
    DialogueHelper::actors().emplace("left", std::make_shared<VNActor>(image, MarletEngine::Vector2{270, 1500}));

    EXPECT_FLOAT_EQ(DialogueHelper::ConvertCoordinates("Hero"), 0.25f);
    EXPECT_FLOAT_EQ(DialogueHelper::ConvertCoordinates("left"), 0.25f) << "an actor comes before the words";
    DialogueHelper::SetScreenSize({540, 960});
    EXPECT_FLOAT_EQ(DialogueHelper::ConvertCoordinates("Hero"), 0.5f);
    EXPECT_EQ(DialogueHelper::ConvertCoordinates("hero"), -1.0f) << "the actor's name matches in its own case only";

    MarletEngine::Object::DestroyImmediate(object);
    // The width is still 540 here, so a live actor would give 0.5; 0.25 can only come from the
    // word.
    EXPECT_FLOAT_EQ(DialogueHelper::ConvertCoordinates("left"), 0.25f) << "a destroyed image: the word again";
    EXPECT_EQ(DialogueHelper::ConvertCoordinates("Hero"), -1.0f);

    DialogueHelper::Reset();
    EXPECT_EQ(DialogueHelper::ScreenSize().x, 1080);
    EXPECT_EQ(DialogueHelper::ScreenSize().y, 1920);
    EXPECT_TRUE(DialogueHelper::actors().empty());
}

}  // namespace
}  // namespace Main
