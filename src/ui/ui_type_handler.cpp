#include "ui/ui_type_handler.h"

#include <algorithm>

#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"
#include "platform/engine/scene_object.h"
#include "toolbox/log/norq_log.h"
#include "ui/ui_manager.h"

NORQ_TYPE(Norq::Game::IUITypeHandler) {}
NORQ_TYPE(Norq::Game::UIHandlerAttribute) { b.Base<System::Attribute>().Ctor<>(); }
NORQ_TYPE(Norq::Game::AUITypeHandler) { b.Interfaces<Norq::Game::IUITypeHandler>(); }
NORQ_TYPE(Norq::Game::AStackModeUI) { b.Base<Norq::Game::AUITypeHandler>(); }

namespace Norq::Game {

namespace {
constexpr const char* kTag = "Norq_UIManager";

template <class P>
std::shared_ptr<System::Object> KeepAlive(P* self) {
    return self->weak_from_this().lock();
}
}  // namespace

UIHandlerAttribute::UIHandlerAttribute() = default;
UIHandlerAttribute::~UIHandlerAttribute() = default;

// ---------------------------------------------------------------------------
// Z-ordered layers

AUITypeHandler::AUITypeHandler(const std::shared_ptr<IUIManager>& uiManager) : _uiManager(uiManager) {}
AUITypeHandler::~AUITypeHandler() = default;

void AUITypeHandler::AddOpen(const std::shared_ptr<AGuiBase>& panel) {
    if (openSet_.insert(panel.get()).second) open_.push_back(panel);
}

// Both lists hold a panel at most once, and the one leaving is most often the last one
// opened: they are searched from the back.
template <class List>
static void EraseOne(List& list, const std::shared_ptr<AGuiBase>& panel) {
    auto it = std::find(list.rbegin(), list.rend(), panel);
    if (it != list.rend()) list.erase(std::next(it).base());
}

void AUITypeHandler::RemoveOpen(const std::shared_ptr<AGuiBase>& panel) {
    if (openSet_.erase(panel.get()) == 0) return;
    EraseOne(open_, panel);
}

void AUITypeHandler::ClearOpen() {
    open_.clear();
    openSet_.clear();
}

void AUITypeHandler::NoteTableEdit(size_t at) {
    placedCount_ = std::min(placedCount_, at);
    ++tableEdits_;
}

void AUITypeHandler::RemoveFromShowTables(const std::shared_ptr<AGuiBase>& panel) {
    const auto it = std::find(showTables_.rbegin(), showTables_.rend(), panel);
    if (it == showTables_.rend()) return;
    const auto at = std::next(it).base();
    NoteTableEdit(static_cast<size_t>(at - showTables_.begin()));
    showTables_.erase(at);
}

ValueTask<std::shared_ptr<AGuiBase>> AUITypeHandler::OpenUI(std::shared_ptr<AGuiBase> uiBase, bool) {
    const auto keep = KeepAlive(this);
    if (IsOpen(uiBase)) ShowUI(uiBase);
    if (!uiBase->IsSelfAdaption() && MarletEngine::Alive(uiBase->SceneObject())) {
        uiBase->SceneObject()->GetTransform()->SetAsLastSibling();
    }
    AddOpen(uiBase);
    SetZIndex(uiBase);
    co_await uiBase->Open();
    if (isHideAll_) uiBase->Hide();
    co_return uiBase;
}

void AUITypeHandler::SetZIndex(const std::shared_ptr<AGuiBase>& panel) {
    NorqLog::Debug(kTag, "SetZIndex:" + panel->GetType()->FullName());
    // One entry per panel, after every panel of a lower or equal Z_Index: the order the
    // toolbox's sort of the appended list gives the reopened panel, without moving equals.
    RemoveFromShowTables(panel);
    const float value = panel->Value();
    const auto at = std::upper_bound(showTables_.begin(), showTables_.end(), value,
                                     [](float v, const std::shared_ptr<AGuiBase>& p) { return v < p->Value(); });
    NoteTableEdit(static_cast<size_t>(at - showTables_.begin()));
    showTables_.insert(at, panel);
    PlaceDrawn();
}

void AUITypeHandler::PlaceDrawn() {
    // The entries the last pass left placed are skipped while nothing changed among the
    // canvas's children and no panel was bound anew. A pass from such an entry on that
    // meets an object before its slot (it could only move back, shifting the placed
    // ones) gives way to a pass from the first entry.
    auto parent = placedParent_.lock();
    if (parent && parent->ChildrenRevision() == placedRevision_ && AGuiBase::BindRevision() == placedBinds_ &&
        placedCount_ > 0) {
        if (PlaceFrom(placedCount_, std::move(parent))) return;
    }
    PlaceFrom(0, nullptr);
}

int32_t AUITypeHandler::LowestSlot() const {
    bool first = true;
    std::shared_ptr<MarletEngine::Transform> parent;
    int32_t lowest = -1;
    for (const auto& panel : showTables_) {
        const auto& object = panel->SceneObject();
        if (!MarletEngine::Alive(object)) continue;
        const auto& t = object->GetTransform();
        auto own = t->Parent();
        if (first) {
            parent = own;
            first = false;
        }
        if (own != parent) continue;
        const int32_t index = t->GetSiblingIndex();
        if (lowest < 0 || index < lowest) lowest = index;
    }
    return lowest < 0 ? 0 : lowest;
}

bool AUITypeHandler::PlaceFrom(size_t start, std::shared_ptr<MarletEngine::Transform> parent) {
    // Only objects not yet at their place move. A move calls out (a callee may change
    // the table or drop this handler), so what it needs is held for it and the walk goes
    // by index over the table as it then is; no copy of the whole table per open.
    //
    // The drawn panels' objects take consecutive sibling indices from the lowest one
    // among them, so children of the canvas that are no panels (a background) keep
    // their place. This pass leaves every entry placed when all live objects are
    // children of one parent and each move it made was the only change meanwhile and
    // brought an object forward: that shifts only the siblings from the entry's own
    // slot on, never the entries before it.
    int32_t base = 0;
    int32_t slot = 0;
    if (start > 0) {
        base = placedBase_;
        slot = base;
        for (size_t j = start; j > 0; --j) {
            const auto& object = showTables_[j - 1]->SceneObject();
            if (MarletEngine::Alive(object)) {
                slot = object->GetTransform()->GetSiblingIndex() + 1;
                break;
            }
        }
    } else {
        base = LowestSlot();
        slot = base;
    }
    const uint64_t edits = tableEdits_;
    const uint64_t binds = AGuiBase::BindRevision();
    bool placedAll = true;
    std::shared_ptr<System::Object> keep;
    for (size_t i = start; i < showTables_.size(); ++i) {
        const auto& object = showTables_[i]->SceneObject();
        if (!MarletEngine::Alive(object)) continue;
        const auto& t = object->GetTransform();
        if (placedAll) {
            auto own = t->Parent();
            if (!parent) parent = own;
            placedAll = own && own == parent;
        }
        const int32_t index = t->GetSiblingIndex();
        const int32_t target = slot++;
        if (index == target) continue;
        if (start > 0 && index < target) return false;
        if (!keep) keep = KeepAlive(this);
        const auto moved = t;
        const uint64_t before = parent ? parent->ChildrenRevision() : 0;
        moved->SetSiblingIndex(target);
        placedAll = placedAll && index > target && parent->ChildrenRevision() == before + 1 &&
                    tableEdits_ == edits && AGuiBase::BindRevision() == binds;
    }
    if (placedAll && parent && tableEdits_ == edits && AGuiBase::BindRevision() == binds) {
        placedParent_ = parent;
        placedRevision_ = parent->ChildrenRevision();
        placedBinds_ = binds;
        placedCount_ = showTables_.size();
        placedBase_ = base;
    } else {
        placedParent_.reset();
        placedCount_ = 0;
    }
    return true;
}

// The operations below copy the panel first: the caller may name it by its entry in
// this handler's own lists, which the removal shifts.
void AUITypeHandler::CloseUI(const std::shared_ptr<AGuiBase>& entry) {
    const auto panel = entry;
    if (!IsOpen(panel)) return;
    const auto keep = KeepAlive(this);
    RemoveOpen(panel);
    RemoveFromShowTables(panel);
    panel->Close();
}

void AUITypeHandler::HideUI(const std::shared_ptr<AGuiBase>& entry) {
    const auto panel = entry;
    if (!IsOpen(panel)) return;
    const auto keep = KeepAlive(this);
    panel->Hide();
    RemoveFromShowTables(panel);
}

void AUITypeHandler::ShowUI(const std::shared_ptr<AGuiBase>& panel) {
    if (IsOpen(panel)) panel->Show();
}

void AUITypeHandler::ShowAllUI() {
    const auto keep = KeepAlive(this);
    isHideAll_ = false;
    for (const auto& panel : std::vector(showTables_)) panel->Show();
}

void AUITypeHandler::HideAllUI() {
    const auto keep = KeepAlive(this);
    isHideAll_ = true;
    for (const auto& panel : std::vector(showTables_)) panel->Hide();
}

void AUITypeHandler::RemoveUI(const std::shared_ptr<AGuiBase>& entry) {
    const auto panel = entry;
    RemoveOpen(panel);
    // A released panel is drawn no more: a hide-all keeps panels here.
    RemoveFromShowTables(panel);
}

// ---------------------------------------------------------------------------
// The window layer

AStackModeUI::AStackModeUI(const std::shared_ptr<IUIManager>& uiManager) : AUITypeHandler(uiManager) {}
AStackModeUI::~AStackModeUI() = default;

const void* AStackModeUI::KeyOf(const AGuiBase& panel) {
    const auto& location = panel.ResourceLocation();
    return location ? static_cast<const void*>(location.get()) : static_cast<const void*>(&panel);
}

std::shared_ptr<AStackUI> AStackModeUI::OpenUiMap(const std::shared_ptr<AGuiBase>& panel) const {
    if (!panel) return nullptr;
    auto it = openUiMap_.find(KeyOf(*panel));
    return it == openUiMap_.end() ? nullptr : it->second.window;
}

ValueTask<std::shared_ptr<AGuiBase>> AStackModeUI::OpenUI(std::shared_ptr<AGuiBase> uiBase, bool isRedirection) {
    auto window = std::dynamic_pointer_cast<AStackUI>(uiBase);
    if (!window) co_return nullptr;
    const auto keep = KeepAlive(this);
    if (openUiMap_.find(KeyOf(*window)) == openUiMap_.end()) {
        openUiMap_.emplace(KeyOf(*window), Entry{window->ResourceLocation(), window});
    }
    NorqLog::Debug(kTag, "@" + window->GetType()->FullName());
    if (window->isClearStack || isRedirection) ClearStack(true);
    if (MarletEngine::Alive(window->SceneObject())) window->SceneObject()->GetTransform()->SetAsLastSibling();
    if (isRedirection) {
        co_await HideOrCloseOther(window, true);
    } else {
        switch (window->UiShowMode()) {
            case UiShowMode::Normal: co_await OpenNormalUI(window); break;
            case UiShowMode::StackType: co_await StackUIOpen(window); break;
            case UiShowMode::HideOther: co_await HideOrCloseOther(window, false); break;
            case UiShowMode::CloseOther: co_await HideOrCloseOther(window, true); break;
            default: throw System::ArgumentOutOfRangeException("UiShowMode");
        }
    }
    co_return window;
}

ValueTask<> AStackModeUI::OpenNormalUI(std::shared_ptr<AGuiBase> guiBase) {
    if (IsOpen(guiBase)) ShowUI(guiBase);
    AddOpen(guiBase);
    return guiBase->Open();
}

ValueTask<> AStackModeUI::StackUIOpen(std::shared_ptr<AGuiBase> windowUI) {
    // Opened again, the top stays the top, shown; a window lower down comes to the top,
    // once. The stack holds each window once.
    if (stack_.empty() || stack_.back() != windowUI) {
        if (!stack_.empty()) {
            const auto top = stack_.back();
            top->Hide();
        }
        std::erase(stack_, windowUI);
        stack_.push_back(windowUI);
    }
    windowUI->Show();
    const auto keep = KeepAlive(this);
    co_await windowUI->Open();
    // Its open waited while another window came on top: it stays hidden under it.
    if (!stack_.empty() && stack_.back() != windowUI && std::ranges::find(stack_, windowUI) != stack_.end()) {
        windowUI->Hide();
    }
}

ValueTask<> AStackModeUI::HideOrCloseOther(std::shared_ptr<AGuiBase> uiBase, bool isClose) {
    const auto keep = KeepAlive(this);
    for (const auto& panel : std::vector(CurrentShowUIMap())) {
        if (isClose) {
            // Out of the open set before its callbacks run: a window they open stays in it.
            RemoveOpen(panel);
            panel->Close();
        } else {
            panel->Hide();
        }
    }
    if (isClose) {
        for (const auto& window : std::vector(stack_.rbegin(), stack_.rend())) window->Hide();
    } else if (!stack_.empty()) {
        const auto top = stack_.back();
        top->Hide();
    }
    if (IsOpen(uiBase)) {
        uiBase->Show();
    } else {
        AddOpen(uiBase);
        co_await uiBase->Open();
    }
}

void AStackModeUI::ClearStack(bool isClose) {
    if (stack_.empty()) return;
    if (!isClose) {
        stack_.clear();
        return;
    }
    const auto keep = KeepAlive(this);
    for (size_t n = stack_.size(); n > 0 && !stack_.empty(); --n) {
        const auto top = stack_.back();
        stack_.pop_back();
        top->Close();
    }
}

void AStackModeUI::CloseUI(const std::shared_ptr<AGuiBase>& entry) {
    const auto panel = entry;
    if (!panel) return;
    auto it = openUiMap_.find(KeyOf(*panel));
    if (it == openUiMap_.end()) return;
    const auto keep = KeepAlive(this);
    const auto window = it->second.window;  // two classes may share one template
    switch (window->UiShowMode()) {
        case UiShowMode::Normal:
            RemoveOpen(panel);
            window->Close();
            break;
        case UiShowMode::StackType: {
            if (stack_.empty()) throw System::Exception("_Stack UI Error");
            // A window still opening under a newer one is closed itself (once its open is
            // done), not the top the player is looking at.
            if (window->IsOpening() && stack_.back() != window) {
                const auto lower = std::ranges::find(stack_, window);
                if (lower == stack_.end()) break;
                stack_.erase(lower);
                window->Close();
                break;
            }
            const size_t before = stack_.size();
            const auto top = stack_.back();
            stack_.pop_back();
            top->Close();
            if (before >= 2 && !stack_.empty()) {
                const auto next = stack_.back();
                next->Show();
            }
            break;
        }
        case UiShowMode::HideOther: {
            if (!IsOpen(panel)) return;
            window->Close();
            RemoveOpen(panel);
            for (const auto& other : std::vector(CurrentShowUIMap())) {
                if (!other->IsShow()) other->Show();
            }
            if (!stack_.empty()) {
                const auto top = stack_.back();
                top->Show();
            }
            break;
        }
        case UiShowMode::CloseOther:
            RemoveOpen(panel);
            window->Close();
            break;
        default: throw System::ArgumentOutOfRangeException("UiShowMode");
    }
}

void AStackModeUI::RemoveUI(const std::shared_ptr<AGuiBase>& entry) {
    const auto panel = entry;
    AUITypeHandler::RemoveUI(panel);
    if (panel) openUiMap_.erase(KeyOf(*panel));
    RemoveOpen(panel);
    // A released window is on the stack no more: it would be shown, closed and popped
    // in place of a live one.
    std::erase(stack_, panel);
}

}  // namespace Norq::Game
