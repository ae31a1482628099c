/*
 * Checks the data behind drawn elements: colours, sprite coordinates, material parameters, meshes,
 * text lines, grid layout, and components loaded from a description. Meshes are tested in two
 * ways. Some tests call Rebuild() themselves and look at the vertices at once; others step the
 * driver and count how often the layout phase rebuilds a graphic that was marked dirty. Most
 * expected numbers follow from the sizes set in the same test, on a screen whose centre is (540,
 * 960).
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/engine/scene_description.h"
#include "platform/ui/layout.h"
#include "platform/ui/selectable.h"
#include "platform/ui/sprite_renderer.h"
#include "platform/ui/text.h"
#include "ui_fixture.h"

using namespace UiTests;
using Norq::Platform::VirtualFrameDriver;

namespace {

// The texture is 256 x 128, not square, so mixing up width and height in a coordinate gives a
// wrong result. The border is left, bottom, right, top in pixels, and none by default.
std::shared_ptr<Sprite> MakeSprite(const std::string& name, Rect rect, Vector4 border = {}) {
    auto texture = std::make_shared<Texture2D>("atlas", 256, 128);
    auto s = Sprite::Create(texture, rect, {0.5f, 0.5f}, 100.0f, border);
    s->SetName(name);
    return s;
}

// Gives the distinct x positions of a mesh in rising order, that is, its column edges. Values are
// compared exactly, so vertices on one edge must come out as the very same float.
std::vector<float> Xs(const UI::UIMesh& mesh) {
    std::vector<float> xs;
    for (const auto& v : mesh.vertices) {
        if (std::find(xs.begin(), xs.end(), v.position.x) == xs.end()) xs.push_back(v.position.x);
    }
    std::sort(xs.begin(), xs.end());
    return xs;
}

TEST(UiColor, ConvertsTo8BitWithTiesToEven) {
    struct Case {
        float in;
        uint8_t out;
    } cases[] = {{0.5f, 128}, {-1.0f, 0}, {2.0f, 255}, {1.0f / 255.0f, 1}, {0.0f, 0}, {1.0f, 255}};
    for (const auto& c : cases) EXPECT_EQ(Color32::From({c.in, c.in, c.in, c.in}).r, c.out) << c.in;
}

TEST(UiSprite, TextureCoordinatesAndAtlasCopies) {
    auto s = MakeSprite("Btn", {64, 32, 64, 32}, {8, 4, 8, 4});
    // Stored as left, bottom, right, top: 64/256, 32/128, 128/256 and 64/128. The inner
    // coordinates move each side in by its border, so the left is (64 + 8)/256 and the right (128
    // - 8)/256.
    EXPECT_EQ(s->OuterUV(), Vector4(0.25f, 0.25f, 0.5f, 0.5f));
    EXPECT_EQ(s->InnerUV(), Vector4(72.0f / 256, 36.0f / 128, 120.0f / 256, 60.0f / 128));

    SpriteAtlas atlas;
    atlas.Add(s);
    atlas.Add(MakeSprite("Icon", {0, 0, 32, 32}));
    EXPECT_EQ(atlas.SpriteCount(), 2);
    // One slot for two sprites: the list is filled, not grown. What it receives is a new object
    // with "(Clone)" added to its name, while GetSprite() looks up the name without that suffix.
    std::vector<std::shared_ptr<Sprite>> out(1);
    EXPECT_EQ(atlas.GetSprites(out), 1) << "as many as the array holds";
    ASSERT_TRUE(out[0]);
    EXPECT_EQ(out[0]->Name(), "Btn(Clone)");
    EXPECT_NE(out[0], s);
    EXPECT_EQ(out[0]->GetRect(), s->GetRect());
    EXPECT_EQ(atlas.GetSprite("Icon")->Name(), "Icon(Clone)");
    EXPECT_EQ(atlas.GetSprite("None"), nullptr);

    Object::DestroyImmediate(s);
    // The local pointer still holds the memory, so being alive is a state of the object and not
    // the same as a non-null pointer.
    EXPECT_FALSE(Alive(s));
}

TEST(UiMaterial, ParametersByNameAndId) {
    Material m("UI/Mask");
    const int32_t id = Shader::PropertyToID("_Size");
    EXPECT_EQ(Shader::PropertyToID("_Size"), id) << "ids are fixed for the run";
    // Reading a parameter that was never set gives 0, so only HasProperty() tells "unset" from
    // "set to 0".
    EXPECT_FALSE(m.HasProperty(id));
    EXPECT_EQ(m.GetFloat("_Size"), 0.0f);
    // Set by id and read back by name below: both lead to the same parameter.
    m.SetFloat(id, -1.0f);
    m.SetVector("_Center", {1, 2, 0, 0});
    EXPECT_TRUE(m.HasProperty("_Size"));
    EXPECT_EQ(m.GetFloat("_Size"), -1.0f);
    EXPECT_EQ(m.DumpParameters(), "_Center=(1.00, 2.00, 0.00, 0.00) _Size=-1.00");
    Material copy(m);
    m.SetFloat(id, 0.5f);
    EXPECT_EQ(copy.GetFloat(id), -1.0f) << "a copy has its own parameters";
}

TEST(UiImage, StandardMeshes) {
    VirtualFrameDriver driver;
    auto canvas = MakeCanvas("Canvas");
    auto image = MakeGraphic("Image", canvas->GetTransform(), {0, 0}, {100, 50});
    image->SetColor({1, 0, 0, 0.5f});
    // No frame is stepped in this test, so each change needs its own Rebuild() before the mesh is
    // read.
    image->Rebuild();
    ASSERT_EQ(image->GetMesh().vertices.size(), 4u) << "no sprite: one quad in the colour";
    // Vertices lie around the rectangle's centre: 100 x 50 puts the upper right one, index 2, at
    // (50, 25).
    EXPECT_EQ(image->GetMesh().vertices[2].position, Vector3(50, 25, 0));
    EXPECT_EQ(image->GetMesh().vertices[0].color, Color32(255, 0, 0, 128));

    image->SetSprite(MakeSprite("Bar", {0, 0, 64, 64}, {10, 10, 10, 10}));
    image->SetImageType(UI::Image::Type::Sliced);
    image->Rebuild();
    EXPECT_EQ(image->GetMesh().vertices.size(), 36u) << "nine quads";
    // The 10 pixel borders keep their size and the middle takes the rest. Quads do not share
    // vertices, hence 9 * 4 = 36.
    EXPECT_EQ(Xs(image->GetMesh()), (std::vector<float>{-50, -40, 40, 50}));

    // The two borders need 20 but only 15 are there, so each is scaled by 15 / 20 to 7.5 and the
    // middle shrinks to nothing, leaving three distinct edges.
    image->GetRectTransform()->SetSizeDelta({15, 50});
    image->Rebuild();
    EXPECT_EQ(Xs(image->GetMesh()), (std::vector<float>{-7.5f, 0, 7.5f})) << "borders shrink together";

    image->GetRectTransform()->SetSizeDelta({100, 50});
    image->SetImageType(UI::Image::Type::Filled);
    image->SetFillMethod(UI::Image::FillMethod::Horizontal);
    image->SetFillAmount(0.25f);
    image->Rebuild();
    EXPECT_EQ(Xs(image->GetMesh()), (std::vector<float>{-50, -25}));
    // The sprite covers u from 0 to 64/256 = 0.25, and a quarter of that is shown, so the right
    // edge is at 0.0625.
    EXPECT_EQ(image->GetMesh().vertices[2].uv0.x, 0.25f * 0.25f) << "the texture is cut with it";
    image->SetFillAmount(2.0f);
    EXPECT_EQ(image->FillAmount(), 1.0f);
}

// A graphic that fills its own mesh, as a progress bar does.
class CountingImage : public UI::Image {
public:
    int populated = 0;

protected:
    void OnPopulateMesh(UI::VertexHelper& vh) override {
        ++populated;
        vh.Clear();
        // The single vertex carries the width and fill amount in its texture coordinates, so a
        // test can read which values the mesh was built from.
        vh.AddVert({0, 0, 0}, Color32(1, 2, 3, 4), {GetPixelAdjustedRect().width, FillAmount()});
    }
};

TEST(UiImage, ADirtyGraphicRebuildsItsOwnMeshInTheLayoutPhase) {
    VirtualFrameDriver driver;
    auto canvas = MakeCanvas("Canvas");
    auto image = MakeGraphic<CountingImage>("Bar", canvas->GetTransform(), {0, 0}, {200, 20});
    EXPECT_EQ(image->populated, 0) << "not before the layout phase";
    driver.Step();
    EXPECT_EQ(image->populated, 1);
    driver.Step();
    EXPECT_EQ(image->populated, 1) << "nothing changed";

    image->SetFillAmount(0.5f);
    image->SetFillAmount(0.75f);
    driver.Step();
    EXPECT_EQ(image->populated, 2) << "once per frame, however often it was marked";
    EXPECT_EQ(image->GetMesh().vertices.at(0).uv0, Vector4(200, 0.75f));

    // The size belongs to the transform, not the image, so the change has to reach the graphic and
    // mark it dirty. This is the third rebuild.
    image->GetRectTransform()->SetSizeDelta({300, 20});
    driver.Step();
    EXPECT_EQ(image->GetMesh().vertices.at(0).uv0.x, 300) << "a new size rebuilds";

    image->GetSceneObject()->SetActive(false);
    // Changed while inactive: the count stays at 3 until the object is active again and the next
    // frame is stepped.
    image->SetFillAmount(0.1f);
    driver.Step();
    EXPECT_EQ(image->populated, 3) << "an inactive graphic waits";
    image->GetSceneObject()->SetActive(true);
    driver.Step();
    EXPECT_EQ(image->populated, 4);
}

TEST(UiImage, NativeSizeAndPixelsPerUnit) {
    VirtualFrameDriver driver;
    auto canvas = MakeCanvas("Canvas");
    auto image = MakeGraphic("Actor", canvas->GetTransform(), {0, 0}, {10, 10});
    auto texture = std::make_shared<Texture2D>("t", 512, 512);
    image->SetSprite(Sprite::Create(texture, {0, 0, 300, 400}, {0.5f, 0.5f}, 200.0f));
    // 200 sprite pixels per unit come out as a factor of 2, so the native size is 300 / 2 by 400 /
    // 2.
    EXPECT_EQ(image->PixelsPerUnit(), 2.0f);
    image->SetNativeSize();
    EXPECT_EQ(image->GetRectTransform()->SizeDelta(), Vector2(150, 200));
}

TEST(UiRichText, LineCountFromBreaksAndWrapping) {
    struct Case {
        const char* text;
        float width;
        int32_t lines;
    } cases[] = {
        {"", 1000, 0},
        {"abc", 1000, 1},
        {"a\nb", 1000, 2},
        {"a\n", 1000, 2},
        {"abcd", 100, 2},            // 36 per character: c would pass 100
        {"<b>ab</b>", 100, 1},       // tags take no room
        {"a<br>b", 1000, 2},
        {"你好世界", 72, 2},
        {"a < b", 1000, 1},          // not a tag
        {"abcdef", 0, 1},            // no width: no wrapping
    };
    VirtualFrameDriver driver;
    auto canvas = MakeCanvas("Canvas");
    auto text = MakeGraphic<UI::RichText>("Text", canvas->GetTransform(), {0, 0}, {1000, 100});
    for (const auto& c : cases) {
        text->GetRectTransform()->SetSizeDelta({c.width, 100});
        text->SetText(c.text);
        // Read without stepping a frame, so the count must already reflect the new width and text.
        EXPECT_EQ(text->LineCount(), c.lines) << c.text << " at " << c.width;
    }
}

TEST(UiGridLayout, CellsGoLeftToRightThenDown) {
    VirtualFrameDriver driver;
    auto canvas = MakeCanvas("Canvas");
    auto grid = MakeRect("Grid", canvas->GetTransform(), {0, 0}, {250, 400});
    auto layout = grid->GetSceneObject()->AddComponent<UI::GridLayoutGroup>();
    layout->SetCellSize({100, 50});
    layout->SetSpacing({10, 5});
    std::vector<std::shared_ptr<RectTransform>> cells;
    for (const char* name : {"c0", "c1", "c2"}) cells.push_back(MakeRect(name, grid, {0, 0}, {1, 1}));
    driver.Step();
    // Corner 1 is the upper left. The grid's own is (540 - 125, 960 + 200), and cells are laid out
    // from there.
    EXPECT_EQ(cells[0]->GetWorldCorners()[1], Vector3(540 - 125, 960 + 200, 0)) << "upper left";
    EXPECT_EQ(cells[1]->GetWorldCorners()[1], Vector3(540 - 125 + 110, 960 + 200, 0));
    // Two cells and a gap take 210 of the 250; a third would need 320, so it starts the second
    // row, 50 + 5 lower.
    EXPECT_EQ(cells[2]->GetWorldCorners()[1], Vector3(540 - 125, 960 + 200 - 55, 0)) << "two columns fit";
    EXPECT_EQ(cells[2]->SizeDelta(), Vector2(100, 50));

    // Three cells of 60 and two gaps of 10 take 200, so c2 returns to the first row at 2 * 70 =
    // 140.
    layout->SetCellSize({60, 50});
    driver.Step();
    EXPECT_EQ(cells[2]->GetWorldCorners()[1], Vector3(540 - 125 + 140, 960 + 200, 0)) << "three fit now";
}

TEST(UiSpriteRenderer, KeepsItsSprite) {
    VirtualFrameDriver driver;
    auto r = SceneObject::Create("slot")->AddComponent<SpriteRenderer>();
    EXPECT_EQ(r->DumpState(), "no-sprite");
    r->SetSprite(MakeSprite("Coin", {0, 0, 16, 16}));
    r->SetFlipX(true);
    EXPECT_EQ(r->DumpState(), "sprite \"Coin\" flip-x");
}

TEST(UiComponents, ComeFromDescriptionsAndCopyWithTheirReferences) {
    VirtualFrameDriver driver;
    // The slider names object 4, which is described after it, so references can only be resolved
    // once all objects exist. The value 4 is kept because maxValue is 10, and it sets the fill's
    // right anchor to 0.4. A colour of three numbers gets alpha 1.
    auto scene = Norq::Platform::SceneDescription::Load(std::string_view(R"({"name": "Ui", "objects": [
        {"id": 1, "name": "Canvas", "transform": {"type": "MarletEngine.RectTransform"},
         "components": [{"type": "MarletEngine.Canvas", "fields": {"sortingOrder": 3}}],
         "children": [
            {"id": 2, "name": "Volume",
             "transform": {"type": "MarletEngine.RectTransform", "fields": {"sizeDelta": [300, 40]}},
             "components": [
                {"type": "MarletEngine.UI.Image", "fields": {"color": [1, 0.5, 0], "raycastTarget": true}},
                {"type": "MarletEngine.UI.Slider", "fields": {"maxValue": 10, "value": 4, "fillRect": {"ref": 4}}}],
             "children": [{"id": 4, "name": "Fill", "transform": {"type": "MarletEngine.RectTransform"}}]}]}]})"),
                                                        LoadSceneMode::Additive);
    ASSERT_TRUE(scene.IsValid());
    auto volume = SceneObject::Find("Canvas/Volume");
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->GetComponent<UI::Image>()->GetColor(), Color(1, 0.5f, 0, 1));
    auto slider = volume->GetComponent<UI::Slider>();
    EXPECT_EQ(slider->Value(), 4.0f);
    EXPECT_EQ(slider->FillRect()->Name(), "Fill");
    EXPECT_EQ(slider->FillRect()->AnchorMax(), Vector2(0.4f, 1.0f));
    EXPECT_EQ(SceneObject::Find("Canvas")->GetComponent<Canvas>()->SortingOrder(), 3);

    // Fill lies inside the copied tree, so the slider's reference to it must be turned to the new
    // Fill; otherwise moving one slider would change the other's display.
    auto copy = Object::Instantiate(volume, volume->GetTransform()->Parent(), false);
    auto copied = std::dynamic_pointer_cast<SceneObject>(copy)->GetComponent<UI::Slider>();
    EXPECT_EQ(copied->Value(), 4.0f);
    EXPECT_EQ(copied->FillRect()->GetSceneObject()->GetTransform()->Parent()->GetSceneObject(),
              std::dynamic_pointer_cast<SceneObject>(copy))
        << "the copy's slider fills the copy's own rectangle";
    EXPECT_NE(copied->OnValueChanged(), slider->OnValueChanged()) << "each copy has its own event";
}

}  // namespace
