#pragma once
// View controls: what the other views of a view type do when one of them opens,
// closes, shows or hides. Each request becomes state changes of the views
// (ViewBase::ChangeUIState); only the change a call returns is the caller's to await,
// the others run on by themselves (their failures stay in their own tasks).
//
// DefaultViewControl keeps the views it opened (the shown set, in opening order) and
// hides or shows them all at once. AdvancedViewControl adds the view stack (only its
// top is visible) and sole views (every other shown view hides while one is open).
//
// Controls are owned by shared_ptr; every operation keeps its control alive, since a
// view's hook may release the view manager that holds it.

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ui/views/view_base.h"

namespace NewUI {

class IViewControl : public virtual System::Object {
    NORQ_INTERFACE(IViewControl)
public:
    using ViewPtr = std::shared_ptr<Base::ViewBase>;

    virtual Norq::Game::ValueTask<> Open(const ViewPtr& view) = 0;
    virtual Norq::Game::ValueTask<> Close(const ViewPtr& view) = 0;
    virtual Norq::Game::ValueTask<> Show(const ViewPtr& view) = 0;
    virtual Norq::Game::ValueTask<> Hide(const ViewPtr& view) = 0;
    virtual bool IsShow(const ViewPtr& view) const = 0;
    virtual bool IsShowAll() const = 0;
    virtual void HideAll() = 0;
    virtual void ShowAll() = 0;
    virtual void ClearAll() = 0;
};

namespace detail {
// A set of views in insertion order.
class ViewSet {
public:
    using ViewPtr = std::shared_ptr<Base::ViewBase>;
    bool Contains(const ViewPtr& view) const { return index_.contains(view.get()); }
    // False when present already.
    bool Add(const ViewPtr& view);
    // False when absent.
    bool Remove(const ViewPtr& view);
    size_t Count() const { return index_.size(); }
    // A copy to walk: the walked views' hooks may change the set.
    std::vector<ViewPtr> Snapshot() const { return {order_.begin(), order_.end()}; }

private:
    std::list<ViewPtr> order_;
    std::unordered_map<const Base::ViewBase*, std::list<ViewPtr>::iterator> index_;
};
}  // namespace detail

class DefaultViewControl : public IViewControl {
    NORQ_OBJECT(DefaultViewControl)
public:
    DefaultViewControl();
    ~DefaultViewControl() override;

    // Records the view; opens it unless everything is hidden.
    Norq::Game::ValueTask<> Open(const ViewPtr& view) override;
    // Forgets the view; closes it unless everything is hidden.
    Norq::Game::ValueTask<> Close(const ViewPtr& view) override;
    // Shows or hides a recorded view unless everything is hidden.
    Norq::Game::ValueTask<> Show(const ViewPtr& view) override;
    Norq::Game::ValueTask<> Hide(const ViewPtr& view) override;
    // Open or Show.
    bool IsShow(const ViewPtr& view) const override;
    bool IsShowAll() const override { return isShowAll_; }
    virtual void SetIsShowAll(bool value) { isShowAll_ = value; }
    // Hides every recorded view (once, until ShowAll).
    void HideAll() override;
    // Shows every recorded view again (only after HideAll).
    void ShowAll() override;
    // Closes every recorded view through Close, the last recorded first.
    void ClearAll() final;

    // The shown set, in opening order.
    std::vector<ViewPtr> ShownViews() const { return _currentShowUIMap.Snapshot(); }

protected:
    // Empty when the control is not shared-owned (then the caller keeps it).
    std::shared_ptr<DefaultViewControl> Keep();

    detail::ViewSet _currentShowUIMap;
    std::vector<ViewPtr> _closeBuffer;

private:
    bool isShowAll_ = true;
};

class AdvancedViewControl : public DefaultViewControl {
    NORQ_OBJECT(AdvancedViewControl)
public:
    AdvancedViewControl();
    ~AdvancedViewControl() override;

    // Normal: as the default control. Stack: hides the stack's top, pushes the view and
    // draws it last. Sole: hides every shown view and draws it last. Another value is an
    // argument-out-of-range error.
    Norq::Game::ValueTask<> Open(const ViewPtr& view) override;
    // The default close, then: Sole shows the shown views again (of the stacked ones the
    // top only); Stack pops the view and shows the first hidden view below it, dropping
    // the ones above that are not hidden. A stacked view that is not the top is warned
    // about and asked to close once more (a hidden one stays). An empty stack is the
    // general error "UI视图栈顶为null".
    Norq::Game::ValueTask<> Close(const ViewPtr& view) override;
    // Empties the stack; the hidden views popped are asked to close.
    void ClearStack();

    // Bottom first.
    const std::vector<ViewPtr>& ViewStack() const { return _viewStack; }

private:
    std::vector<ViewPtr> _viewStack;
};

}  // namespace NewUI
