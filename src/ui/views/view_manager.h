#pragma once
// The second view framework's entry point, NewUI::UIManager (not the main UI manager
// Norq::Game::UIManager): loads views by class from their UI templates, keeps each
// class's views in its View, and opens, closes, shows and hides them through the
// control of their view type.
//
//   NewUI::UIManager views;
//   views.AddCanvasAndHandle(16, windowCanvas, std::make_shared<NewUI::AdvancedViewControl>());
//   views.SetLoadHandle(tracker);
//   co_await views.LoadResourceLocations("UI");
//   auto handle = co_await views.LoadAndOpenView<BagView>();
//
// A view class is registered (NORQ_TYPE) and derives from NewUI::Base::ViewBase; its id
// carries the 32-bit FNV-1 hash of its full name, so two classes with one hash share
// one View. Loads keep what they use alive, so the manager may be dropped while one runs.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/assets/asset_operation.h"
#include "toolbox/collections/slot_collection.h"
#include "toolbox/event/norq_event.h"
#include "ui/views/view_control.h"

namespace MarletEngine {
class Canvas;
class SceneObject;
}  // namespace MarletEngine

namespace NewUI {

class UIManager;

// The caller's asset-load tracker; the view manager hands it every instantiation.
class IGameAssetsLoadHandle : public virtual System::Object {
    NORQ_INTERFACE(IGameAssetsLoadHandle)
public:
    virtual bool IsLoadState() const = 0;
    virtual void SetIsLoadState(bool value) = 0;
    virtual void PreparationLoad() = 0;
    virtual void AddOperationHandle(const Norq::Platform::AssetOperationHandle& handle) = 0;
    virtual void StartLoad() = 0;
};

// The views of one class, under slot handles 1 to 65535 (their instance indices), and
// the events its callers listen to.
class View : public virtual System::Object {
    NORQ_OBJECT(View)
public:
    using ViewPtr = std::shared_ptr<Base::ViewBase>;

    // `viewControl` may be empty for a View first met through its class: it then takes
    // the control of its first view's type (see SetViewControl).
    explicit View(std::shared_ptr<IViewControl> viewControl);
    ~View() override;

    Norq::Game::NorqEvent<> OnOpen;
    Norq::Game::NorqEvent<> OnClose;
    Norq::Game::NorqEvent<> OnShow;
    Norq::Game::NorqEvent<> OnHide;
    Norq::Game::NorqEvent<> OnDestroy;  // raised by nothing

    ::NewUI::Base::ViewOperation ViewOperation = ::NewUI::Base::ViewOperation::Normal;  // not read
    bool IsManyInstance = false;

    const std::shared_ptr<IViewControl>& ViewControl() const { return _viewControl; }
    void SetViewControl(std::shared_ptr<IViewControl> viewControl) { _viewControl = std::move(viewControl); }

    // No view yet, or several allowed.
    bool IsAllowViewCreation() const { return _viewBuffer.Lenght() == 0 || IsManyInstance; }
    // Stores the view and gives it its instance id; false (id left 0) when the table is
    // full.
    bool AddViewBase(const ViewPtr& view);
    // The view added last (a warning first for a many-instance class); the table's
    // missing-handle error when it is gone.
    ViewPtr GetViewBase();
    // The view of an instance id (its instance index); the missing-handle error.
    ViewPtr GetViewBase(uint64_t instanceId);
    // Requests Delete of that view and forgets it; the Delete's task (complete when
    // there is no such view).
    Norq::Game::ValueTask<> DestroyViewBase(uint64_t instanceId);
    // Requests Delete of every view, then forgets them all.
    void DestroyAllViewBase();
    // The handle of the view added last; empty when there is none.
    Base::ViewHandle GetViewHandle();
    int32_t Count() const { return _viewBuffer.Lenght(); }

    // Raise the event, then hand the view to this View's control.
    Norq::Game::ValueTask<> Open(const ViewPtr& view);
    Norq::Game::ValueTask<> Close(const ViewPtr& view);
    Norq::Game::ValueTask<> Show(const ViewPtr& view);
    Norq::Game::ValueTask<> Hide(const ViewPtr& view);

private:
    friend class UIManager;
    Norq::Game::ValueTask<> Raise(Norq::Game::NorqEvent<>& event, const ViewPtr& view,
                                  Norq::Game::ValueTask<> (IViewControl::*step)(const ViewPtr&));

