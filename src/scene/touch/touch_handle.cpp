#include "scene/touch/touch_handle.h"

#include <algorithm>

#include "platform/core/type_builder.h"
#include "platform/engine/field_table.h"
#include "toolbox/touch/event_pool.h"

namespace Norq::Game {

using SceneObjectPtr = SceneObjectTouchEvent::SceneObjectPtr;
using DestroyEvent = SceneObjectTouchEvent::DestroyEvent;

// What the listeners on the touchable objects reach. The six listeners are made once
// and each owns the block, so a removal finds exactly this handle's listener by
// identity. The block holds them in turn; that cycle is cut once the handle is gone
// and no object holds a listener any more.
struct TouchHandle::Relay {
    std::shared_ptr<ObjectEvent> onTouchDown = std::make_shared<ObjectEvent>();
    std::shared_ptr<ObjectEvent> onTouchUp = std::make_shared<ObjectEvent>();
    std::shared_ptr<ObjectEvent> onTouchClick = std::make_shared<ObjectEvent>();
    std::shared_ptr<ObjectEvent> onTouchDrag = std::make_shared<ObjectEvent>();
    std::shared_ptr<ObjectEvent> onLongTouch = std::make_shared<ObjectEvent>();
    std::vector<TouchEventPtr> eventObjects;

    DestroyEvent::Listener unsubscribe;
    ObjectEvent::Listener raiseClick, raiseUp, raiseDrag, raiseDown, raiseLong;
    int32_t subscriptions = 0;  // objects holding our listeners
    bool handleAlive = true;

    static void Make(const std::shared_ptr<Relay>& self) {
        auto relayTo = [&self](std::shared_ptr<ObjectEvent> Relay::*event) {
            return ObjectEvent::Listener([self, event](SceneObjectPtr sceneObject) {
                // The holder is copied: a listener may let go of anything, this block included.
                if (auto keep = (*self).*event) keep->Invoke(std::move(sceneObject));
            });
        };
        self->raiseClick = relayTo(&Relay::onTouchClick);
        self->raiseUp = relayTo(&Relay::onTouchUp);
        self->raiseDrag = relayTo(&Relay::onTouchDrag);
        self->raiseDown = relayTo(&Relay::onTouchDown);
        self->raiseLong = relayTo(&Relay::onLongTouch);
        self->unsubscribe = DestroyEvent::Listener([self](std::shared_ptr<SceneObjectTouchEvent> touchEvent) {
            auto keep = self;
            keep->Unsubscribe(touchEvent);
        });
    }

    void Subscribe(const TouchEventPtr& touchEvent) {
        if (!touchEvent || !touchEvent->OnSceneObjectDestroy()) return;  // already destroyed: nothing to hear
        eventObjects.push_back(touchEvent);
        ++subscriptions;
        touchEvent->OnSceneObjectDestroy()->AddListener(unsubscribe);
        touchEvent->OnMouseUpAsButtonEvent()->AddListener(raiseClick);
        touchEvent->OnMouseUpEvent()->AddListener(raiseUp);
        touchEvent->OnMouseDragEvent()->AddListener(raiseDrag);
        touchEvent->OnTouchDownEvent()->AddListener(raiseDown);
        touchEvent->OnLongTouch()->AddListener(raiseLong);
    }

    void Unsubscribe(const TouchEventPtr& touchEvent) {
        auto it = std::find(eventObjects.begin(), eventObjects.end(), touchEvent);
        if (it != eventObjects.end()) eventObjects.erase(it);
        if (!touchEvent) return;
        auto remove = [](const auto& holder, const auto& listener) {
            if (holder) holder->RemoveListener(listener);
        };
        remove(touchEvent->OnSceneObjectDestroy(), unsubscribe);
        remove(touchEvent->OnMouseUpAsButtonEvent(), raiseClick);
        remove(touchEvent->OnMouseUpEvent(), raiseUp);
        remove(touchEvent->OnMouseDragEvent(), raiseDrag);
        remove(touchEvent->OnTouchDownEvent(), raiseDown);
        remove(touchEvent->OnLongTouch(), raiseLong);
        if (subscriptions > 0) --subscriptions;
        ReleaseWhenUnused();
    }

