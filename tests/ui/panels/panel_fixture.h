/*
 * Wraps the game's panel bases in a recorder that notes a hook and then, in most cases, runs the
 * base behaviour, so a test can compare one flat list with the order it expects. Make builds a
 * panel, gives it the rig's shared journal, subscribes its callbacks through Listen, and by
 * default sends it through Load. Load gives the panel a location if it needs one, starts the load,
 * waits for it, and binds the result or null. Tests drain the journal with Take between their
 * preparation and the step they check.
 */
#pragma once
// Panels for the tests: each writes its hooks and callbacks into one journal, and a
// rig loads their template ("Window", a stretched rectangle with an image) from a
// packed asset store under a canvas per layer.

#include <memory>
#include <string>
#include <vector>

#include "platform/assets/asset_store.h"
#include "platform/core/type_builder.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/canvas.h"
#include "support/asset_content.h"
#include "ui/loading_ui.h"
#include "ui/panel_kinds.h"
#include "ui/ui_handlers.h"

namespace Norq::PanelTests {

using Journal = std::vector<std::string>;

// Writes its hooks as "<name>.<hook>" and its callbacks as "<name>:<callback>".
template <class Base>
class Recording : public Base {
public:
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::string name = "p";

    // Call this after setting the journal and name: the callbacks copy both, so a later change
    // would not reach them. Since they keep no pointer to the panel, they can still write when the
    // panel is dropped during a step.
    void Listen() {
        auto note = [this](const char* what) {
            return System::Action<>([journal = journal, who = name, what] { journal->push_back(who + ":" + what); });
        };
        this->OnOpenUI = note("OnOpenUI");
        this->OnCloseUI = note("OnCloseUI");
        this->OnHideUI = note("OnHideUI");
        this->OnShowUI = note("OnShowUI");
        this->OnLoadUI = note("OnLoadUI");
        this->OnReleaseUI = System::Action<std::shared_ptr<Game::AGuiBase>>(
            [journal = journal, who = name](std::shared_ptr<Game::AGuiBase>) { journal->push_back(who + ":OnReleaseUI"); });
    }
    void SetZ(int32_t z) { this->SetZ_Index(z); }

protected:
    Game::ValueTask<> OpenUI() override {
        journal->push_back(name + ".OpenUI");
        return Base::OpenUI();
    }
    void CloseUI() override {
        journal->push_back(name + ".CloseUI");
        Base::CloseUI();
    }
    void HideUI() override {
        journal->push_back(name + ".HideUI");
        Base::HideUI();
    }
    void ShowUI() override {
        journal->push_back(name + ".ShowUI");
        Base::ShowUI();
    }
    // Records only; unlike the hooks above it does not go on to the base.
    void UnloadUI() override { journal->push_back(name + ".UnloadUI"); }
};

class PagePanel : public Recording<Game::AGuiBase> {
    NORQ_OBJECT(PagePanel)
public:
    PagePanel() = default;
    ::Norq::Game::UIType UIType() const override { return ::Norq::Game::UIType::PageUI; }
    // Change this before loading: by the time Load returns, the anchors have been fitted to the
    // safe area or left as the template has them.
    bool selfAdaption = true;
    bool IsSelfAdaption() const override { return selfAdaption; }
};

// Without template: flags only.
class LogicPanel : public Recording<Game::AGuiBase> {
    NORQ_OBJECT(LogicPanel)
public:
    LogicPanel() = default;
    ::Norq::Game::UIType UIType() const override { return ::Norq::Game::UIType::PageUI; }
    bool IsNotLoadSceneObject() const override { return true; }
};

class DynamicPanel : public Recording<Game::AGuiBase> {
    NORQ_OBJECT(DynamicPanel)
public:
    DynamicPanel() = default;
    ::Norq::Game::UIType UIType() const override { return ::Norq::Game::UIType::FloatUI; }
    // These defaults give the panel a canvas of its own, sorted at 5; false here, or an order of
    // 0, leaves it without one.
    bool dynamic = true;
    int32_t order = 5;

protected:
    bool IsDynamicUI() const override { return dynamic; }
    int32_t Order() const override { return order; }
};

class WindowPanel : public Recording<Game::AStackUI> {
    NORQ_OBJECT(WindowPanel)
public:
    WindowPanel() = default;
    ::Norq::Game::UIType UIType() const override { return ::Norq::Game::UIType::WindowUI; }
    ::Norq::Game::UiShowMode UiShowMode() const override { return mode; }
    ::Norq::Game::UiShowMode mode = ::Norq::Game::UiShowMode::Normal;
};

class TemplatelessWindow : public WindowPanel {
    NORQ_OBJECT(TemplatelessWindow)
public:
    TemplatelessWindow() = default;
    bool IsNotLoadSceneObject() const override { return true; }
};

class ProgressPanel : public Recording<Game::LoadingUI> {
    NORQ_OBJECT(ProgressPanel)
public:
    ProgressPanel() = default;
    std::vector<double> received;

protected:
    void OnLoading(Game::LoadingData value) override { received.push_back(value.progressValue); }
};

// A packed store with templates "Panel0" to "Panel11" (a stretched rectangle with an
// image each); each panel loaded gets the next one, under one layer canvas.
struct PanelRig {
    static constexpr int kTemplates = 12;
    Testing::AssetContent content;
    std::shared_ptr<MarletEngine::Canvas> canvas;
    std::vector<std::shared_ptr<Platform::AssetLocation>> locations;
    // Advances only for panels that are given a location here, so panels without a template use up
    // no entry.
    size_t next = 0;

