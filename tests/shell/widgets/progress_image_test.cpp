/*
 * Checks the mesh that ProgressImage builds for a sliced, partly filled bar, and the border
 * clamping beside it. Bar creates the canvas, rect and sprite and calls Rebuild, after which the
 * tests read vertices and indices straight from the mesh. A sliced bar has three quads side by
 * side: left cap, middle, right cap. Below a threshold fill, the width of both caps divided by the
 * bar width, the caps shrink and the middle is empty; above it the caps keep their size and the
 * middle grows. After a change of colour, type or sprite, Rebuild must run before the mesh is read
 * again.
 */
#include "shell/widgets/progress_image.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/frame_driver.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace {

using MarletEngine::Vector2;
using MarletEngine::Vector4;

// A bar of `width` x 20 (pivot in the middle) under an overlay canvas, showing a 64 x 16
// sprite with the given left and right borders.
struct Bar {
    Norq::Platform::VirtualFrameDriver driver;
    std::shared_ptr<ProgressImage> image;

    Bar(float width, float left, float right, float fill) {
        auto canvas = MarletEngine::SceneObject::Create("Canvas");
        canvas->AddComponent<MarletEngine::Canvas>();
        auto object = MarletEngine::SceneObject::Create("Bar");
        auto rect = object->AddComponent<MarletEngine::RectTransform>();
        rect->SetParent(canvas->GetTransform(), false);
        // With the pivot in the middle a width of 200 runs from x -100 to 100, and the height of
        // 20 from y -10 to 10.
        rect->SetSizeDelta({width, 20});
        image = object->AddComponent<ProgressImage>();
        image->SetSprite(MarletEngine::Sprite::Create(std::make_shared<MarletEngine::Texture2D>("bar", 64, 16),
                                                      {0, 0, 64, 16}, {0.5f, 0.5f}, 100.0f, {left, 0, right, 0}));
        image->SetImageType(MarletEngine::UI::Image::Type::Sliced);
        image->SetFillAmount(fill);
        image->Rebuild();
    }
    const std::vector<MarletEngine::UI::UIVertex>& Vertices() const { return image->GetMesh().vertices; }
    // The four horizontal stops and u stops: the left corners of the three quads, then
    // the right corner of the last.
    std::vector<float> XStops() const {
        const auto& v = Vertices();
        // Each quad has four vertices, so the quads start at 0, 4 and 8, and vertex 10 is the far
        // corner of the third. The mesh must hold 12 vertices, so callers check the size first.
        return {v[0].position.x, v[4].position.x, v[8].position.x, v[10].position.x};
    }
    std::vector<float> UStops() const {
        const auto& v = Vertices();
        return {v[0].uv0.x, v[4].uv0.x, v[8].uv0.x, v[10].uv0.x};
    }
};