    void ReleaseWhenUnused() {
        if (handleAlive || subscriptions > 0) return;
        // Moved out first: the last of them may hold the last reference to this block.
        auto listeners = std::make_tuple(std::move(unsubscribe), std::move(raiseClick), std::move(raiseUp),
                                         std::move(raiseDrag), std::move(raiseDown), std::move(raiseLong));
        (void)listeners;
    }
};

TouchHandle::TouchHandle() : relay_(std::make_shared<Relay>()) { Relay::Make(relay_); }

TouchHandle::~TouchHandle() {
    // Never woke (or destroyed without its destroy step): nothing holds our listeners.
    if (relay_ && relay_->subscriptions == 0) {
        relay_->handleAlive = false;
        relay_->ReleaseWhenUnused();
    }
}

const std::shared_ptr<TouchHandle::ObjectEvent>& TouchHandle::OnTouchDown() const { return relay_->onTouchDown; }
const std::shared_ptr<TouchHandle::ObjectEvent>& TouchHandle::OnTouchUp() const { return relay_->onTouchUp; }
const std::shared_ptr<TouchHandle::ObjectEvent>& TouchHandle::OnTouchClick() const { return relay_->onTouchClick; }
const std::shared_ptr<TouchHandle::ObjectEvent>& TouchHandle::OnTouchDrag() const { return relay_->onTouchDrag; }
const std::shared_ptr<TouchHandle::ObjectEvent>& TouchHandle::OnLongTouch() const { return relay_->onLongTouch; }
std::vector<TouchHandle::TouchEventPtr>& TouchHandle::EventObjects() { return relay_->eventObjects; }
const std::vector<TouchHandle::TouchEventPtr>& TouchHandle::EventObjects() const { return relay_->eventObjects; }

void TouchHandle::SubscribeTouchEvent(const TouchEventPtr& touchEvent) { relay_->Subscribe(touchEvent); }
void TouchHandle::UnsubscribeTouchEvent(const TouchEventPtr& touchEvent) { relay_->Unsubscribe(touchEvent); }

void TouchHandle::Awake() {
    auto& live = EventPool::GetTouchEvents();
    for (size_t i = 0; i < live.size(); ++i) SubscribeTouchEvent(live[i]);
    auto relay = relay_;
    announce_ = System::Action<const TouchEventPtr&>([relay](const TouchEventPtr& te) { relay->Subscribe(te); });
    EventPool::OnTouchEvent() += announce_;
}

void TouchHandle::OnDestroy() {
    auto relay = relay_;
    struct StopListening {
        TouchHandle* self;
        std::shared_ptr<Relay> relay;
        ~StopListening() {
            if (self->announce_) EventPool::OnTouchEvent() -= self->announce_;
            self->announce_ = nullptr;
            relay->handleAlive = false;
            relay->ReleaseWhenUnused();
        }
    } stop{this, relay};
    if (auto callback = OnSlefDestroy) callback();
}

TargetObject::TargetObject() = default;
TargetObject::~TargetObject() = default;

void TargetObject::Awake() { GetSceneObject()->AddComponent<SceneObjectTouchEvent>(); }

}  // namespace Norq::Game

NORQ_TYPE(Norq::Game::TouchHandle) { b.Base<MarletEngine::ScriptComponent>().Ctor<>(); }
NORQ_FIELDS(Norq::Game::TouchHandle) {
    using T = Norq::Game::TouchHandle;
    f.Property("EventObjects", &T::GetEventObjects, &T::SetEventObjects)
        .Field("LayerMask", &T::LayerMask)
        .Alias("_layerMask", "LayerMask");
}
NORQ_TYPE(Norq::Game::TargetObject) { b.Base<MarletEngine::ScriptComponent>().Ctor<>(); }
NORQ_FIELDS(Norq::Game::TargetObject) {
    using T = Norq::Game::TargetObject;
    f.Field("Layer", &T::Layer).Field("ID", &T::ID);
}
