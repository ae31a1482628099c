/*
 * Turns pointer input and text size into scene changes from the engine's per-frame callbacks.
 * TestDrag notes where the handle is, moves it under the pointer and turns the plate by the
 * difference, keeping the last direction in dirType. TestMoney remembers the copies of its latest
 * burst so that the next press can destroy them, and forwards its button's clicks to a replaceable
 * action. ScrollText recomputes its cell from the current font size and line count. References set
 * by field go through Required before use, so an unset one raises an error in the callback that
 * needs it.
 */
#include "devtools/test_scripts/test_scripts.h"

#include <algorithm>
#include <cmath>

#include "platform/core/exceptions.h"
#include "platform/engine/camera.h"
#include "platform/engine/field_table.h"
#include "platform/engine/random.h"
#include "platform/input/input.h"
#include "platform/tween/tween.h"
#include "platform/ui/rect_transform.h"

namespace Game_Scripts::Test {

using MarletEngine::Camera;
using MarletEngine::Input;
using MarletEngine::Vector3;

namespace {

// A scene reference the scripts need: a missing one is the null-reference error (reported
// by the host like any callback's), never a null dereference.
template <class T>
const std::shared_ptr<T>& Required(const std::shared_ptr<T>& p) {
    if (!MarletEngine::Alive(p)) throw System::NullReferenceException();
    // This is the caller's own pointer by reference, so a result kept past the statement must not
    // come from a temporary.
    return p;
}

std::shared_ptr<Camera> MainCamera() {
    auto camera = Camera::Main();
    Required(camera);
    return camera;
}

// Degrees from the up direction; the dot product is clamped first, so a rounding just
// past 1 cannot give NaN.
float AngleFromUp(Vector3 unit) {
    const float dot = std::clamp(Vector3::Dot(unit, Vector3::up()), -1.0f, 1.0f);
    // Radians to degrees, giving 0 to 180 without a side: (1, 0) and (-1, 0) both give 90, which
    // is why ChangeHandlePosition also compares x positions.
    return std::acos(dot) * 57.29578f;
}

}  // namespace

// ---------------------------------------------------------------------------
// TestDrag

TestDrag::TestDrag() = default;
TestDrag::~TestDrag() = default;

// Runs beside OnDrag. A second call in one frame starts from where the first left the handle, so
// it adds just the movement that remains.
void TestDrag::Update() { ChangeHandlePosition(GetSceneObject(), Required(PanZi)->GetTransform(), 2.5f); }
// No drag state has to be opened or closed here, because each move measures from the handle's
// current position.
void TestDrag::OnBeginDrag(MarletEngine::EventSystems::PointerEventData&) {}
void TestDrag::OnDrag(MarletEngine::EventSystems::PointerEventData&) {
    ChangeHandlePosition(GetSceneObject(), Required(PanZi)->GetTransform(), 2.5f);
}
void TestDrag::OnEndDrag(MarletEngine::EventSystems::PointerEventData&) {}

void TestDrag::ChangeHandlePosition(const std::shared_ptr<MarletEngine::SceneObject>& handle,
                                    const std::shared_ptr<MarletEngine::Transform>& centre, float radius) {
    const auto handleTransform = Required(handle)->GetTransform();
    const Vector3 centrePosition = Required(centre)->Position();
    // The old side and angle must be read before the first SetPosition below, which overwrites the
    // place they come from.
    const float oldX = handleTransform->Position().x;
    const Vector3 u1 = (handleTransform->Position() - centrePosition).Normalized();
    const float a1 = AngleFromUp(u1);
    const auto camera = MainCamera();
    // The pointer has no depth of its own, so the handle's distance from the camera is kept for
    // the conversion back to world space.
    const float depth = camera->WorldToScreenPoint(handleTransform->Position()).z;
    const Vector3 mouse = Input::mousePosition();
    handleTransform->SetPosition(camera->ScreenToWorldPoint({mouse.x, mouse.y, depth}));
    const Vector3 u2 = (handleTransform->Position() - centrePosition).Normalized();
    // The pointer gives just a direction; this puts the handle back on the circle however far away
    // the pointer is.
    handleTransform->SetPosition(centrePosition + u2 * radius);
    const float newX = handleTransform->Position().x;
    const float a2 = AngleFromUp(u2);
    float swept = std::fabs(a1 - a2);
    if (a1 - a2 != 0.0f) {
        const float cx = centrePosition.x;
        // The same change of angle means opposite directions on the two sides. On the left, going
        // from 100 to 80 degrees is a climb and so 顺时针; on the right the same climb is 逆时针.
        if (oldX < cx) {
            dirType = a1 - a2 > 0.0f ? DirType::顺时针 : DirType::逆时针;
        } else if (oldX > cx) {
            dirType = a1 - a2 > 0.0f ? DirType::逆时针 : DirType::顺时针;
        }
        // Crossing the vertical line overrides the choice above, since the plain difference of
        // angles is wrong across it. From 170 on the left to 175 on the right, below the centre,
        // the sweep is 10 + 5 = 15, not 5; above the centre, 10 to 5 gives 10 + 5 = 15.
        if (oldX < cx && newX > cx) {
            if (a2 > 90.0f) {
                dirType = DirType::逆时针;
                swept = DownTempAdd(a1, a2);
            } else {
                dirType = DirType::顺时针;
                swept = a1 + a2;
            }
        } else if (oldX > cx && newX < cx) {
            if (a2 > 90.0f) {
                dirType = DirType::顺时针;
                swept = DownTempAdd(a1, a2);
            } else {
                dirType = DirType::逆时针;
                swept = a1 + a2;
            }
        }
    }
    const auto plate = Required(PanZi)->GetTransform();
    // Positive z turns the plate 逆时针; the other values, the initial 0 included, take the negative
    // sign.
    const float turn = dirType == DirType::逆时针 ? swept : -swept;
    plate->SetLocalRotation(plate->LocalRotation() * MarletEngine::Quaternion::Euler(0.0f, 0.0f, turn));
}

// ---------------------------------------------------------------------------
// TestMoney

TestMoney::TestMoney() = default;
TestMoney::~TestMoney() = default;

void TestMoney::Start() {
    // Weak: the button may outlive the component.
    std::weak_ptr<TestMoney> weak = System::SharedFrom(this);
    // A missing Btn throws here, before a listener is added.
    Required(Btn)->OnClick()->AddListener([weak] {
        if (auto self = weak.lock(); MarletEngine::Alive(self)) self->InvokeClickAction();
    });
}

void TestMoney::InvokeClickAction() {
    if (!clickAction_) return;
    const System::Action<> action = clickAction_;  // it may replace itself
    action();
}

void TestMoney::Update() {
    if (!Input::GetMouseButtonDown(0)) return;
    // The previous burst goes before the new one starts, so the list holds one burst at a time
    // when Update is the sole caller of StartFly.
    for (const auto& item : spawnedItems) MarletEngine::Object::Destroy(item);
    spawnedItems.clear();
    StartFly(10, {});
}

Vector3 TestMoney::GetVector3() const {
    const auto camera = MainCamera();
    const Vector3 mouse = Input::mousePosition();
    // For a camera looking along z, depth depends on z alone, so the pointer's pixel values can
    // stand in for x and y here.
    const float depth = camera->WorldToScreenPoint({mouse.x, mouse.y, 0.0f}).z;
    return camera->ScreenToWorldPoint({mouse.x, mouse.y, depth});
}

void TestMoney::StartFly(int32_t count, MarletEngine::Vector2) {
    const Vector3 p = GetVector3();
    for (int32_t n = 0; n < count; ++n) {
        const MarletEngine::Vector2 r = MarletEngine::Random::InsideUnitCircle();
        auto copy = MarletEngine::Object::Instantiate(Required(ItemObj), GetTransform(), true);
        copy->GetTransform()->SetPosition({p.x, p.y, 0.0f});
        // r lies within the unit circle, so a landing point is at most `range` from the start.
        // With p = (1, 2), r = (0.5, -0.5) and range 6 the coin lands at (4, -1).
        Norq::Platform::Tweening::Tweens::Move(copy->GetTransform(), {p.x + r.x * range, p.y + r.y * range, 0.0f}, time,
                                               false)
            ->SetEase(Ease);
        spawnedItems.push_back(std::move(copy));
    }
}

// ---------------------------------------------------------------------------
// ScrollText

ScrollText::ScrollText() = default;
ScrollText::~ScrollText() = default;

void ScrollText::Update() {
    const float fs = Required(Text)->FontSize();
    const auto lines = static_cast<float>(Text->LineCount());
    const auto rect = std::dynamic_pointer_cast<MarletEngine::RectTransform>(GetTransform());
    const float w = rect ? rect->GetRect().width : 0.0f;
    // One line more than the text has is reserved. With font size 26, Multiple 13, RightWith 2,
    // three lines and a width of 500, the cell is 500 - 52 = 448 wide and (26 + 2) * 4 = 112 high.
    // Multiple must not be 0.
    Required(CellGrid)->SetCellSize({w - fs * RightWith, (fs + fs / Multiple) * (lines + 1.0f)});
}

TestDeviceHomeMono::TestDeviceHomeMono() = default;
TestDeviceHomeMono::~TestDeviceHomeMono() = default;

}  // namespace Game_Scripts::Test

