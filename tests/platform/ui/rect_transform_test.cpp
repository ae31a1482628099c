#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/engine/scene_description.h"
#include "ui_fixture.h"

using namespace UiTests;
using Norq::Platform::VirtualFrameDriver;

namespace {

::testing::AssertionResult Near(Vector3 a, Vector3 b) {
    if (std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f && std::fabs(a.z - b.z) < 1e-3f) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << a.ToString() << " != " << b.ToString();
}

// Under a 1080 x 1920 overlay canvas, whose centre sits at (540, 960).
TEST(UiRectTransform, RectLocalPositionAndCornersFollowAnchorsPivotAndSize) {
    struct Case {
        const char* what;
        Vector2 anchorMin, anchorMax, pivot, sizeDelta, anchored;
        Rect rect;
        Vector3 local, worldMin, worldMax;
    };
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {10, 20},
         {-50, -25, 100, 50}, {10, 20, 0}, {500, 955, 0}, {600, 1005, 0}},
        {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -40}, {0, 0},
         {-530, -940, 1060, 1880}, {0, 0, 0}, {10, 20, 0}, {1070, 1900, 0}},
        {"top-left corner", {0, 1}, {0, 1}, {0, 1}, {200, 100}, {30, -40},
         {0, -100, 200, 100}, {-510, 920, 0}, {30, 1780, 0}, {230, 1880, 0}},
        {"bottom band", {0.25f, 0}, {0.75f, 0}, {0.5f, 0}, {0, 80}, {0, 10},
         {-270, 0, 540, 80}, {0, -950, 0}, {270, 10, 0}, {810, 90, 0}},
    };
    VirtualFrameDriver driver;
    auto canvas = MakeCanvas("Canvas");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto rt = MakeRect("r", canvas->GetTransform(), {}, {});
        rt->SetAnchorMin(c.anchorMin);
        rt->SetAnchorMax(c.anchorMax);
        rt->SetPivot(c.pivot);
        rt->SetSizeDelta(c.sizeDelta);
        rt->SetAnchoredPosition(c.anchored);
        EXPECT_EQ(rt->GetRect(), c.rect);
        EXPECT_TRUE(Near(rt->LocalPosition(), c.local));
        const auto w = rt->GetWorldCorners();
        EXPECT_TRUE(Near(w[0], c.worldMin));
        EXPECT_TRUE(Near(w[2], c.worldMax));
        EXPECT_TRUE(Near(w[1], Vector3(c.worldMin.x, c.worldMax.y, 0))) << "corners go bottom-left, top-left, ...";
    }
}

TEST(UiRectTransform, ChildrenFollowTheParentsRectangle) {
    VirtualFrameDriver driver;
    auto canvas = MakeCanvas("Canvas");
    auto panel = MakeRect("Panel", canvas->GetTransform(), {0, 0}, {400, 300});
    auto fill = MakeRect("Fill", panel, {0, 0}, {-10, -10}, {0, 0}, {1, 1});
    auto corner = MakeRect("Corner", panel, {-5, -5}, {20, 20}, {1, 1}, {1, 1});
    EXPECT_EQ(fill->GetRect(), Rect(-195, -145, 390, 290));
    EXPECT_TRUE(Near(corner->Position(), {540 + 200 - 5, 960 + 150 - 5, 0}));

    panel->SetSizeDelta({600, 500});
    EXPECT_EQ(fill->GetRect(), Rect(-295, -245, 590, 490)) << "a stretched child resizes";
    EXPECT_TRUE(Near(corner->Position(), {540 + 300 - 5, 960 + 250 - 5, 0})) << "a corner child keeps its corner";
    EXPECT_EQ(corner->AnchoredPosition(), Vector2(-5, -5));

    // Writing a position moves the anchored position instead.
    corner->SetPosition({540, 960, 0});
    EXPECT_EQ(corner->AnchoredPosition(), Vector2(-300, -250));
    corner->SetOffsetMin({-310, -260});
    EXPECT_EQ(corner->SizeDelta(), Vector2(20, 20)) << "offsets move the lower-left corner alone";
    EXPECT_EQ(corner->OffsetMax(), Vector2(-290, -240));
}

