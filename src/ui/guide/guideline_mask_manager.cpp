/*
 * Shows one tutorial mask at a time and waits for the player to act on its target. A UI target is
 * watched through its EventTriggerListener, a scene object through SceneObjectTouchEvent; either
 * way the event closes the mask first and then calls the stored callback. InitMask has to run
 * before any open, because GetMask picks from the list it fills. MaskClose is the shared teardown,
 * run at the start of each open and before each callback, and it undoes what the last open
 * attached.
 */
#include "ui/guide/guideline_mask_manager.h"

#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"
#include "platform/log/engine_log.h"
#include "ui/reference_manager.h"
#include "ui/ui_manager.h"

NORQ_TYPE(Norq::Game::IGuidelineMaskManager) {}
NORQ_TYPE(Norq::Game::GuidelineMaskManager) { b.Interfaces<Norq::Game::IGuidelineMaskManager>().Ctor<>(); }

namespace Norq::Game {

namespace {

using L = EventTriggerListener;
// Pointers to one event's getter and setter, so an event type chosen at run time can be joined and
// left by the same code. Click, value 4, selects OnClick and SetOnClick.
struct ListenerSlot {
    const UIDelegate& (L::*get)() const;
    void (L::*set)(UIDelegate);
};
// By MaskEventType value.
constexpr ListenerSlot kSlots[] = {
    {&L::OnEnter, &L::SetOnEnter},
    {&L::OnExit, &L::SetOnExit},
    {&L::OnDown, &L::SetOnDown},
    {&L::OnUp, &L::SetOnUp},
    {&L::OnClick, &L::SetOnClick},
    {&L::ONInitializePotentialDrag, &L::SetONInitializePotentialDrag},
    {&L::ONBeginDrag, &L::SetONBeginDrag},
    {&L::ONDrag, &L::SetONDrag},
    {&L::ONEndDrag, &L::SetONEndDrag},
    {&L::ONDrop, &L::SetONDrop},
    {&L::ONScroll, &L::SetONScroll},
    {&L::ONUpdateSelected, &L::SetONUpdateSelected},
    {&L::ONSelect, &L::SetONSelect},
    {&L::ONDeselect, &L::SetONDeselect},
    {&L::ONMove, &L::SetONMove},
    {&L::ONSubmit, &L::SetONSubmit},
    {&L::ONCancel, &L::SetONCancel},
};

// Accepts 0 to 16. Code that indexes kSlots directly with _eventType relies on this check having
// passed before the value was stored.
const ListenerSlot& SlotOf(MaskEventType eventType) {
    const auto v = static_cast<int32_t>(eventType);
    if (v < 0 || v >= static_cast<int32_t>(std::size(kSlots))) throw System::ArgumentOutOfRangeException("eventType");
    return kSlots[v];
}

// A mask that is missing or already destroyed is skipped.
void Hide(const std::shared_ptr<GuidelineMaskBase>& mask) {
    if (MarletEngine::Alive(mask)) mask->GetSceneObject()->SetActive(false);
}

// In MaskType order, Normal, Rect, Round: InitMask fills _masks in this order and GetMask indexes
// it by the enum value.
constexpr const char* kMaskKeys[] = {"NormalMask", "RectMask", "RoundMask"};

}  // namespace

GuidelineMaskManager::GuidelineMaskManager() = default;

GuidelineMaskManager::~GuidelineMaskManager() {
    // The listeners hold this manager unowned: take them back.
    if (_currentEventTriggerListener) {
        const auto& slot = kSlots[static_cast<int32_t>(_eventType)];
        auto& l = *_currentEventTriggerListener;
        (l.*slot.set)((l.*slot.get)() - UIDelegate::Bind(this, &GuidelineMaskManager::OnUIEvent));
    }
    // The click listener captures this manager, so it must not outlive it on the touch component.
    if (sceneTarget_ && sceneTarget_->touch && sceneTarget_->touch->OnMouseUpAsButtonEvent())
        sceneTarget_->touch->OnMouseUpAsButtonEvent()->RemoveListener(sceneTarget_->click);
}

const std::shared_ptr<IUIManager>& GuidelineMaskManager::UiManager() {
    return uiManager_.Get(_serviceProviderField_GuidelineMaskManager);
}

// The UI manager has to be a component as well, since the masks are looked up in the
// ReferenceManager on its object; if the cast or the lookup fails, this throws.
void GuidelineMaskManager::InitMask() {
    auto owner = std::dynamic_pointer_cast<MarletEngine::Component>(UiManager());
    auto references = owner ? owner->GetComponent<ReferenceManager>() : nullptr;
    if (!references) throw System::NullReferenceException("The UI manager's object has no scene references.");
    // Lets a repeated call rebuild the list; appending would leave the old masks at indices 0 to
    // 2.
    _masks.clear();
    for (const char* key : kMaskKeys) {
        auto mask = references->GetReference<GuidelineMaskBase>(key);
        if (!mask) throw System::NullReferenceException(std::string("No mask is bound to ") + key + ".");
        _masks.push_back(std::move(mask));
    }
    // Runs only after all keys were found, so a missing binding throws before any mask is hidden.
    for (const auto& mask : _masks) Hide(mask);
    Platform::EngineLog::Log("LoaderOver");
}

// Activates the chosen mask and deactivates the others in one pass. Before InitMask the list is
// empty, so every type throws.
std::shared_ptr<GuidelineMaskBase> GuidelineMaskManager::GetMask(MaskType maskType) {
    const auto v = static_cast<int32_t>(maskType);
    if (v < 0 || v >= static_cast<int32_t>(_masks.size())) throw System::ArgumentOutOfRangeException("index");
    auto mask = _masks[v];
    for (const auto& m : _masks) {
        if (MarletEngine::Alive(m)) m->GetSceneObject()->SetActive(m == mask);
    }
    return mask;
}

void GuidelineMaskManager::OpenMask(std::shared_ptr<MarletEngine::RectTransform> maskTarget,
                                    std::shared_ptr<MarletEngine::SceneObject> eventTarget, MaskType maskType,
                                    MaskEventType eventType, UIDelegate onTrigger) {
    // Checked before anything is stored: a bad type kept would fail every later close.
    const ListenerSlot& slot = SlotOf(eventType);
    // Must run while _currentEventTriggerListener and _eventType still describe the earlier open,
    // because it uses that pair to unsubscribe.
    MaskClose();
    // Dropped early, so that if a later step throws, no callback of the previous open is left
    // behind.
    _onTrigger = nullptr;
    _currentMask = GetMask(maskType);
    _currentMask->Init(maskTarget, 0.5f);
    auto listener = EventTriggerListener::GetListener(eventTarget);
    // MaskClose removes the handler by binding the same object and method again, so the binding
    // below and the one there must stay the same.
    _onTrigger = std::move(onTrigger);
    _currentEventTriggerListener = listener;
    _eventType = eventType;
    (*listener.*slot.set)((*listener.*slot.get)() + UIDelegate::Bind(this, &GuidelineMaskManager::OnUIEvent));
}

void GuidelineMaskManager::OnUIEvent(const std::shared_ptr<MarletEngine::SceneObject>& targetObject) {
    const auto target = targetObject;  // the caller's reference may go with the close
    MaskClose();
    // Taken out and cleared before the call: the callback may open the next mask, which stores its
    // own _onTrigger, and clearing afterwards would erase that one.
    UIDelegate callback = std::move(_onTrigger);
    _onTrigger = nullptr;
    if (callback) callback(target);
}

// The event type is ignored here: a scene object completes the step through OnMouseUpAsButtonEvent
// whichever type is passed.
void GuidelineMaskManager::OpenMask(std::shared_ptr<MarletEngine::SceneObject> targetObject,
                                    MarletEngine::Vector2 size, MaskType maskType, MaskEventType,
                                    UIDelegate onTrigger) {
    // Checked before the close, so a null target leaves the current mask and its callback as they
    // were.
    if (!targetObject) throw System::NullReferenceException("The mask target is missing.");
    // The earlier open ends first, so a target opened twice keeps its own tag.
    MaskClose();
    _onTrigger = nullptr;
    auto st = std::make_unique<SceneTarget>();
    st->target = targetObject;
    // Read before the tag is overwritten below; MaskClose gives it back.
    st->tag = targetObject->Tag();
    st->onTrigger = std::move(onTrigger);
    targetObject->SetTag("Mask");
    // Stored before GetMask and Init, either of which may throw; the next MaskClose can then still
    // restore the tag.
    sceneTarget_ = std::move(st);

    _currentMask = GetMask(maskType);
    // A target an earlier UI open left would let the pointer through its old rectangle.
    if (auto penetrate = _currentMask->GetComponent<GuidelineEventPenetrate>()) penetrate->SetTarget(nullptr);
    _currentMask->Init(targetObject->GetTransform()->Position(), size, 0.5f);

    auto touch = targetObject->GetComponent<SceneObjectTouchEvent>();
    if (!touch) touch = targetObject->AddComponent<SceneObjectTouchEvent>();
    sceneTarget_->touch = touch;
    // Kept in the record because RemoveListener needs this same listener later.
    sceneTarget_->click = SceneObjectTouchEvent::ObjectEvent::Listener(
        [this](std::shared_ptr<MarletEngine::SceneObject> o) { OnSceneObjectClick(o); });
    if (touch->OnMouseUpAsButtonEvent()) touch->OnMouseUpAsButtonEvent()->AddListenerOnes(sceneTarget_->click);
}

void GuidelineMaskManager::OnSceneObjectClick(const std::shared_ptr<MarletEngine::SceneObject>& targetObject) {
    // A click that arrives after the mask was closed finds no record and is dropped.
    if (!sceneTarget_) return;
    const auto target = targetObject;
    // Copied out because MaskClose destroys the record that holds it.
    UIDelegate callback = sceneTarget_->onTrigger;
    // Hidden and given its tag back before the callback, which may open the next mask.
    MaskClose();
    if (callback) callback(target);
}

// Leaves _onTrigger alone, so OnUIEvent can still fetch it after closing; the other callers clear
// it themselves where needed. With no scene target recorded, the second part does nothing.
void GuidelineMaskManager::MaskClose() {
    if (_currentEventTriggerListener && _currentMask) {
        const auto& slot = kSlots[static_cast<int32_t>(_eventType)];
        auto& l = *_currentEventTriggerListener;
        (l.*slot.set)((l.*slot.get)() - UIDelegate::Bind(this, &GuidelineMaskManager::OnUIEvent));
        Hide(_currentMask);
    } else if (_currentMask) {
        Hide(_currentMask);
    }
    if (sceneTarget_) {
        // Moving the record out empties sceneTarget_ before any outside call, and the local keeps
        // the listener and the old tag for the rest of the block.
        const auto st = std::move(sceneTarget_);
        if (st->touch && st->touch->OnMouseUpAsButtonEvent())
            st->touch->OnMouseUpAsButtonEvent()->RemoveListener(st->click);
        // The target may have been destroyed while the mask was open.
        if (MarletEngine::Alive(st->target)) st->target->SetTag(st->tag);
    }
}

// Cancels the step: the mask goes and the callback is dropped without being called.
void GuidelineMaskManager::CloseMask() {
    MaskClose();
    _onTrigger = nullptr;
}

// Covers everything without a target, so there is no listener and no callback; it stays until
// CloseMask or another open. Init is left out because this mask's InitMask throws.
void GuidelineMaskManager::OpenNormalMask() {
    MaskClose();
    _onTrigger = nullptr;
    _currentMask = GetMask(MaskType::Normal);
}

}  // namespace Norq::Game
