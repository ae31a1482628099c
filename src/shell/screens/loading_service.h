#pragma once
// The falling leaves of the main loading screen: between LeafFall and StopLeafFall a
// spawner on the toolbox's micro-routine queue sends a leaf from near the start marker
// to the matching point near the end marker in 3 s, at random gaps. Finished leaves are
// hidden and reused first in, first out; none is ever destroyed by the service, and a
// leaf destroyed with its panel is dropped, never reused.

#include <deque>
#include <memory>
#include <vector>

#include "container/marks/inject.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/script_component.h"
#include "platform/ui/sprite.h"
#include "toolbox/time/micro_coroutine.h"

namespace Main::Services::Loading {

class LeafView;

class ILoadingService : public virtual System::Object {
    NORQ_INTERFACE(ILoadingService)
public:
    virtual std::shared_ptr<MarletEngine::Transform> LeafBox() const = 0;
    virtual void SetLeafBox(std::shared_ptr<MarletEngine::Transform> value) = 0;
    virtual std::shared_ptr<MarletEngine::Transform> StartPos() const = 0;
    virtual void SetStartPos(std::shared_ptr<MarletEngine::Transform> value) = 0;
    virtual std::shared_ptr<MarletEngine::Transform> EndPos() const = 0;
    virtual void SetEndPos(std::shared_ptr<MarletEngine::Transform> value) = 0;
    virtual std::shared_ptr<MarletEngine::SceneObject> Leaf() const = 0;
    virtual void SetLeaf(std::shared_ptr<MarletEngine::SceneObject> value) = 0;
    virtual void LeafFall() = 0;
    virtual void StopLeafFall() = 0;
    // Finished leaves waiting for reuse, oldest first.
    virtual const std::deque<std::shared_ptr<LeafView>>& leafQueue() const = 0;
    virtual void ClearLeaf(const std::shared_ptr<LeafView>& leaf) = 0;
};

class LoadingService final : public ILoadingService {
    NORQ_OBJECT(LoadingService)
    // Built by the registrar's factory, which sets the ambient provider around it.
    Norq::InjectProvider _serviceProvider = Norq::InjectProvider::FromServiceContext();

public:
    LoadingService();
    ~LoadingService() override;

    std::shared_ptr<MarletEngine::Transform> LeafBox() const override { return leafBox_; }
    void SetLeafBox(std::shared_ptr<MarletEngine::Transform> value) override { leafBox_ = std::move(value); }
    std::shared_ptr<MarletEngine::Transform> StartPos() const override { return startPos_; }
    void SetStartPos(std::shared_ptr<MarletEngine::Transform> value) override { startPos_ = std::move(value); }
    std::shared_ptr<MarletEngine::Transform> EndPos() const override { return endPos_; }
    void SetEndPos(std::shared_ptr<MarletEngine::Transform> value) override { endPos_ = std::move(value); }
    std::shared_ptr<MarletEngine::SceneObject> Leaf() const override { return leaf_; }
    void SetLeaf(std::shared_ptr<MarletEngine::SceneObject> value) override { leaf_ = std::move(value); }

    // Starts the spawner; one that is running already is stopped first, so there is
    // never more than one.
    void LeafFall() override;
    // Stops the spawner at the queue's next pass; leaves in flight finish. Nothing
    // before the first LeafFall.
    void StopLeafFall() override;
    const std::deque<std::shared_ptr<LeafView>>& leafQueue() const override { return leafQueue_; }
    // Hides the leaf and queues it for reuse.
    void ClearLeaf(const std::shared_ptr<LeafView>& leaf) override;

    // Sends one leaf: a queued one when there is one, else a new copy of the template.
    // A failure ends this spawn only and goes to the unhandled-error report.
    void AddLeaf();

private:
    void Spawn();

    std::shared_ptr<MarletEngine::Transform> leafBox_;
    std::shared_ptr<MarletEngine::Transform> startPos_;
    std::shared_ptr<MarletEngine::Transform> endPos_;
    std::shared_ptr<MarletEngine::SceneObject> leaf_;
    std::deque<std::shared_ptr<LeafView>> leafQueue_;
    std::shared_ptr<Norq::Game::MicroCoroutine> _microCoroutine;
    Norq::Game::CoroutineInfo _spawnRoutine;
};

// One leaf in flight or waiting.
class LeafView final : public virtual System::Object {
    NORQ_OBJECT(LeafView)
public:
    explicit LeafView(std::shared_ptr<MarletEngine::SceneObject> sceneObject);
    ~LeafView() override;

    std::shared_ptr<MarletEngine::SceneObject> SceneObject;

    // Glides to the local position in 3 s, then hands itself back to the service.
    void Move(float x, float y, float z);

private:
    Norq::InjectProvider _serviceProvider = Norq::InjectProvider::FromBaseProvider();
    // Weak: the service's queue holds the leaves.
    std::weak_ptr<ILoadingService> _loadingService;
};

}  // namespace Main::Services::Loading

namespace Main::MainProject::UI::LoadingUI {

// On the leaf template: the sprites a leaf may show (the first two are used).
class LeafMono : public MarletEngine::ScriptComponent {
    NORQ_OBJECT(LeafMono)
public:
    LeafMono();
    ~LeafMono() override;
    std::vector<std::shared_ptr<MarletEngine::Sprite>> LeafArr;
};

}  // namespace Main::MainProject::UI::LoadingUI
