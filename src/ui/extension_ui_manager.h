#pragma once
// Extension operations on the UI service: typed forms of its by-class operations (the
// class as a template argument; a result that is not a T is an invalid-cast error, none
// stays none), the loading-screen opener, and the operations a panel calls on itself
// through its own UI manager.

#include <memory>
#include <string>

#include "platform/core/delegate.h"
#include "platform/core/exceptions.h"
#include "platform/core/type.h"
#include "toolbox/assets/loading_data.h"
#include "toolbox/task/value_task.h"
#include "ui/ui_group.h"
#include "ui/ui_manager.h"

namespace Norq::Game {

class ExtensionUIManager {
public:
    template <class T>
    static ValueTask<std::shared_ptr<T>> OpenUI(const std::shared_ptr<IUIManager>& self, bool isSoloRedirection = false) {
        return AwaitUIBaseLoader<T>(Require(self).OpenUI(System::TypeOf<T>(), isSoloRedirection));
    }
    template <class T>
    static ValueTask<std::shared_ptr<T>> LoaderAndOpenUI(const std::shared_ptr<IUIManager>& self,
                                                         bool isSoloRedirection = false) {
        return AwaitUIBaseLoader<T>(Require(self).LoaderAndOpenUI(System::TypeOf<T>(), isSoloRedirection));
    }
    template <class T>
    static ValueTask<std::shared_ptr<T>> LoaderUIAsync(const std::shared_ptr<IUIManager>& self) {
        Platform::AssetOperationHandle dropped;
        return LoaderUIAsync<T>(self, dropped);
    }
    // `asyncOperationHandle` receives the template's operation before this returns.
    template <class T>
    static ValueTask<std::shared_ptr<T>> LoaderUIAsync(const std::shared_ptr<IUIManager>& self,
                                                       Platform::AssetOperationHandle& asyncOperationHandle) {
        return AwaitUIBaseLoader<T>(Require(self).LoaderUIAsync(System::TypeOf<T>(), asyncOperationHandle));
    }
    template <class T>
    static void CloseUI(const std::shared_ptr<IUIManager>& self) {
        Require(self).CloseUI(System::TypeOf<T>());
    }
    template <class T>
    static void HideUI(const std::shared_ptr<IUIManager>& self) {
        Require(self).HideUI(System::TypeOf<T>());
    }
    template <class T>
    static void ShowUI(const std::shared_ptr<IUIManager>& self) {
        Require(self).ShowUI(System::TypeOf<T>());
    }

    template <class T>
    static std::shared_ptr<T> GetGroup(const std::shared_ptr<IUIManager>& self) {
        return As<T>(Require(self).GetGroup(System::TypeOf<T>()));
    }
    template <class T>
    static ValueTask<> OpenGroup(const std::shared_ptr<IUIManager>& self) {
        return Require(self).OpenGroup(System::TypeOf<T>());
    }
    template <class T>
    static void CloseGroup(const std::shared_ptr<IUIManager>& self) {
        Require(self).CloseGroup(System::TypeOf<T>());
    }
    template <class T>
    static void HideGroup(const std::shared_ptr<IUIManager>& self) {
        Require(self).HideGroup(System::TypeOf<T>());
    }
    template <class T>
    static void ShowGroup(const std::shared_ptr<IUIManager>& self) {
        Require(self).ShowGroup(System::TypeOf<T>());
    }
    template <class T>
    static void DestroyGroup(const std::shared_ptr<IUIManager>& self) {
        Require(self).DestroyGroup(System::TypeOf<T>());
    }
    // The group's child of class T, or none.
    template <class T>
    static std::shared_ptr<T> GetChildGroup(const std::shared_ptr<UIGroup>& group) {
        if (!group) throw System::NullReferenceException();
        return As<T>(group->GetChildGroup(System::TypeOf<T>()));
    }

    // Loads (when needed) and opens the loading panel of class `type` and completes
    // with its progress callback as it stands after the open, which holds the panel's
    // own OnLoading. The callback keeps the panel alive while it is held; closing the
    // panel later does not take OnLoading out of it. Empty when the panel's callback is
    // empty. A panel that is not a LoadingUI faults the task.
    static ValueTask<System::Action<LoadingData>> OpenLoadingUI(std::shared_ptr<IUIManager> self,
                                                                const System::Type* type);

    // A panel on itself, through the UI manager it got when its template started to load
    // (a null-reference error for a panel that has none). Close when open; hide when
    // open and shown; show when open and hidden; open (not awaited) when not open.
    static void CloseSelf(const std::shared_ptr<AGuiBase>& self);
    static void HideSelf(const std::shared_ptr<AGuiBase>& self);
    static void ShowSelf(const std::shared_ptr<AGuiBase>& self);
    static void OpenSelf(const std::shared_ptr<AGuiBase>& self);
    // Opens the loaded panel of another class; none when it is not loaded.
    static ValueTask<std::shared_ptr<AGuiBase>> OpenTargetUI(std::shared_ptr<AGuiBase> self,
                                                             const System::Type* targetUIType);

private:
    static IUIManager& Require(const std::shared_ptr<IUIManager>& self) {
        if (!self) throw System::NullReferenceException();
        return *self;
    }
    static std::shared_ptr<IUIManager> ManagerOf(const std::shared_ptr<AGuiBase>& panel);
    [[noreturn]] static void ThrowNotA(const System::Object& o, const System::Type* type);

    template <class T, class U>
    static std::shared_ptr<T> As(const std::shared_ptr<U>& value) {
        if (!value) return nullptr;
        auto typed = std::dynamic_pointer_cast<T>(value);
        if (!typed) ThrowNotA(*value, System::TypeOf<T>());
        return typed;
    }
    template <class T>
    static ValueTask<std::shared_ptr<T>> AwaitUIBaseLoader(ValueTask<std::shared_ptr<AGuiBase>> load) {
        std::shared_ptr<AGuiBase> panel = co_await load;
        co_return As<T>(panel);
    }
};

}  // namespace Norq::Game
