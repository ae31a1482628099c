#pragma once
// Layer handlers: one per UI layer that holds panels. A handler keeps the layer's open
// panels (in the order they opened) and applies the layer's rules when the UI manager
// opens, closes, hides or shows a panel of it; it calls only the panels' guarded steps
// and moves their objects among the layer canvas's children.
//
// Z-ordered layers (AUITypeHandler) keep their drawn panels in ShowTables, ascending by
// Z_Index (a panel joins after every panel with a lower or equal Z_Index, once however
// often it opens), and give the panels' objects consecutive sibling indices in that
// order, from the lowest one among them, so a higher Z_Index is drawn later, on top, and
// a child of the canvas that is no panel (a background) keeps its place. After HideAllUI every panel opened on the layer
// is hidden at once, until ShowAllUI.
//
// The window layer (AStackModeUI) opens only stacked windows (AStackUI), by their mode:
// Normal opens it on its own; StackType pushes it on the window stack and hides the
// window under it (closing shows that window again); HideOther hides every open window
// and the stack's top while it is open (closing shows them again); CloseOther (and any
// open with solo redirection) closes every open window and hides the stacked ones.
// A stacked window is on the stack once: opened again on top it stays shown, lower down
// it comes to the top; released, it leaves the stack.
//
// The handler's tables change before a panel's own (possibly waiting) OpenUI runs, so a
// second call made meanwhile sees the panel open. Walks over the open panels run over a
// copy: a panel's callbacks may open, close or release others.

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/system.h"
#include "toolbox/task/value_task.h"
#include "ui/panel_kinds.h"

namespace MarletEngine {
class Transform;
}

namespace Norq::Game {

class IUIManager;

class IUITypeHandler : public virtual System::Object {
    NORQ_INTERFACE(IUITypeHandler)
public:
    virtual ::Norq::Game::UIType UIType() const = 0;
    // Completes with the panel (or none, when the layer does not take it).
    virtual ValueTask<std::shared_ptr<AGuiBase>> OpenUI(std::shared_ptr<AGuiBase> uiBase, bool isSoloRedirection) = 0;
    virtual void CloseUI(const std::shared_ptr<AGuiBase>& panel) = 0;
    virtual void HideUI(const std::shared_ptr<AGuiBase>& panel) = 0;
    virtual void ShowUI(const std::shared_ptr<AGuiBase>& panel) = 0;
    virtual void ShowAllUI() = 0;
    virtual void HideAllUI() = 0;
    virtual void RemoveUI(const std::shared_ptr<AGuiBase>& panel) = 0;
};

// Marks a class that the UI manager creates as a layer handler.
class UIHandlerAttribute : public System::Attribute {
    NORQ_OBJECT(UIHandlerAttribute)
public:
    UIHandlerAttribute();
    ~UIHandlerAttribute() override;
};

class AUITypeHandler : public IUITypeHandler {
    NORQ_OBJECT(AUITypeHandler)
public:
    ~AUITypeHandler() override;

    ValueTask<std::shared_ptr<AGuiBase>> OpenUI(std::shared_ptr<AGuiBase> uiBase, bool isSoloRedirection) override;
    void CloseUI(const std::shared_ptr<AGuiBase>& panel) override;
    void RemoveUI(const std::shared_ptr<AGuiBase>& panel) override;
    void HideUI(const std::shared_ptr<AGuiBase>& panel) override;
    void ShowUI(const std::shared_ptr<AGuiBase>& panel) override;
    void ShowAllUI() final;
    void HideAllUI() final;

    // The drawn panels, ascending by Z_Index; the open panels in the order they opened.
    const std::vector<std::shared_ptr<AGuiBase>>& ShowTables() const { return showTables_; }
    const std::vector<std::shared_ptr<AGuiBase>>& CurrentShowUIMap() const { return open_; }
    bool IsOpen(const std::shared_ptr<AGuiBase>& panel) const { return openSet_.count(panel.get()) != 0; }
    bool IsHideAll() const { return isHideAll_; }

protected:
    // The handler does not own the manager (the manager owns its handlers).
    explicit AUITypeHandler(const std::shared_ptr<IUIManager>& uiManager);

