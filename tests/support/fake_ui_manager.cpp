/*
 * Registers the recording panels and the fake manager with the type system and implements them. An
 * open or load request is written to the journal first, then meets the failure a test may have
 * set, and only then touches the panel map, so failed requests are recorded too. The manager gives
 * its recording panels a raw pointer to its own journal, which puts their reports in order among
 * its calls. Such a panel must not report after the manager is destroyed.
 */
#include "support/fake_ui_manager.h"

#include "platform/core/type_builder.h"

NORQ_TYPE(Norq::Testing::RecordingLoadingPanel) { b.Base<Norq::Game::LoadingUI>().Ctor<>(); }
NORQ_TYPE(Norq::Testing::OtherLoadingPanel) { b.Base<Norq::Testing::RecordingLoadingPanel>().Ctor<>(); }
NORQ_TYPE(Norq::Testing::FakeUIManager) { b.Interfaces<Norq::Game::IUIManager>().Ctor<>(); }

namespace Norq::Testing {

RecordingLoadingPanel::RecordingLoadingPanel() = default;
RecordingLoadingPanel::~RecordingLoadingPanel() = default;

void RecordingLoadingPanel::Open() {
    // Opening an open panel does nothing, so OpenUI runs once for each time the panel goes from
    // closed to open. Close mirrors this.
    if (open_) return;
    open_ = true;
    (void)OpenUI();
}

void RecordingLoadingPanel::Close() {
    if (!open_) return;
    open_ = false;
    CloseUI();
}

void RecordingLoadingPanel::OnLoading(Game::LoadingData value) {
    reports.push_back(value);
    // The journal stays null until a manager takes the panel in; a panel used alone still collects
    // its reports.
    if (journal) journal->push_back("report " + value.ToString());
}

OtherLoadingPanel::OtherLoadingPanel() = default;
OtherLoadingPanel::~OtherLoadingPanel() = default;

FakeUIManager::FakeUIManager() = default;
FakeUIManager::~FakeUIManager() = default;

Game::ValueTask<> FakeUIManager::LoadResourceLocations(std::string assetsTag) {
    journal.push_back("locations " + assetsTag);
    return {};
}

void FakeUIManager::SetToMainCamera(const std::shared_ptr<MarletEngine::Camera>&) { journal.push_back("camera"); }

std::shared_ptr<Game::AGuiBase> FakeUIManager::Panel(const System::Type* type) {
    // Indexing adds an empty entry for a class seen for the first time. If making the panel
    // throws, that entry stays empty and the next request tries again.
    auto& panel = panels_[type];
    if (!panel) {
        // An object that is not an AGuiBase turns into null in the cast and is reported as an
        // InvalidCastException.
        panel = std::dynamic_pointer_cast<Game::AGuiBase>(type->CreateInstance());
        if (!panel) throw System::InvalidCastException("not a panel: " + type->FullName());
        if (auto recording = std::dynamic_pointer_cast<RecordingLoadingPanel>(panel)) recording->journal = &journal;
    }
    return panel;
}

Game::ValueTask<std::shared_ptr<Game::AGuiBase>> FakeUIManager::OpenUI(std::shared_ptr<Game::AGuiBase> guiBase, bool) {
    journal.push_back("open " + guiBase->GetType()->Name());
    // Thrown from the call itself, not through the returned task, and before the map changes, so
    // the panel kept for this class stays as it was.
    if (!failOpen.empty()) throw System::InvalidOperationException(failOpen);
    // The given instance replaces any panel kept for its class, so a later CloseUI by type reaches
    // this one.
    panels_[guiBase->GetType()] = guiBase;
    if (auto recording = std::dynamic_pointer_cast<RecordingLoadingPanel>(guiBase)) {
        recording->journal = &journal;
        recording->Open();
    }
    return Game::ValueTask<std::shared_ptr<Game::AGuiBase>>(guiBase);
}

void FakeUIManager::CloseUI(const System::Type* type) {
    journal.push_back("close " + type->Name());
    auto it = panels_.find(type);
    // Closing a class that has no panel leaves a journal line and nothing more. A closed panel
    // stays in the map, so the next open of its class reuses the same instance.
    if (it == panels_.end()) return;
    if (auto recording = std::dynamic_pointer_cast<RecordingLoadingPanel>(it->second)) recording->Close();
}

Game::ValueTask<std::shared_ptr<Game::AGuiBase>> FakeUIManager::LoaderUIAsync(const System::Type* type,
                                                                             Platform::AssetOperationHandle&) {
    journal.push_back("load " + type->Name());
    if (!failLoad.empty()) {
        // Unlike failOpen, this failure travels inside the returned task, so the caller meets it
        // when it takes the task's result, not at the call.
        auto failed = std::make_shared<Game::TaskCompletionSource<std::shared_ptr<Game::AGuiBase>>>();
        failed->SetException(System::InvalidOperationException(failLoad));
        return failed->Task();
    }
    return Game::ValueTask<std::shared_ptr<Game::AGuiBase>>(Panel(type));
}

Game::ValueTask<std::shared_ptr<Game::AGuiBase>> FakeUIManager::LoaderAndOpenUI(const System::Type* type, bool) {
    journal.push_back("load and open " + type->Name());
    if (!failOpen.empty()) throw System::InvalidOperationException(failOpen);
    auto panel = Panel(type);
    if (auto recording = std::dynamic_pointer_cast<RecordingLoadingPanel>(panel)) recording->Open();
    return Game::ValueTask<std::shared_ptr<Game::AGuiBase>>(panel);
}

}  // namespace Norq::Testing
