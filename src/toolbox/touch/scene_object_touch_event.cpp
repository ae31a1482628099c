/*
 * Turns the collider's press callbacks into events for listeners. A press stores the game time in
 * `timer`; the held-frame and click callbacks measure from it, so the press must come first. Long
 * touch and click also ask the event system whether UI covers the pointer, while press, release
 * and ordinary drags do not. Waking lists the component in EventPool, and destruction tells the
 * listeners, then unlists it and lets go of the holders.
 */
#include "toolbox/touch/scene_object_touch_event.h"

#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/engine/time.h"
#include "platform/input/input.h"
#include "platform/ui/event_system.h"
#include "toolbox/touch/event_pool.h"

NORQ_TYPE(Norq::Game::SceneObjectTouchEvent) {
    b.Base<MarletEngine::ScriptComponent>()
        .Interfaces<MarletEngine::IColliderPressHandler>()
        .Ctor<>()
        .Mark<MarletEngine::RequireComponent>(System::TypeOf<MarletEngine::BoxCollider2D>());
}

namespace Norq::Game {

namespace {
// The holder is copied first: a listener may destroy the component, which lets go of it.
template <class H, class V>
void Raise(const std::shared_ptr<H>& holder, const V& value) {
    // The holder is empty after OnDestroy, so a later raise in the same callback, such as the drag
    // after a long touch, does nothing.
    if (auto keep = holder) keep->Invoke(value);
}

MarletEngine::Vector2 PointerPosition() {
    const MarletEngine::Vector3 p = MarletEngine::Input::mousePosition();
    return {p.x, p.y};
}
}  // namespace

SceneObjectTouchEvent::SceneObjectTouchEvent()
    : onTouchDownEvent_(std::make_shared<ObjectEvent>()),
      onMouseDragEvent_(std::make_shared<ObjectEvent>()),
      onMouseUpEvent_(std::make_shared<ObjectEvent>()),
      onMouseUpAsButtonEvent_(std::make_shared<ObjectEvent>()),
      onLongTouch_(std::make_shared<ObjectEvent>()),
      onSceneObjectDestroy_(std::make_shared<DestroyEvent>()) {}

SceneObjectTouchEvent::~SceneObjectTouchEvent() = default;

void SceneObjectTouchEvent::Awake() { EventPool::Add(System::SharedFrom(this)); }

void SceneObjectTouchEvent::OnDestroy() {
    // Comes first, while the other holders still exist and keep their listeners.
    Raise(onSceneObjectDestroy_, System::SharedFrom(this));
    for (auto* holder : {&onTouchDownEvent_, &onMouseDragEvent_, &onMouseUpEvent_, &onMouseUpAsButtonEvent_,
                         &onLongTouch_}) {
        // Others may hold a copy of the holder from its accessor, so dropping ours alone would
        // leave the listeners attached.
        if (*holder) (*holder)->RemoveAllListener();
    }
    if (onSceneObjectDestroy_) onSceneObjectDestroy_->RemoveAllListener();
    EventPool::Remove(this);
    onTouchDownEvent_.reset();
    onMouseDragEvent_.reset();
    onMouseUpEvent_.reset();
    onMouseUpAsButtonEvent_.reset();
    onLongTouch_.reset();
    onSceneObjectDestroy_.reset();
}

void SceneObjectTouchEvent::OnMouseDown() {
    isLongTouch = false;
    Raise(onTouchDownEvent_, GetSceneObject());
    // Set after the raise: listeners of the press still read the previous press's time.
    timer = MarletEngine::Time::GameTime();
}

void SceneObjectTouchEvent::OnMouseDrag() {
    const auto sceneObject = GetSceneObject();
    // With the default 0.5 and a press at 10.0, a frame at 10.4 raises only the drag, and one at
    // 10.6 raises the long touch and then the drag.
    if (!isLongTouch && MarletEngine::Time::GameTime() - timer > longTouchTime_) {
        // Over UI neither the long touch nor this frame's drag comes; it is tried again
        // next frame.
        if (IsPointerOverSceneObject(PointerPosition(), sceneObject)) return;
        Raise(onLongTouch_, sceneObject);
        isLongTouch = true;
    }
    Raise(onMouseDragEvent_, sceneObject);
}

void SceneObjectTouchEvent::OnMouseUp() {
    isLongTouch = false;
    Raise(onMouseUpEvent_, GetSceneObject());
}

void SceneObjectTouchEvent::OnMouseUpAsButton() {
    // With the default 0.15, a press at 10.0 released at 10.1 goes on to the UI test, while a
    // release at 10.2 ends here.
    if (!(MarletEngine::Time::GameTime() - timer < time_)) return;
    const auto sceneObject = GetSceneObject();
    if (IsPointerOverSceneObject(PointerPosition(), sceneObject)) return;
    Raise(onMouseUpAsButtonEvent_, sceneObject);
}

bool SceneObjectTouchEvent::IsPointerOverSceneObject(MarletEngine::Vector2 screenPosition,
                                                     const SceneObjectPtr& sceneObject) {
    const auto system = MarletEngine::EventSystems::EventSystem::current();
    if (!system) throw System::NullReferenceException("There is no current event system.");
    MarletEngine::EventSystems::PointerEventData data(system.get());
    data.position = screenPosition;
    results.clear();
    system->RaycastAll(data, results);
    if (results.empty()) return false;
    const auto& nearest = results.front().gameObject;
    // A nearest hit without a scene object still blocks, because both sides must exist and carry
    // the tag.
    const bool bothMask = nearest && nearest->CompareTag("Mask") && sceneObject && sceneObject->CompareTag("Mask");
    return !bothMask;
}

std::string SceneObjectTouchEvent::DumpState() const {
    return System::Format("timer={0} isLongTouch={1}", timer, isLongTouch);
}

}  // namespace Norq::Game
