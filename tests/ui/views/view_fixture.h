#pragma once
// Views for the tests: each writes its hooks into a journal ("<name>.<hook>"), can be
// made to fail in one hook, and notes the instance id it had inside OnInitView. A rig
// gives a host, canvases and scene objects with a rectangle.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/type_builder.h"
#include "platform/engine/frame_driver.h"
#include "platform/engine/scene_object.h"
#include "platform/log/engine_log.h"
#include "platform/ui/canvas.h"
#include "toolbox/log/norq_log.h"
#include "ui/views/view_base.h"

namespace Norq::ViewTests {

using Journal = std::vector<std::string>;
using NewUI::Base::UIState;
using NewUI::Base::ViewOperation;

class ProbeView : public NewUI::Base::ViewBase {
    NORQ_OBJECT(ProbeView)
public:
    ProbeView() = default;

    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::string name = "v";
    uint16_t viewType = 16;
    bool dynamic = false;
    int32_t order = 0;
    bool adaptive = true;
    std::string failIn;  // the hook that raises ("OnOpen", "OnDestroy", ...)
    uint64_t idAtInit = ~0ull;

    uint16_t ViewType() const override { return viewType; }
    void Use(::NewUI::Base::ViewOperation operation) { SetViewOperation(operation); }
    void SetAlpha(float alpha) { Show(alpha); }
    const std::shared_ptr<MarletEngine::CanvasGroup>& Group() const { return CanvasGroup(); }
    std::shared_ptr<NewUI::Base::ViewEventHandle> Events() { return ViewEventHandle(); }

protected:
    int32_t Order() const override { return order; }
    bool IsDynamicUI() const override { return dynamic; }
    bool IsScreenAdaptive() const override { return adaptive; }
    Game::ValueTask<> OnInitView() override;
    Game::ValueTask<> OnOpen() override;
    Game::ValueTask<> OnClose() override;
    Game::ValueTask<> OnHide() override;
    Game::ValueTask<> OnShow() override;
    void OnDestroy() override;

private:
    void Note(const std::string& hook);
};

// Writes "anim.<call>:<name>"; with `hold` its tasks wait until Release().
class ProbeAnimation : public NewUI::Base::IUIAnimation {
    NORQ_OBJECT(ProbeAnimation)
public:
    explicit ProbeAnimation(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
    bool hold = false;
    Game::ValueTask<> OnShowUI(std::shared_ptr<NewUI::Base::ViewBase> view) override;
    Game::ValueTask<> OnHideUI(std::shared_ptr<NewUI::Base::ViewBase> view) override;
    Game::ValueTask<> PlayOtherAnimation(std::shared_ptr<NewUI::Base::ViewBase> view, int32_t id) override;
    // Completes every held task.
    void Release();

private:
    Game::ValueTask<> Note(const char* what, const NewUI::Base::ViewBase& view);
    std::shared_ptr<Journal> journal_;
    std::vector<std::shared_ptr<Game::TaskCompletionSource<>>> held_;
};

// Collects the lines of a NorqLog tag (the empty tag included).
struct TagLines {
    explicit TagLines(const std::string& tag);
    std::shared_ptr<std::vector<std::string>> lines = std::make_shared<std::vector<std::string>>();
};

struct ViewRig {
    Platform::VirtualFrameDriver driver;
    Platform::ScopedLogCapture engineLog;
    std::shared_ptr<MarletEngine::Canvas> canvas;

    ViewRig();
    ~ViewRig();

    // A scene object with a rectangle (or a plain transform).
    static std::shared_ptr<MarletEngine::SceneObject> Object(bool rect = true);
    // A view initialised on a fresh object: Loaded.
    std::shared_ptr<ProbeView> Loaded(const std::string& name = "v", std::shared_ptr<Journal> journal = nullptr);
    // The engine log's warning lines, exactly.
    std::vector<std::string> EngineWarnings() const;
};

// Runs the task's first steps and reports a failure as its message ("" for success).
std::string ErrorOf(const Game::ValueTask<>& task);

}  // namespace Norq::ViewTests