TEST(ProgressImageTest, StopsAcrossTheFill) {
    struct Case {
        const char* name;
        float width, left, right, fill;
        std::vector<float> x, u;
    };
    // Threshold with 16-pixel caps on 200: 32 / 200 = 0.16.
    const std::vector<Case> cases = {
        {"empty", 200, 16, 16, 0.0f, {-100, -100, -100, -100}, {0, 0, 1, 1}},
        {"half the threshold", 200, 16, 16, 0.08f, {-100, -92, -92, -84}, {0, 0.125f, 0.875f, 1}},
        {"at the threshold", 200, 16, 16, 0.16f, {-100, -84, -84, -68}, {0, 0.25f, 0.75f, 1}},
        {"full", 200, 16, 16, 1.0f, {-100, -84, 84, 100}, {0, 0.25f, 0.75f, 1}},
        // Caps of 32 on 20 scale to 10 each: the threshold is 1.
        {"caps wider than the rect", 20, 16, 16, 0.5f, {-10, -5, -5, 0}, {0, 0.078125f, 0.921875f, 1}},
        {"no borders", 200, 0, 0, 0.5f, {-100, -100, 0, 0}, {0, 0, 1, 1}},
        {"zero width", 0, 16, 16, 0.5f, {0, 0, 0, 0}, {0, 0.25f, 0.75f, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bar bar(c.width, c.left, c.right, c.fill);
        // ASSERT ends the test here on a wrong count, before the stops index into the vertices.
        // Three quads have 3 x 4 = 12 vertices and 3 x 6 = 18 indices.
        ASSERT_EQ(bar.Vertices().size(), 12u);
        ASSERT_EQ(bar.image->GetMesh().indices.size(), 18u);
        const auto x = bar.XStops();
        const auto u = bar.UStops();
        for (size_t i = 0; i < 4; ++i) {
            // Zero width would turn a plain division by the width into infinity or NaN, so the
            // stops are checked for that by name.
            EXPECT_TRUE(std::isfinite(x[i]));
            EXPECT_FLOAT_EQ(x[i], c.x[i]) << "x" << i;
            EXPECT_FLOAT_EQ(u[i], c.u[i]) << "u" << i;
        }
        // Full height, v from 0 to 1.
        EXPECT_FLOAT_EQ(bar.Vertices()[0].position.y, -10);
        EXPECT_FLOAT_EQ(bar.Vertices()[1].position.y, 10);
        EXPECT_FLOAT_EQ(bar.Vertices()[0].uv0.y, 0);
        EXPECT_FLOAT_EQ(bar.Vertices()[1].uv0.y, 1);
    }
}

TEST(ProgressImageTest, QuadCornersAndTriangles) {
    // At full fill the middle quad, vertices 4 to 7, spans everything between the two 16-wide
    // caps: -84 to 84.
    Bar bar(200, 16, 16, 1.0f);
    const auto& v = bar.Vertices();
    // min-min, min-max, max-max, max-min.
    EXPECT_EQ(v[4].position, (MarletEngine::Vector3{-84, -10, 0}));
    EXPECT_EQ(v[5].position, (MarletEngine::Vector3{-84, 10, 0}));
    EXPECT_EQ(v[6].position, (MarletEngine::Vector3{84, 10, 0}));
    EXPECT_EQ(v[7].position, (MarletEngine::Vector3{84, -10, 0}));
    EXPECT_EQ(v[6].uv0, (Vector4{0.75f, 1, 0, 0}));
    // Each quad is split along the diagonal from its first to its third corner: 0, 1, 2 and 2, 3,
    // 0, then the same shifted by 4 and by 8.
    EXPECT_THAT(bar.image->GetMesh().indices,
                ::testing::ElementsAre(0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4, 8, 9, 10, 10, 11, 8));
}

TEST(ProgressImageTest, ColourRoundsTiesToEvenAndClamps) {
    Bar bar(200, 16, 16, 1.0f);
    // 0.5 x 255 = 127.5 lies midway between 127 and 128 and goes to the even 128; -1 is raised to
    // 0 and 2 is cut to 255.
    bar.image->SetColor({0.5f, -1.0f, 2.0f, 1.0f});
    bar.image->Rebuild();
    for (const auto& v : bar.Vertices()) EXPECT_EQ(v.color, (MarletEngine::Color32{128, 0, 255, 255}));
}

TEST(ProgressImageTest, OtherTypesAndNoSpriteDrawAsAPlainImage) {
    Bar bar(200, 16, 16, 0.5f);
    for (auto type : {MarletEngine::UI::Image::Type::Simple, MarletEngine::UI::Image::Type::Filled}) {
        bar.image->SetImageType(type);
        bar.image->Rebuild();
        EXPECT_NE(bar.Vertices().size(), 12u);
    }
    // Back to the sliced type, so that the missing sprite is the one reason left for the plain
    // quad of four vertices.
    bar.image->SetImageType(MarletEngine::UI::Image::Type::Sliced);
    bar.image->SetSprite(nullptr);
    bar.image->Rebuild();
    EXPECT_EQ(bar.Vertices().size(), 4u);
}

TEST(ProgressImageTest, ClampBordersToRectIsStrict) {
    struct Case {
        Vector4 border;
        MarletEngine::Rect rect;
        Vector4 clamped;
    };
    // Borders are ordered left, bottom, right, top. In the second case 30 + 10 = 40 on a width of
    // 20 and 6 + 10 = 16 on a height of 8 both give a factor of 0.5.
    const Case cases[] = {
        {{10, 4, 10, 4}, {0, 0, 20, 8}, {10, 4, 10, 4}},   // sums equal the sizes: unchanged
        {{30, 6, 10, 10}, {0, 0, 20, 8}, {15, 3, 5, 5}},   // both axes scaled in proportion
        {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},        // nothing to scale
        {{5, 0, 5, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},        // zero width
    };
    // An axis is scaled when its border sum is greater than its size. With sum and size both 0
    // there is no division, so no NaN can arise; a sum of 10 on width 0 gives the factor 0.
    for (const auto& c : cases) EXPECT_EQ(ProgressImage::ClampBordersToRect(c.border, c.rect), c.clamped);
}

}  // namespace