    Norq::Game::SlotCollection<ViewPtr> _viewBuffer{2, 0xFFFF};
    std::shared_ptr<IViewControl> _viewControl;
    // A load of this class in flight, and the loads waiting for it to end.
    bool loading_ = false;
    std::vector<std::shared_ptr<Norq::Game::TaskCompletionSource<>>> loadWaiters_;
};

// The view types: a canvas and a control each.
class ViewTypeManagement : public virtual System::Object {
    NORQ_OBJECT(ViewTypeManagement)
public:
    using ViewPtr = std::shared_ptr<Base::ViewBase>;

    ViewTypeManagement();
    ~ViewTypeManagement() override;

    // The first registration of a view type stays; another one is a warning. A control
    // is required.
    void AddCanvasAndHandle(int32_t viewType, std::shared_ptr<MarletEngine::Canvas> canvas,
                            std::shared_ptr<IViewControl> viewControl);
    // The general error "没有找到当前视图类型 ， ViewType ：{0}" when unregistered.
    std::shared_ptr<IViewControl> GetViewControl(int32_t viewType) const;
    std::shared_ptr<MarletEngine::Canvas> GetViewCanvas(int32_t viewType) const;
    bool Contains(int32_t viewType) const { return _canvasMap.contains(viewType); }

    // The control of the view's type.
    Norq::Game::ValueTask<> Open(const ViewPtr& view);
    Norq::Game::ValueTask<> Close(const ViewPtr& view);
    Norq::Game::ValueTask<> Show(const ViewPtr& view);
    Norq::Game::ValueTask<> Hide(const ViewPtr& view);
    void CloseAll(int32_t viewType);
    void HideAll(int32_t viewType);
    void ShowAll(int32_t viewType);

private:
    struct Entry {
        std::shared_ptr<MarletEngine::Canvas> canvas;
        std::shared_ptr<IViewControl> control;
    };
    const Entry& Require(int32_t viewType) const;

    std::unordered_map<int32_t, Entry> _canvasMap;
};

class UIManager : public virtual System::Object {
    NORQ_OBJECT(UIManager)
public:
    using ViewPtr = std::shared_ptr<Base::ViewBase>;
    using ViewHandle = Base::ViewHandle;
    template <class T>
    using Task = Norq::Game::ValueTask<T>;

    UIManager();
    ~UIManager() override;

    // Setting up.
    //
    // Registers a view type's canvas and control (the first registration stays).
    void AddCanvasAndHandle(int32_t viewType, std::shared_ptr<MarletEngine::Canvas> canvas,
                            std::shared_ptr<IViewControl> viewControl);
    // Adds the template locations of a label (templates when `type` is empty).
    Task<void> LoadResourceLocations(std::string tag, const System::Type* type = nullptr);
    // The tracker every instantiation is handed to; a load without one fails.
    std::shared_ptr<IGameAssetsLoadHandle> LoadHandle() const;
    void SetLoadHandle(std::shared_ptr<IGameAssetsLoadHandle> loadHandle);
    // Lets a class have several live views.
    void SetManyInstance(const System::Type* viewClass, bool isManyInstance);
    template <class T>
    void SetManyInstance(bool isManyInstance) {
        SetManyInstance(System::TypeOf<T>(), isManyInstance);
    }

    // Instantiates the class's template (no parent, tracked by the store), hands the
    // handle to LoadHandle and completes with the instance, inactive.
    Task<std::shared_ptr<MarletEngine::SceneObject>> CreateUIObject(const System::Type* viewClass);
    // Initialises the view on its object and the canvas of its view type.
    Task<void> AssociationObjectToViewBase(std::shared_ptr<MarletEngine::SceneObject> object, ViewPtr view);
    // A new view of the class without a scene object, or (with a warning) the View's
    // view when the class has its single one.
    ViewPtr CreateViewBase(const System::Type* viewClass);
    template <class T>
    std::shared_ptr<T> CreateViewBase() {
        const ViewPtr view = CreateViewBase(System::TypeOf<T>(), [] { return ViewPtr(std::make_shared<T>()); });
        return System::Unbox<std::shared_ptr<T>>(System::ObjectPtr(view));  // another class of the same hash: invalid cast
    }

