#pragma once
// Prototype scene components, present only where a scene places them:
//   TestDrag            a handle that follows the pointer on a circle of radius 2.5 around
//                       a plate and turns the plate by the angle it sweeps;
//   TestMoney           each press of the primary button, ten coins fly from the
//                       pointer to random points around it;
//   ScrollText          sizes a grid's cell to a rich text's line count every frame;
//   TestDeviceHomeMono  a placeholder.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/script_component.h"
#include "platform/tween/ease.h"
#include "platform/ui/event_interfaces.h"
#include "platform/ui/layout.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace Game_Scripts::Test {

class TestDrag final : public MarletEngine::Component,
                       public MarletEngine::EventSystems::IBeginDragHandler,
                       public MarletEngine::EventSystems::IDragHandler,
                       public MarletEngine::EventSystems::IEndDragHandler {
    NORQ_OBJECT(TestDrag)
public:
    enum class DirType : int32_t { 顺时针 = 1, 逆时针 = 2 };

    TestDrag();
    ~TestDrag() override;

    // The plate that turns.
    std::shared_ptr<MarletEngine::SceneObject> PanZi;

    // Moves the handle to the pointer's point on the circle around `centre` and turns
    // the plate by the angle swept (degrees, about its own z axis).
    void ChangeHandlePosition(const std::shared_ptr<MarletEngine::SceneObject>& handle,
                              const std::shared_ptr<MarletEngine::Transform>& centre, float radius);
    // The angle swept when the handle passes below the centre.
    static float DownTempAdd(float a, float b) { return (180.0f - a) + (180.0f - b); }

    DirType Direction() const { return dirType; }

    void OnBeginDrag(MarletEngine::EventSystems::PointerEventData& eventData) override;
    void OnDrag(MarletEngine::EventSystems::PointerEventData& eventData) override;
    void OnEndDrag(MarletEngine::EventSystems::PointerEventData& eventData) override;

protected:
    void Update() override;

private:
    DirType dirType = static_cast<DirType>(0);
};

class TestMoney final : public MarletEngine::Component {
    NORQ_OBJECT(TestMoney)
public:
    TestMoney();
    ~TestMoney() override;

    // The coin that is copied, the easing of each flight and the button whose clicks
    // call ClickAction.
    std::shared_ptr<MarletEngine::SceneObject> ItemObj;
    Norq::Platform::Tweening::Ease Ease = Norq::Platform::Tweening::Ease::OutExpo;
    std::shared_ptr<MarletEngine::UI::Button> Btn;

    const System::Action<>& ClickAction() const { return clickAction_; }
    void SetClickAction(System::Action<> action) { clickAction_ = std::move(action); }

    // A burst of `count` coins from the pointer (`position` is not used).
    void StartFly(int32_t count, MarletEngine::Vector2 position);
    // The pointer's position in the world, on the plane z = 0 for a camera along z.
    MarletEngine::Vector3 GetVector3() const;

    const std::vector<std::shared_ptr<MarletEngine::SceneObject>>& SpawnedItems() const { return spawnedItems; }

    // Set in the scene: the landing radius and each flight's seconds.
    float range = 6.0f;
    float time = 0.6f;

protected:
    void Start() override;
    void Update() override;

private:
    void InvokeClickAction();
    std::vector<std::shared_ptr<MarletEngine::SceneObject>> spawnedItems;
    System::Action<> clickAction_;
};

class ScrollText final : public MarletEngine::Component {
    NORQ_OBJECT(ScrollText)
public:
    ScrollText();
    ~ScrollText() override;

    std::shared_ptr<MarletEngine::UI::RichText> Text;
    std::shared_ptr<MarletEngine::UI::GridLayoutGroup> CellGrid;
    // Divisor of the font size for each line's spacing; the width's margin in font sizes.
    float Multiple = 13.0f;
    float RightWith = 2.0f;

protected:
    void Update() override;
};

class TestDeviceHomeMono final : public MarletEngine::Component {
    NORQ_OBJECT(TestDeviceHomeMono)
public:
    TestDeviceHomeMono();
    ~TestDeviceHomeMono() override;
};

}  // namespace Game_Scripts::Test
