/*
 * Keeps leaves falling and recycles them. SpawnRoutine decides when one is due and calls AddLeaf;
 * Spawn then takes the oldest live leaf from the queue or copies the template, and LeafView::Move
 * tweens it until its completion callback returns it to the queue through ClearLeaf. Both markers
 * must be set before a leaf is due, and the template too while the queue is empty; otherwise Spawn
 * throws and AddLeaf reports it.
 */
#include "shell/screens/loading_service.h"

#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"
#include "platform/engine/field_table.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/engine/unhandled_error.h"
#include "platform/tween/tween.h"
#include "platform/ui/image.h"

NORQ_TYPE(Main::Services::Loading::ILoadingService) {}
NORQ_TYPE(Main::Services::Loading::LoadingService) {
    b.Interfaces<Main::Services::Loading::ILoadingService>().Ctor<>();
}
NORQ_TYPE(Main::Services::Loading::LeafView) {}
NORQ_TYPE(Main::MainProject::UI::LoadingUI::LeafMono) { b.Base<MarletEngine::ScriptComponent>().Ctor<>(); }
NORQ_FIELDS(Main::MainProject::UI::LoadingUI::LeafMono) {
    f.Field("LeafArr", &Main::MainProject::UI::LoadingUI::LeafMono::LeafArr);
}

namespace Main::Services::Loading {

namespace {

// One step a pass: the first leaf after 0.5 s of frame time, then every 0..0.5 s.
System::Collections::Iterator SpawnRoutine(std::weak_ptr<LoadingService> service) {
    float clock = 0.0f;
    float gap = 1.0f;
    for (;;) {
        // The clock runs at twice frame time, so a gap of 0.6 lasts 0.3 s. It is checked once a
        // pass and restarts from zero, so a pass sends at most one leaf and time beyond the gap is
        // not carried over.
        clock += 2.0f * MarletEngine::Time::DeltaTime();
        if (clock >= gap) {
            // The service is looked up only when a leaf is due; if it is gone by then, the routine
            // ends.
            auto live = service.lock();
            if (!live) co_return;
            live->AddLeaf();
            live.reset();
            clock = 0.0f;
            gap = MarletEngine::Random::Range(0.0f, 1.0f);
        }
        co_yield nullptr;
    }
}

void ChooseSprite(const std::shared_ptr<MarletEngine::SceneObject>& leaf) {
    // Draws 0 or 1, so LeafArr needs at least two sprites: with a single one, a draw of 1 throws
    // below.
    const int32_t i = MarletEngine::Random::Range(0, 2);
    auto mono = leaf->GetComponent<Main::MainProject::UI::LoadingUI::LeafMono>();
    auto image = leaf->GetComponent<MarletEngine::UI::Image>();
    if (!mono || !image) throw System::NullReferenceException();
    if (static_cast<size_t>(i) >= mono->LeafArr.size()) {
        throw System::IndexOutOfRangeException("Index was outside the bounds of the array.");
    }
    image->SetSprite(mono->LeafArr[static_cast<size_t>(i)]);
}

}  // namespace

// _serviceProvider is declared ahead of _microCoroutine, so it is already built when this resolve
// uses it.
LoadingService::LoadingService() : _microCoroutine(_serviceProvider.Resolve<Norq::Game::MicroCoroutine>()) {}
LoadingService::~LoadingService() = default;

void LoadingService::LeafFall() {
    // A second spawner would lose the first one's handle and double the rate for good.
    if (_spawnRoutine.value) _microCoroutine->StopMicroCoroutine(_spawnRoutine);
    _spawnRoutine = _microCoroutine->StartMicroCoroutine(SpawnRoutine(System::SharedFrom(this)));
}

void LoadingService::StopLeafFall() {
    _microCoroutine->StopMicroCoroutine(_spawnRoutine);
    // An empty handle tells the next LeafFall that there is no spawner to stop.
    _spawnRoutine = {};
}

void LoadingService::ClearLeaf(const std::shared_ptr<LeafView>& leaf) {
    // A leaf destroyed with its panel is gone for good: it is not queued.
    if (!leaf || !MarletEngine::Alive(leaf->SceneObject)) return;
    leaf->SceneObject->SetActive(false);
    leafQueue_.push_back(leaf);
}

void LoadingService::AddLeaf() {
    // Catching here keeps the exception out of SpawnRoutine, whose loop goes on and tries again
    // after the next gap.
    try {
        Spawn();
    } catch (...) {
        Norq::Platform::UnhandledError::Report(std::current_exception());
    }
}

void LoadingService::Spawn() {
    // One offset shifts both x and y at both ends, so each path runs parallel to the line between
    // the markers. With offset 100, start (0, 500) and end (-300, -500), the leaf goes from (100,
    // 600) to (-200, -400).
    const float offset = MarletEngine::Random::Range(-400.0f, 400.0f);
    if (!startPos_ || !endPos_) throw System::NullReferenceException();
    const auto start = startPos_->LocalPosition();
    const auto end = endPos_->LocalPosition();
    // Leaves destroyed while they waited (their panel released) are dropped.
    while (!leafQueue_.empty() && !MarletEngine::Alive(leafQueue_.front()->SceneObject)) leafQueue_.pop_front();
    if (!leafQueue_.empty()) {
        auto leaf = leafQueue_.front();
        // Taken out before it moves: the queue holds waiting leaves only, and ClearLeaf puts this
        // one back at the end.
        leafQueue_.pop_front();
        leaf->SceneObject->SetActive(true);
        leaf->SceneObject->GetTransform()->SetLocalPosition({start.x + offset, start.y + offset, 0.0f});
        ChooseSprite(leaf->SceneObject);
        leaf->Move(end.x + offset, end.y + offset, 0.0f);
        return;
    }
    if (!leaf_) throw System::NullReferenceException();
    auto copy = MarletEngine::Object::Instantiate(leaf_, leafBox_, false);
    if (!copy) return;
    copy->GetTransform()->SetLocalPosition({start.x + offset, start.y + offset, 0.0f});
    ChooseSprite(copy);
    // No variable here keeps the new view; the callback set in Move does, until the leaf is
    // queued.
    std::make_shared<LeafView>(copy)->Move(end.x + offset, end.y + offset, 0.0f);
}

LeafView::LeafView(std::shared_ptr<MarletEngine::SceneObject> sceneObject)
    : SceneObject(std::move(sceneObject)), _loadingService(_serviceProvider.Resolve<ILoadingService>()) {}
LeafView::~LeafView() = default;

void LeafView::Move(float x, float y, float z) {
    // The callback's strong capture keeps the view alive during the flight. If the service is gone
    // at the end, the view is simply let go.
    auto self = System::SharedFrom(this);
    Norq::Platform::Tweening::Tweens::LocalMove(SceneObject->GetTransform(), {x, y, z}, 3.0f)->OnComplete([self] {
        if (auto service = self->_loadingService.lock()) service->ClearLeaf(self);
    });
}

}  // namespace Main::Services::Loading

namespace Main::MainProject::UI::LoadingUI {
LeafMono::LeafMono() = default;
LeafMono::~LeafMono() = default;
}  // namespace Main::MainProject::UI::LoadingUI
