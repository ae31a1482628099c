/*
 * Builds two overlay canvases with mixed components and compares the whole text of UiHost::Dump()
 * with one literal. No frame is stepped: the dump reads the scene as it stands, so a change to the
 * format, the line order or the rectangle arithmetic shows up here.
 */
#include <gtest/gtest.h>

#include "platform/engine/host.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "ui_fixture.h"

using namespace UiTests;
using Norq::Platform::UiHost;
using Norq::Platform::VirtualFrameDriver;

namespace {

TEST(UiDump, ASmallTreeAsText) {
    VirtualFrameDriver driver;
    // Made first but sorted last: the dump must list Main (0) before Top (10), whatever the order
    // of creation.
    auto top = MakeCanvas("Top", 10);
    auto main = MakeCanvas("Main", 0);
    auto window = MakeRect("Window", main->GetTransform(), {0, 100}, {600, 400});
    auto group = window->GetSceneObject()->AddComponent<CanvasGroup>();
    group->SetAlpha(0.5f);
    group->SetBlocksRaycasts(false);
    auto title = MakeGraphic<UI::RichText>("Title", window, {0, 150}, {600, 60});
    title->SetText("背包");
    title->SetFontSize(40);
    auto icon = MakeGraphic("Icon", window, {-200, 0}, {64, 64});
    auto texture = std::make_shared<Texture2D>("atlas", 128, 128);
    auto sprite = Sprite::Create(texture, {0, 0, 64, 64});
    sprite->SetName("bag_icon");
    icon->SetSprite(sprite);
    auto material = std::make_shared<Material>("UI/Fade");
    material->SetName("Fade");
    material->SetFloat("_Size", -1.0f);
    icon->SetMaterial(material);
    auto bar = MakeGraphic("Bar", window, {0, -150}, {400, 20});
    auto slider = bar->GetSceneObject()->AddComponent<UI::Slider>();
    slider->SetValue(0.5f);
    auto hidden = MakeRect("Hidden", window, {0, 0}, {10, 10});
    // An inactive object is left out, so "Hidden" has no line in the expected text.
    hidden->GetSceneObject()->SetActive(false);
    MakeGraphic<UI::Text>("Tip", top->GetTransform(), {0, -900}, {200, 50})->SetText("Tap");

    // Rectangles are the lower left corner and size on a 1080 x 1920 screen. Window is centred at
    // (540, 1060), so it starts at (540 - 300, 1060 - 200) = (240, 860). Its children show the
    // group's alpha and "no-raycast", while the "raycast" after each graphic is that graphic's own
    // flag.
    EXPECT_EQ(UiHost::Dump(),
              "canvas \"Main\" overlay sort 0\n"
              "  Main [0.00, 0.00, 1080.00, 1920.00] alpha 1.00\n"
              "    Window [240.00, 860.00, 600.00, 400.00] alpha 0.50 no-raycast\n"
              "      Title [240.00, 1180.00, 600.00, 60.00] alpha 0.50 no-raycast | RichText \"背包\" size 40.00 raycast\n"
              "      Icon [308.00, 1028.00, 64.00, 64.00] alpha 0.50 no-raycast | Image \"bag_icon\" simple raycast"
              " material \"Fade\" _Size=-1.00\n"
              "      Bar [340.00, 900.00, 400.00, 20.00] alpha 0.50 no-raycast | Image no-sprite simple raycast"
              " | Slider value 0.50 range (0.00, 1.00)\n"
              "canvas \"Top\" overlay sort 10\n"
              "  Top [0.00, 0.00, 1080.00, 1920.00] alpha 1.00\n"
              "    Tip [440.00, 35.00, 200.00, 50.00] alpha 1.00 | Text \"Tap\" size 14.00 raycast\n");
}

}  // namespace