    // Enters the panel in ShowTables after every panel with a lower or equal Z_Index
    // (taking out an entry it had) and moves the panels' objects into that order.
    virtual void SetZIndex(const std::shared_ptr<AGuiBase>& panel);

    // The open set.
    void AddOpen(const std::shared_ptr<AGuiBase>& panel);
    void RemoveOpen(const std::shared_ptr<AGuiBase>& panel);
    void ClearOpen();
    void RemoveFromShowTables(const std::shared_ptr<AGuiBase>& panel);

    std::weak_ptr<IUIManager> _uiManager;

private:
    // Gives the drawn panels' objects consecutive sibling indices in table order, from
    // the lowest one among them, checking only the entries the last pass did not leave
    // placed.
    void PlaceDrawn();
    bool PlaceFrom(size_t start, std::shared_ptr<MarletEngine::Transform> parent);
    // The lowest sibling index among the drawn panels' objects (under the first one's
    // parent); 0 without any.
    int32_t LowestSlot() const;
    // Every edit of ShowTables at an index: the entries before it keep their place.
    void NoteTableEdit(size_t at);

    std::vector<std::shared_ptr<AGuiBase>> showTables_;
    // What the last pass left known: while placedParent_'s children revision and the
    // panels' bind revision are still the ones noted, the first placedCount_ entries
    // (those with a live object) sit at consecutive indices from placedBase_ among
    // placedParent_'s children.
    std::weak_ptr<MarletEngine::Transform> placedParent_;
    uint64_t placedRevision_ = 0;
    uint64_t placedBinds_ = 0;
    size_t placedCount_ = 0;
    int32_t placedBase_ = 0;
    uint64_t tableEdits_ = 0;
    bool isHideAll_ = false;
    std::vector<std::shared_ptr<AGuiBase>> open_;
    std::unordered_set<const AGuiBase*> openSet_;
};

class AStackModeUI : public AUITypeHandler {
    NORQ_OBJECT(AStackModeUI)
public:
    ~AStackModeUI() override;

    ValueTask<std::shared_ptr<AGuiBase>> OpenUI(std::shared_ptr<AGuiBase> uiBase, bool isRedirection) override;
    void CloseUI(const std::shared_ptr<AGuiBase>& panel) override;
    void RemoveUI(const std::shared_ptr<AGuiBase>& panel) override;

    // The window stack, bottom first.
    const std::vector<std::shared_ptr<AGuiBase>>& StackUI() const { return stack_; }
    // The window entered for a template location (a window without one stands for
    // itself), or none.
    std::shared_ptr<AStackUI> OpenUiMap(const std::shared_ptr<AGuiBase>& panel) const;

protected:
    explicit AStackModeUI(const std::shared_ptr<IUIManager>& uiManager);

    // Closes every stacked window, top first, or (not isClose) forgets them.
    virtual void ClearStack(bool isClose);
    virtual ValueTask<> StackUIOpen(std::shared_ptr<AGuiBase> windowUI);
    virtual ValueTask<> HideOrCloseOther(std::shared_ptr<AGuiBase> uiBase, bool isClose);
    virtual ValueTask<> OpenNormalUI(std::shared_ptr<AGuiBase> guiBase);

private:
    struct Entry {
        std::shared_ptr<const System::Object> key;  // the location (kept while it is a key)
        std::shared_ptr<AStackUI> window;
    };
    static const void* KeyOf(const AGuiBase& panel);

    std::vector<std::shared_ptr<AGuiBase>> stack_;
    std::unordered_map<const void*, Entry> openUiMap_;
};

}  // namespace Norq::Game
