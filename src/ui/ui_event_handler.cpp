/*
 * Tells listening panels when another panel opens or closes. LoaderUI files a panel's open and
 * close listeners under the type names and layers it asks for, and RemoveGuiBase takes them out
 * again. OpenUI and CloseUI hand the panel to Notify, which calls the listeners of its type name
 * and then those of its layer. The uis map holds the loaded panels and decides, during a pass,
 * whether a listener may still be called.
 */
#include "ui/ui_event_handler.h"

#include <algorithm>
#include <bit>

#include "platform/core/boxing.h"
#include "platform/core/type_builder.h"

NORQ_TYPE(Norq::Game::IOpenUIEvent) {}
NORQ_TYPE(Norq::Game::ICloseUIEvent) {}
NORQ_TYPE(Norq::Game::IUIEventHandler) {}
NORQ_TYPE(Norq::Game::UIEventHandler) { b.Interfaces<Norq::Game::IUIEventHandler>().Ctor<>(); }

namespace Norq::Game {

namespace {

// The layers a mask registers, in the order they are tested.
constexpr UIType kRegisteredLayers[] = {UIType::ControllerUI, UIType::FloatUI,   UIType::LoadingUI, UIType::MainUI,
                                        UIType::MessageUI,    UIType::PageUI,    UIType::WindowUI};

// The list slot of a single layer bit; -1 for a value that is not one of them.
int SlotOf(UIType layer) {
    const auto v = static_cast<uint32_t>(layer);
    // A power of two has no bit in common with the number below it: 8 & 7 is 0, giving slot 3,
    // while 6 & 5 is 4, giving -1. Accepted values run from 2 to 512, so slots run from 1 to 9.
    if (v < 2 || v > 512 || (v & (v - 1)) != 0) return -1;
    return std::countr_zero(v);
}

}  // namespace

UIEventHandler::UIEventHandler() = default;
UIEventHandler::~UIEventHandler() = default;

template <class I>
void UIEventHandler::Register(const std::shared_ptr<AGuiBase>& ui, I* listener, UIType mask,
                              const std::vector<std::string>& names, LayerLists<I>& layers,
                              std::unordered_map<std::string, List<I>>& byName) {
    // A name given twice is listed twice; Unregister walks the same names and takes one entry out
    // for each.
    for (const auto& name : names) byName[name].push_back({ui, listener});
    if (static_cast<int32_t>(mask) == 0) return;
    for (UIType layer : kRegisteredLayers) {
        if (HasFlag(mask, layer)) layers[SlotOf(layer)].push_back({ui, listener});
    }
}

// Names and mask must be those used at registration, as only the lists they select are searched.
// RemoveGuiBase asks the panel for them again, so its answers must not change while it is loaded.
template <class I>
void UIEventHandler::Unregister(const AGuiBase* ui, UIType mask, const std::vector<std::string>& names,
                                LayerLists<I>& layers, std::unordered_map<std::string, List<I>>& byName) {
    auto removeFirst = [ui](List<I>& list) {
        auto it = std::find_if(list.begin(), list.end(), [ui](const Listener<I>& l) { return l.panel.get() == ui; });
        if (it != list.end()) list.erase(it);
    };
    for (const auto& name : names) {
        auto it = byName.find(name);
        if (it != byName.end()) removeFirst(it->second);
    }
    if (static_cast<int32_t>(mask) == 0) return;
    for (UIType layer : kRegisteredLayers) {
        if (HasFlag(mask, layer)) removeFirst(layers[SlotOf(layer)]);
    }
}

void UIEventHandler::LoaderUI(const std::shared_ptr<AGuiBase>& ui) {
    if (!ui) throw System::ArgumentNullException("ui");
    // A second load is ignored; otherwise the panel would be listed, and told, twice.
    if (uis.count(ui.get()) != 0) return;
    // The raw listener pointer points into the panel itself, so it is stored beside the shared
    // pointer that keeps the panel alive.
    if (auto* open = System::detail::CastObject<IOpenUIEvent>(ui).get()) {
        Register<IOpenUIEvent>(ui, open, open->OpenListeningType(), open->OpenListeningName(), openEventBuffer,
                               openEventNameBuffer);
    }
    if (auto* close = System::detail::CastObject<ICloseUIEvent>(ui).get()) {
        Register<ICloseUIEvent>(ui, close, close->CloseListeningType(), close->CloseListeningName(), closeEventBuffer,
                                closeEventNameBuffer);
    }
    uis.emplace(ui.get(), ui);
}

void UIEventHandler::RemoveGuiBase(const std::shared_ptr<AGuiBase>& ui) {
    if (!ui) return;
    auto it = uis.find(ui.get());
    if (it == uis.end()) return;
    if (auto* open = System::detail::CastObject<IOpenUIEvent>(ui).get()) {
        Unregister<IOpenUIEvent>(ui.get(), open->OpenListeningType(), open->OpenListeningName(), openEventBuffer,
                                 openEventNameBuffer);
    }
    if (auto* close = System::detail::CastObject<ICloseUIEvent>(ui).get()) {
        Unregister<ICloseUIEvent>(ui.get(), close->CloseListeningType(), close->CloseListeningName(), closeEventBuffer,
                                  closeEventNameBuffer);
    }
    // From here on a Notify pass already under way skips this panel, even though its copied list
    // still holds it.
    uis.erase(ui.get());
}

template <class I, class F>
void UIEventHandler::Notify(const std::shared_ptr<AGuiBase>& ui, const LayerLists<I>& layers,
                            const std::unordered_map<std::string, List<I>>& byName, F call) {
    // A listener may release panels (this handler's lists shrink) or load them: walk a
    // copy, which also keeps each listener alive for its call.
    auto notifyAll = [&](const List<I>& live) {
        if (live.empty()) return;
        // The live list is not touched after this copy, so listeners may change it freely.
        const List<I> listeners = live;
        for (const auto& l : listeners) {
            auto it = uis.find(l.panel.get());
            if (it == uis.end() || it->second != l.panel) continue;  // released during the pass
            call(*l.listener, ui);
        }
    };
    // A listener may drop the last outside reference to this handler, yet uis and the layer lists
    // are still read after its call. The lock gives null, without throwing, when no shared pointer
    // owns the handler.
    const auto keep = weak_from_this().lock();
    // The two passes are independent: a listener filed under both the panel's type name and its
    // layer is called twice.
    if (auto it = byName.find(ui->GetType()->Name()); it != byName.end()) notifyAll(it->second);
    // A panel whose type is not a single layer bit in range reaches only the listeners by name.
    if (const int slot = SlotOf(ui->UIType()); slot >= 0) notifyAll(layers[slot]);
}

// The opened panel need not be loaded here itself; only the listeners are checked against uis.
void UIEventHandler::OpenUI(const std::shared_ptr<AGuiBase>& ui) {
    if (!ui) throw System::ArgumentNullException("ui");
    Notify<IOpenUIEvent>(ui, openEventBuffer, openEventNameBuffer,
                         [](IOpenUIEvent& l, const std::shared_ptr<AGuiBase>& p) { l.TargetUIOpen(p); });
}

void UIEventHandler::CloseUI(const std::shared_ptr<AGuiBase>& ui) {
    if (!ui) throw System::ArgumentNullException("ui");
    Notify<ICloseUIEvent>(ui, closeEventBuffer, closeEventNameBuffer,
                          [](ICloseUIEvent& l, const std::shared_ptr<AGuiBase>& p) { l.TargetUIClose(p); });
}

}  // namespace Norq::Game
