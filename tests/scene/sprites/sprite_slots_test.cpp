#include "scene/sprites/sprite_slots.h"

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/engine/frame_driver.h"
#include "platform/log/engine_log.h"
#include "toolbox/log/norq_log.h"

namespace {

using namespace MarletEngine;
using Main::ShowSprites;
using Main::ShowSpritesInfo;

std::shared_ptr<Sprite> NewSprite(const char* name) {
    auto s = std::make_shared<Sprite>();
    s->SetName(name);
    return s;
}

class ShowSpritesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Norq::Game::NorqLog::Reset();
        auto holder = SceneObject::Create("Row");
        holder->SetActive(false);  // fields are set before the wake, as a scene does
        slots = holder->AddComponent<ShowSprites>();
        for (int i = 0; i < 3; ++i) {
            auto r = SceneObject::Create("Slot")->AddComponent<SpriteRenderer>();
            r->SetSprite(NewSprite("FromScene"));
            slots->spriteRenderers.push_back(r);
        }
        holder->SetActive(true);
    }
    std::shared_ptr<Sprite> At(int i) const { return slots->spriteRenderers[static_cast<size_t>(i)]->GetSprite(); }

    Norq::Platform::VirtualFrameDriver driver;
    std::shared_ptr<ShowSprites> slots;
    std::shared_ptr<Sprite> a = NewSprite("A"), b = NewSprite("B");
};

TEST_F(ShowSpritesTest, WakeEmptiesEverySlot) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(At(i), nullptr) << i;
}

TEST_F(ShowSpritesTest, SetSpritesAppliesInOrderAndLaterRecordWins) {
    slots->SetSprites({});
    slots->SetSprites({{0, a}, {2, a}, {2, b}});
    EXPECT_EQ(At(0), a);
    EXPECT_EQ(At(1), nullptr);
    EXPECT_EQ(At(2), b);
}

TEST_F(ShowSpritesTest, SetSpriteWithoutSpriteEmptiesTheSlot) {
    slots->SetSprite({1, a});
    EXPECT_EQ(At(1), a);
    slots->SetSprite({1, nullptr});
    EXPECT_EQ(At(1), nullptr);
}

TEST_F(ShowSpritesTest, BadIndicesRaiseAfterEarlierRecords) {
    EXPECT_THROW(slots->SetSprite({3, a}), System::IndexOutOfRangeException);
    EXPECT_THROW(slots->SetSprite({-1, a}), System::IndexOutOfRangeException);
    EXPECT_THROW(slots->RemoveSprite(-1), System::IndexOutOfRangeException);
    EXPECT_THROW(slots->SetSprites({{0, a}, {5, b}, {1, b}}), System::IndexOutOfRangeException);
    EXPECT_EQ(At(0), a);
    EXPECT_EQ(At(1), nullptr);
}

TEST_F(ShowSpritesTest, RemovePastTheEndLogsAndChangesNothing) {
    slots->SetSprites({{0, a}, {1, a}, {2, a}});
    Norq::Platform::ScopedLogCapture capture;
    slots->RemoveSprite(3);
    EXPECT_TRUE(capture.Sink().Contains("下标越界 3 , 数组长度 3")) << ::testing::PrintToString(capture.Sink().Texts());
    EXPECT_TRUE(capture.Sink().Contains("获取精灵"));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(At(i), a);
    slots->RemoveSprite(2);
    EXPECT_EQ(At(2), nullptr);
    EXPECT_EQ(At(1), a);
}

TEST_F(ShowSpritesTest, EmptyOrDestroyedRendererIsSkipped) {
    slots->spriteRenderers[0] = nullptr;
    Object::DestroyImmediate(slots->spriteRenderers[1]);
    slots->SetSprites({{0, a}, {1, a}, {2, a}});
    slots->RemoveSprite(0);
    EXPECT_EQ(At(2), a);
}

TEST(SetItemColorAndSprite, StartResetsPlacementOnceAndSetItemFills) {
    Norq::Platform::VirtualFrameDriver driver;
    auto tile = SceneObject::Create("Tile");
    tile->GetTransform()->SetLocalPosition({3, 4, 5});
    tile->GetTransform()->SetLocalScale({2, 2, 2});
    auto item = tile->AddComponent<Main::SetItemColorAndSprite>();
    item->_bg = SceneObject::Create("Bg")->AddComponent<SpriteRenderer>();
    item->_item = SceneObject::Create("Item")->AddComponent<SpriteRenderer>();
    driver.Step();
    EXPECT_EQ(tile->GetTransform()->LocalPosition(), Vector3::zero());
    EXPECT_EQ(tile->GetTransform()->LocalScale(), Vector3::one());

    tile->GetTransform()->SetLocalPosition({1, 1, 0});
    auto sprite = NewSprite("Apple");
    item->SetItem(Color(1, 0, 0, 1), sprite);
    driver.Step();
    EXPECT_EQ(item->_bg->GetColor(), Color(1, 0, 0, 1));
    EXPECT_EQ(item->_item->GetSprite(), sprite);
    EXPECT_EQ(tile->GetTransform()->LocalPosition(), Vector3(1, 1, 0));

    item->_bg = nullptr;  // left empty by the scene: skipped
    item->SetItem(Color(0, 1, 0, 1), nullptr);
    EXPECT_EQ(item->_item->GetSprite(), nullptr);
}

}  // namespace
