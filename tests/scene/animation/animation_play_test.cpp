#include "scene/animation/animation_play.h"

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/engine/frame_driver.h"
#include "platform/log/engine_log.h"

namespace {

using namespace MarletEngine;
using MonoObject::AnimationPlay;

class AnimationPlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto o = SceneObject::Create("Cat");
        player = o->AddComponent<Animation>();
        play = o->AddComponent<AnimationPlay>();
    }
    static std::shared_ptr<AnimationClip> Clip(const char* name) { return std::make_shared<AnimationClip>(name); }

    Norq::Platform::VirtualFrameDriver driver;
    std::shared_ptr<Animation> player;
    std::shared_ptr<AnimationPlay> play;
    std::shared_ptr<AnimationClip> walk = Clip("walk"), run = Clip("run"), idle = Clip("idle");
};

TEST_F(AnimationPlayTest, RegisteredKeyPlaysAndChains) {
    EXPECT_EQ(play->AddAnimationClip("walk", walk)->AddAnimationClip("run", run), play);
    EXPECT_TRUE(play->PlayAnimationClip("run"));
    EXPECT_EQ(player->CurrentClip(), run);
    EXPECT_FALSE(play->PlayAnimationClip("Run"));  // keys are case-sensitive
}

TEST_F(AnimationPlayTest, PendingKeyStartsWhenItsClipArrives) {
    EXPECT_FALSE(play->PlayAnimationClip("walk"));
    EXPECT_EQ(play->PendingKey(), "walk");
    play->AddAnimationClip("run", run);  // another key: nothing starts
    EXPECT_EQ(player->PlayCount(), 0);
    EXPECT_EQ(play->PendingKey(), "walk");
    play->AddAnimationClip("walk", walk);
    EXPECT_EQ(player->CurrentClip(), walk);
    EXPECT_FALSE(play->PendingKey());
}

TEST_F(AnimationPlayTest, OnlyTheLastUnregisteredKeyIsPending) {
    play->PlayAnimationClip("walk");
    play->PlayAnimationClip("run");
    play->AddAnimationClip("walk", walk);
    EXPECT_EQ(player->PlayCount(), 0);
    play->AddAnimationClip("run", run);
    EXPECT_EQ(player->CurrentClip(), run);
}

TEST_F(AnimationPlayTest, SuccessfulPlayClearsAnotherPendingKey) {
    play->AddAnimationClip("walk", walk);
    play->PlayAnimationClip("run");
    EXPECT_TRUE(play->PlayAnimationClip("walk"));
    EXPECT_FALSE(play->PendingKey());
    play->AddAnimationClip("run", run);
    EXPECT_EQ(player->CurrentClip(), walk);
}

TEST_F(AnimationPlayTest, EmptyKeyPlaysDirectlyButNeverFromPending) {
    play->PlayAnimationClip("");
    EXPECT_EQ(play->PendingKey(), "");
    play->AddAnimationClip("", idle);
    EXPECT_EQ(player->PlayCount(), 0);
    EXPECT_TRUE(play->PlayAnimationClip(""));
    EXPECT_EQ(player->CurrentClip(), idle);
}

TEST_F(AnimationPlayTest, DuplicateKeyKeepsTheFirstClipAndLogs) {
    play->AddAnimationClip("walk", walk);
    Norq::Platform::ScopedLogCapture capture;
    play->AddAnimationClip("walk", run);
    ASSERT_EQ(capture.Sink().Lines().size(), 1u);
    EXPECT_EQ(capture.Sink().Lines()[0].channel, Norq::Platform::LogChannel::Error);
    EXPECT_EQ(capture.Sink().Lines()[0].text, "重复的Animation Key walk , animation run");
    play->PlayAnimationClip("walk");
    EXPECT_EQ(player->CurrentClip(), walk);
}

TEST_F(AnimationPlayTest, SetIdleStartsAtOnceEvenForARegisteredKey) {
    play->SetIdle("idle", idle);
    EXPECT_EQ(player->CurrentClip(), idle);
    EXPECT_EQ(player->PlayCount(), 1);

    Norq::Platform::ScopedLogCapture capture;
    play->SetIdle("idle", run);
    EXPECT_EQ(player->CurrentClip(), run);
    EXPECT_TRUE(capture.Sink().Contains("重复的Animation Key idle , animation run"));
    play->PlayAnimationClip("idle");
    EXPECT_EQ(player->CurrentClip(), idle);
}

TEST_F(AnimationPlayTest, SetIdleOfThePendingKeyStartsItTwice) {
    play->PlayAnimationClip("idle");
    play->SetIdle("idle", idle);
    EXPECT_EQ(player->PlayCount(), 2);
    EXPECT_FALSE(play->PendingKey());
}

TEST_F(AnimationPlayTest, MissingKeyIsAnArgumentError) {
    EXPECT_THROW(play->AddAnimationClip(std::nullopt, walk), System::ArgumentNullException);
    EXPECT_THROW(play->PlayAnimationClip(std::nullopt), System::ArgumentNullException);
    EXPECT_THROW(play->SetIdle(std::nullopt, walk), System::ArgumentNullException);
}

TEST_F(AnimationPlayTest, DestroyedPlayerAnswersFalseAndRemembersNothing) {
    play->AddAnimationClip("walk", walk);
    Object::DestroyImmediate(player);
    EXPECT_FALSE(play->PlayAnimationClip("walk"));
    EXPECT_FALSE(play->PlayAnimationClip("run"));
    EXPECT_FALSE(play->PendingKey());
}

TEST(AnimationPlayWithoutPlayer, RegistersButNeverPlays) {
    Norq::Platform::VirtualFrameDriver driver;
    auto play = SceneObject::Create("Statue")->AddComponent<AnimationPlay>();
    auto clip = std::make_shared<AnimationClip>("walk");
    EXPECT_EQ(play->AddAnimationClip("walk", clip), play);
    EXPECT_FALSE(play->PlayAnimationClip("walk"));
    EXPECT_FALSE(play->PlayAnimationClip(std::nullopt));  // no player: no map lookup either
    play->SetIdle("idle", clip);  // skipped without a player
}

}  // namespace