TEST(UiRectTransform, ReparentingKeepsTheLayoutOrTheWorldPlace) {
    VirtualFrameDriver driver;
    auto canvas = MakeCanvas("Canvas");
    auto left = MakeRect("Left", canvas->GetTransform(), {-200, 0}, {200, 200});
    auto right = MakeRect("Right", canvas->GetTransform(), {200, 0}, {200, 200});
    auto item = MakeRect("Item", left, {0, 0}, {10, 10}, {0, 0}, {0, 0});
    EXPECT_TRUE(Near(item->Position(), {540 - 300, 960 - 100, 0}));

    item->SetParent(right, false);
    EXPECT_EQ(item->AnchoredPosition(), Vector2(0, 0)) << "the layout stays";
    EXPECT_TRUE(Near(item->Position(), {540 + 100, 960 - 100, 0}));

    item->SetParent(left, true);
    EXPECT_TRUE(Near(item->Position(), {540 + 100, 960 - 100, 0})) << "the world place stays";
    EXPECT_EQ(item->AnchoredPosition(), Vector2(400, 0));
}

TEST(UiRectTransform, TemplatesKeepTheirLayoutWhenInstantiatedUnderACanvas) {
    VirtualFrameDriver driver;
    auto canvas = MakeCanvas("Canvas");
    auto tpl = Norq::Platform::SceneDescription::BuildTemplate(nlohmann::json::parse(R"({
        "name": "Window",
        "transform": {"type": "MarletEngine.RectTransform",
                      "fields": {"anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
                                 "sizeDelta": [200, 100], "anchoredPosition": [30, -40]}},
        "children": [{"name": "Fill",
                      "transform": {"type": "MarletEngine.RectTransform",
                                    "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}}}]
    })"));
    auto copy = std::dynamic_pointer_cast<SceneObject>(Object::Instantiate(tpl, canvas->GetTransform(), false));
    auto rt = std::dynamic_pointer_cast<RectTransform>(copy->GetTransform());
    ASSERT_TRUE(rt);
    EXPECT_EQ(rt->AnchoredPosition(), Vector2(30, -40));
    EXPECT_TRUE(Near(rt->GetWorldCorners()[0], {30, 1780, 0}));
    auto fill = std::dynamic_pointer_cast<RectTransform>(rt->GetChild(0));
    EXPECT_TRUE(Near(fill->GetWorldCorners()[2], {230, 1880, 0})) << "the child fills its copied parent";
}

TEST(UiRectTransform, AReplacedTransformKeepsThePlacement) {
    VirtualFrameDriver driver;
    auto o = SceneObject::Create("o");
    o->GetTransform()->SetLocalPosition({5, 6, 7});
    auto child = SceneObject::Create("child");
    auto childRect = child->AddComponent<RectTransform>();
    childRect->SetParent(o->GetTransform(), false);
    childRect->SetAnchoredPosition({1, 2});
    auto rt = o->AddComponent<RectTransform>();
    EXPECT_TRUE(Near(rt->LocalPosition(), {5, 6, 7}));
    EXPECT_EQ(rt->AnchoredPosition(), Vector2(5, 6));
    EXPECT_TRUE(Near(childRect->Position(), {6, 8, 7})) << "the child is placed by its new parent rectangle";
}

TEST(UiRectTransform, ScreenPointsMeetRectanglesOnOverlayAndCameraCanvases) {
    VirtualFrameDriver driver;
    auto camObject = SceneObject::Create("UICamera");
    camObject->GetTransform()->SetPosition({0, 0, -10});
    auto cam = camObject->AddComponent<Camera>();
    cam->SetOrthographic(true);
    cam->SetOrthographicSize(960);  // one world unit per pixel at any distance

    auto overlay = MakeCanvas("Overlay");
    auto onCamera = MakeCanvas("OnCamera", 0, cam);
    EXPECT_TRUE(Near(onCamera->GetTransform()->Position(), {0, 0, 90})) << "plane distance 100 in front";
    EXPECT_TRUE(Near(onCamera->GetTransform()->LossyScale(), {1, 1, 1}));

    for (const auto& canvas : {overlay, onCamera}) {
        SCOPED_TRACE(canvas->Name());
        auto rt = MakeRect("r", canvas->GetTransform(), {10, 20}, {100, 50});
        const auto eventCamera = canvas->EventCamera();
        Vector2 local;
        ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, {550, 980}, eventCamera, local));
        EXPECT_TRUE(Near(local, Vector2(0, 0)));
        EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rt, {505, 960}, eventCamera));
        EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rt, {499, 960}, eventCamera));
        EXPECT_TRUE(Near(RectTransformUtility::WorldToScreenPoint(eventCamera, rt->Position()), Vector2(550, 980)));
    }

    // Half the orthographic size: the camera canvas shrinks to fit the view.
    cam->SetOrthographicSize(480);
    Norq::Platform::UiHost::Layout();
    EXPECT_TRUE(Near(onCamera->GetTransform()->LossyScale(), {0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(std::dynamic_pointer_cast<RectTransform>(onCamera->GetTransform())->GetRect().width, 1080.0f)
        << "canvas units stay screen pixels";
}

}  // namespace
