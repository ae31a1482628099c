#pragma once
// Open and close notices between panels. A panel becomes a listener by implementing
// IOpenUIEvent and/or ICloseUIEvent: the UI manager registers it when it has loaded and
// unregisters it when it is released. A listener hears panels by class name (simple
// name, no namespace) and by layer (a mask of UIType bits; Guideline and deflat register
// nothing). Name listeners are called before layer listeners, each list in the order
// its listeners loaded; one listening both ways is called twice.
//
// A notice walks a copy of the list as it stood when the notice began: a listener
// added meanwhile is not called, one released meanwhile is skipped. A listener that
// raises ends the notice and the error reaches the manager's caller.

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/system.h"
#include "ui/gui_base.h"

namespace Norq::Game {

class IOpenUIEvent : public virtual System::Object {
    NORQ_INTERFACE(IOpenUIEvent)
public:
    virtual ::Norq::Game::UIType OpenListeningType() const = 0;
    // Class names listened to; empty for none.
    virtual std::vector<std::string> OpenListeningName() const = 0;
    virtual void TargetUIOpen(const std::shared_ptr<AGuiBase>& guiBase) = 0;
};

class ICloseUIEvent : public virtual System::Object {
    NORQ_INTERFACE(ICloseUIEvent)
public:
    virtual ::Norq::Game::UIType CloseListeningType() const = 0;
    virtual std::vector<std::string> CloseListeningName() const = 0;
    virtual void TargetUIClose(const std::shared_ptr<AGuiBase>& guiBase) = 0;
};

class IUIEventHandler : public virtual System::Object {
    NORQ_INTERFACE(IUIEventHandler)
public:
    // Registers a loaded panel's listening (once however often it loads).
    virtual void LoaderUI(const std::shared_ptr<AGuiBase>& ui) = 0;
    // Tells the listeners that `ui` opened / closed.
    virtual void OpenUI(const std::shared_ptr<AGuiBase>& ui) = 0;
    virtual void CloseUI(const std::shared_ptr<AGuiBase>& ui) = 0;
    // Unregisters a released panel; its listening is read again, so it must answer as
    // it did when it loaded.
    virtual void RemoveGuiBase(const std::shared_ptr<AGuiBase>& ui) = 0;
};

class UIEventHandler : public IUIEventHandler {
    NORQ_OBJECT(UIEventHandler)
public:
    UIEventHandler();
    ~UIEventHandler() override;

    void LoaderUI(const std::shared_ptr<AGuiBase>& ui) override;
    void OpenUI(const std::shared_ptr<AGuiBase>& ui) override;
    void CloseUI(const std::shared_ptr<AGuiBase>& ui) override;
    void RemoveGuiBase(const std::shared_ptr<AGuiBase>& ui) override;

    bool IsRegistered(const AGuiBase* ui) const { return uis.count(ui) != 0; }

private:
    // A listener: the panel (kept while registered) and its interface.
    template <class I>
    struct Listener {
        std::shared_ptr<AGuiBase> panel;
        I* listener;
    };
    template <class I>
    using List = std::vector<Listener<I>>;
    // One list per layer bit (deflat 2 .. Guideline 512).
    template <class I>
    using LayerLists = std::array<List<I>, 10>;

    template <class I>
    static void Register(const std::shared_ptr<AGuiBase>& ui, I* listener, ::Norq::Game::UIType mask,
                         const std::vector<std::string>& names, LayerLists<I>& layers,
                         std::unordered_map<std::string, List<I>>& byName);
    template <class I>
    static void Unregister(const AGuiBase* ui, ::Norq::Game::UIType mask, const std::vector<std::string>& names,
                           LayerLists<I>& layers, std::unordered_map<std::string, List<I>>& byName);
    template <class I, class F>
    void Notify(const std::shared_ptr<AGuiBase>& ui, const LayerLists<I>& layers,
                const std::unordered_map<std::string, List<I>>& byName, F call);

    LayerLists<ICloseUIEvent> closeEventBuffer;
    LayerLists<IOpenUIEvent> openEventBuffer;
    std::unordered_map<std::string, List<IOpenUIEvent>> openEventNameBuffer;
    // Registered panels, kept so an address is not reused while it is a key.
    std::unordered_map<const AGuiBase*, std::shared_ptr<AGuiBase>> uis;
    std::unordered_map<std::string, List<ICloseUIEvent>> closeEventNameBuffer;
};

}  // namespace Norq::Game