    PanelRig() {
        std::vector<Platform::PackAsset> templates;
        for (int i = 0; i < kTemplates; ++i) {
            const std::string key = "Panel" + std::to_string(i);
            const std::string id = "Assets/UI/" + key + ".prefab";
            templates.push_back(Testing::AssetContent::Of("MarletEngine.SceneObject", key, id, R"({
                "name": "Window",
                "transform": {"type": "MarletEngine.RectTransform",
                              "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
                "components": [{"type": "MarletEngine.UI.Image"}]})", {"UI"}));
            locations.push_back(
                std::make_shared<Platform::AssetLocation>(id, key, System::TypeOf<MarletEngine::SceneObject>()));
        }
        // Packed once the loop has gathered the templates, so they share one bundle and are in
        // place before a panel loads.
        content.Pack({Testing::AssetContent::Bundle("ui.bundle", templates)});
        canvas = MarletEngine::SceneObject::Create("Layer")->AddComponent<MarletEngine::Canvas>();
    }

    // Loads and binds a panel as the UI manager does; the bound instance.
    template <class P>
    std::shared_ptr<MarletEngine::SceneObject> Load(const std::shared_ptr<P>& panel) {
        // As the UI manager does: a panel without template gets no location.
        if (!panel->ResourceLocation() && !panel->IsNotLoadSceneObject()) {
            // The index wraps: the 13th panel finds next at 12, and 12 % 12 is 0, so it gets
            // Panel0 again.
            panel->SetResourceLocation(locations.at(next++ % locations.size()));
        }
        auto handle = panel->LoadUIAsset(canvas);
        std::shared_ptr<MarletEngine::SceneObject> instance;
        // The handle is invalid for a panel without a template, and the null instance is then
        // bound as it is.
        if (handle.IsValid()) {
            content.RunUntilDone(handle);
            instance = Platform::AssetOperation<std::shared_ptr<MarletEngine::SceneObject>>(handle).Result();
            instance->SetActive(false);
        }
        panel->InitUIObject(instance);
        (void)panel->InitUI();
        return instance;
    }

    template <class P>
    std::shared_ptr<P> Make(const std::string& name, bool load = true) {
        // The journal and name come before Listen, which copies them, and Listen before Load, so
        // that OnLoadUI is recorded. With load false the panel stays unloaded and has no location.
        auto p = std::make_shared<P>();
        p->name = name;
        p->journal = journal;
        p->Listen();
        if (load) Load(p);
        return p;
    }

    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    // Empties the shared vector in place, so panels holding the journal go on writing to the same
    // one.
    Journal Take() { return std::exchange(*journal, {}); }
};

}  // namespace Norq::PanelTests