    // Loads a view of the class and gives the handle of its View's latest view; a class
    // that has its single view gives that view's handle at once, and one whose load is
    // running waits for it. LoadView<T>() gives the view its id after OnInitView,
    // LoadView(class) before it.
    Task<ViewHandle> LoadView(const System::Type* viewClass);
    template <class T>
    Task<ViewHandle> LoadView() {
        return Load(System::TypeOf<T>(), [] { return ViewPtr(std::make_shared<T>()); }, false);
    }
    // Loads the template of a view the caller made.
    Task<ViewHandle> LoadView(ViewPtr view);
    Task<ViewHandle> LoadAndOpenView(const System::Type* viewClass);
    template <class T>
    Task<ViewHandle> LoadAndOpenView() {
        return LoadAndOpen(state_, LoadView<T>());
    }

    // By handle: the View of its class and that View's latest view (the handle's own
    // instance index does not choose); the control of the view's type decides.
    Task<void> OpenView(const ViewHandle& handle);
    Task<void> CloseVIew(const ViewHandle& handle);
    Task<void> ShowView(const ViewHandle& handle);
    Task<void> HideView(const ViewHandle& handle);
    template <class T>
    Task<void> OpenView() {
        return StepOf(state_, TypeIdOf(System::TypeOf<T>()), Op::Open);
    }
    template <class T>
    Task<void> CloseVIew() {
        return StepOf(state_, TypeIdOf(System::TypeOf<T>()), Op::Close);
    }
    template <class T>
    Task<void> ShowView() {
        return StepOf(state_, TypeIdOf(System::TypeOf<T>()), Op::Show);
    }
    template <class T>
    Task<void> HideView() {
        return StepOf(state_, TypeIdOf(System::TypeOf<T>()), Op::Hide);
    }

    // Forgets the latest view of the handle's class (or T); a view still shown or hidden
    // is closed through its view type's control first, as CloseVIew would; then it is
    // deleted and its scene object released once the Delete is done.
    void Destroy(const ViewHandle& handle);
    template <class T>
    void Destroy() {
        DestroyLatest(ViewOf(System::TypeOf<T>()));
    }

    // Listeners of the View of an instance id or type id (both reach one View).
    void ListenOpenEvent(uint64_t viewId, Norq::Game::NorqDelegate<> listener);
    void ListenCloseEvent(uint64_t viewId, Norq::Game::NorqDelegate<> listener);
    void ListenShowEvent(uint64_t viewId, Norq::Game::NorqDelegate<> listener);
    void ListenHideEvent(uint64_t viewId, Norq::Game::NorqDelegate<> listener);
    void RemoveListenOpenEvent(uint64_t viewId, const Norq::Game::NorqDelegate<>& listener);
    void RemoveListenCloseEvent(uint64_t viewId, const Norq::Game::NorqDelegate<>& listener);
    void RemoveListenShowEvent(uint64_t viewId, const Norq::Game::NorqDelegate<>& listener);
    void RemoveListenHideEvent(uint64_t viewId, const Norq::Game::NorqDelegate<>& listener);

    // The View of a class or id, made when absent.
    std::shared_ptr<View> ViewOf(const System::Type* viewClass);
    std::shared_ptr<View> ViewOf(uint64_t viewId);
    const std::shared_ptr<ViewTypeManagement>& ViewTypes() const;

    struct State;

private:
    enum class Op { Open, Close, Show, Hide };
    using Factory = std::function<ViewPtr()>;

    ViewPtr CreateViewBase(const System::Type* viewClass, const Factory& make);
    Task<ViewHandle> Load(const System::Type* viewClass, Factory make, bool addBeforeInit, bool given = false);
    // The coroutines work on the state alone: the manager may go while they run.
    static Task<ViewHandle> LoadCore(std::shared_ptr<State> state, const System::Type* viewClass, Factory make,
                                     bool addBeforeInit, bool given);
    static Task<ViewHandle> LoadAndOpen(std::shared_ptr<State> state, Task<ViewHandle> load);
    static Task<void> StepOf(std::shared_ptr<State> state, uint64_t viewId, Op op);
    static uint64_t TypeIdOf(const System::Type* viewClass);
    void DestroyLatest(const std::shared_ptr<View>& view);

    std::shared_ptr<State> state_;  // shared with the loads still running
};

}  // namespace NewUI