using namespace Game_Scripts::Test;

NORQ_TYPE(Game_Scripts::Test::TestDrag) {
    b.Base<MarletEngine::Component>()
        .Interfaces<MarletEngine::EventSystems::IBeginDragHandler, MarletEngine::EventSystems::IDragHandler,
                    MarletEngine::EventSystems::IEndDragHandler>()
        .Ctor<>();
}
NORQ_FIELDS(Game_Scripts::Test::TestDrag) { f.Field("PanZi", &TestDrag::PanZi); }
NORQ_TYPE(Game_Scripts::Test::TestMoney) { b.Base<MarletEngine::Component>().Ctor<>(); }
// clickAction_ has no entry here; it is set through SetClickAction.
NORQ_FIELDS(Game_Scripts::Test::TestMoney) {
    f.Field("range", &TestMoney::range)
        .Field("time", &TestMoney::time)
        .Field("ItemObj", &TestMoney::ItemObj)
        .Field("Ease", &TestMoney::Ease)
        .Field("Btn", &TestMoney::Btn);
}
NORQ_TYPE(Game_Scripts::Test::ScrollText) { b.Base<MarletEngine::Component>().Ctor<>(); }
NORQ_FIELDS(Game_Scripts::Test::ScrollText) {
    f.Field("Text", &ScrollText::Text)
        .Field("CellGrid", &ScrollText::CellGrid)
        .Field("Multiple", &ScrollText::Multiple)
        .Field("RightWith", &ScrollText::RightWith);
}
NORQ_TYPE(Game_Scripts::Test::TestDeviceHomeMono) { b.Base<MarletEngine::Component>().Ctor<>(); }
