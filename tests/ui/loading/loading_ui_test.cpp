/*
 * Checks how a loading panel subscribes its own OnLoading to its progress callback, and how
 * ExtensionUIManager::OpenLoadingUI hands that callback to a loader. ProgressPanel records the
 * values it receives, and FakeUIManager stands in for the real manager by serving panels from a
 * map. The first tests open and close a panel directly; the later ones go through the fake and
 * check the returned task, the lifetime of the callback and the failures.
 */
#include "ui/loading_ui.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"
#include "support/ui_manager_stub.h"
#include "ui/extension_ui_manager.h"

namespace Norq::UiLoadingTests {

using Game::AGuiBase;
using Game::ExtensionUIManager;
using Game::LoadingData;
using Game::LoadingUI;
using Game::ValueTask;

// Open() drops the task of OpenUI(), which works because the open has nothing to load and is done
// when the call returns. The tests read the subscription right after it.
class ProgressPanel : public LoadingUI {
    NORQ_OBJECT(ProgressPanel)
public:
    ProgressPanel() = default;
    ~ProgressPanel() override { *destroyed = true; }
    // No template, as the download panel: its open and close change flags only.
    bool IsNotLoadSceneObject() const override { return true; }
    void Open() { (void)OpenUI(); }
    void Close() { CloseUI(); }

    std::vector<double> received;
    // Shared, so a test can copy the pointer first and still read the flag once the panel is gone.
    std::shared_ptr<bool> destroyed = std::make_shared<bool>(false);

protected:
    void OnLoading(LoadingData value) override { received.push_back(value.progressValue); }
};

// A panel that does not derive from LoadingUI, for the cast that has to fail.
class PlainPanel : public AGuiBase {
    NORQ_OBJECT(PlainPanel)
public:
    ::Norq::Game::UIType UIType() const override { return ::Norq::Game::UIType::WindowUI; }
};

// Keeps one panel per class; LoaderAndOpenUI opens a ProgressPanel the first time only,
// as the UI manager does for a panel that is already open.
class FakeUIManager : public Testing::UIManagerStub {
public:
    using UIManagerStub::CloseUI;
    using UIManagerStub::OpenUI;
    ValueTask<std::shared_ptr<AGuiBase>> OpenUI(std::shared_ptr<AGuiBase> panel, bool) override {
        return ValueTask<std::shared_ptr<AGuiBase>>(panel);
    }
    // An unknown type adds an empty entry to the map; the cast then gives null and nothing is
    // closed. The open flag is not touched here.
    void CloseUI(const System::Type* type) override {
        if (auto p = std::dynamic_pointer_cast<ProgressPanel>(panels[type])) p->Close();
    }
    ValueTask<std::shared_ptr<AGuiBase>> LoaderAndOpenUI(const System::Type* type, bool) override {
        // Counts the calls, not the real opens, so two calls for one panel give 2 although Open()
        // ran once.
        ++opens;
        auto& panel = panels[type];
        if (auto p = std::dynamic_pointer_cast<ProgressPanel>(panel); p && !open[type]) {
            p->Open();
            open[type] = true;
        }
        return ValueTask<std::shared_ptr<AGuiBase>>(panel);
    }

    std::map<const System::Type*, std::shared_ptr<AGuiBase>> panels;
    std::map<const System::Type*, bool> open;
    int opens = 0;
};

}  // namespace Norq::UiLoadingTests

NORQ_TYPE(Norq::UiLoadingTests::ProgressPanel) { b.Base<Norq::Game::LoadingUI>().Ctor<>(); }
NORQ_TYPE(Norq::UiLoadingTests::PlainPanel) { b.Base<Norq::Game::AGuiBase>().Ctor<>(); }

namespace Norq::UiLoadingTests {
namespace {

const System::Type* Progress() { return System::TypeOf<ProgressPanel>(); }

// The subscription lasts from open to close. A second open after the close must bring the count
// back to 1; with two entries the value 0.5 would be recorded twice.
TEST(LoadingUITest, ReceivesProgressOnlyWhileOpenAndSubscribesOnce) {
    ProgressPanel panel;
    EXPECT_EQ(panel.UIType(), Game::UIType::LoadingUI);
    EXPECT_FALSE(panel.OnLoadingUpdate);

    panel.Open();
    ASSERT_EQ(panel.OnLoadingUpdate.Count(), 1u);
    panel.OnLoadingUpdate(LoadingData{0.25, 0, false});
    panel.Close();
    EXPECT_FALSE(panel.OnLoadingUpdate);

    // Opened again: one entry, not two.
    panel.Open();
    EXPECT_EQ(panel.OnLoadingUpdate.Count(), 1u);
    panel.OnLoadingUpdate(LoadingData{0.5, 0, false});
    EXPECT_EQ(panel.received, (std::vector<double>{0.25, 0.5}));
}

// Closing takes out the panel's own entry only. The later call therefore reaches the outside
// listener once and leaves received empty.
TEST(LoadingUITest, CloseLeavesOtherListenersInPlace) {
    ProgressPanel panel;
    int others = 0;
    panel.OnLoadingUpdate += System::Action<LoadingData>([&](LoadingData) { ++others; });
    panel.Open();
    panel.Close();
    ASSERT_EQ(panel.OnLoadingUpdate.Count(), 1u);
    panel.OnLoadingUpdate(LoadingData{});
    EXPECT_EQ(others, 1);
    EXPECT_TRUE(panel.received.empty());
}

// The result is a callback value of its own, separate from the panel's field. That is why emptying
// the field on close does not cut off a loader that already holds it.
TEST(ExtensionUIManagerTest, OpenLoadingUIHandsOutTheCallbackAfterTheOpen) {
    auto ui = std::make_shared<FakeUIManager>();
    auto panel = std::make_shared<ProgressPanel>();
    ui->panels[Progress()] = panel;

    auto task = ExtensionUIManager::OpenLoadingUI(ui, Progress());
    ASSERT_TRUE(task.IsCompleted());
    System::Action<LoadingData> report = task.Result();
    ASSERT_TRUE(report);
    report(LoadingData{0.5, 10, false});
    EXPECT_EQ(panel->received, std::vector<double>{0.5});

    // Open again while open: the same single subscription.
    System::Action<LoadingData> again = ExtensionUIManager::OpenLoadingUI(ui, Progress()).Result();
    again(LoadingData{0.75, 0, false});
    EXPECT_EQ(panel->received, (std::vector<double>{0.5, 0.75}));
    EXPECT_EQ(ui->opens, 2);

    // Closed: the panel's field loses OnLoading, the handed-out value keeps reaching it.
    ui->CloseUI(Progress());
    EXPECT_FALSE(panel->OnLoadingUpdate);
    report(LoadingData{1, 0, true});
    EXPECT_EQ(panel->received.back(), 1.0);
}

// The map and the local pointer give up the panel in turn, so the callback is its last owner.
// Setting the callback to nullptr then destroys the panel, which the copied flag shows.
TEST(ExtensionUIManagerTest, CallbackKeepsThePanelAlive) {
    auto ui = std::make_shared<FakeUIManager>();
    auto panel = std::make_shared<ProgressPanel>();
    auto destroyed = panel->destroyed;
    ui->panels[Progress()] = panel;
    System::Action<LoadingData> report = ExtensionUIManager::OpenLoadingUI(ui, Progress()).Result();

    // The manager releases the panel while the loader still holds the callback.
    ui->panels.clear();
    panel.reset();
    EXPECT_FALSE(*destroyed);
    report(LoadingData{0.5, 0, false});
    report = nullptr;
    EXPECT_TRUE(*destroyed);
}

// The failed cast is stored in the task: OpenLoadingUI itself returns normally, and the exception
// comes out when Result() is read.
TEST(ExtensionUIManagerTest, PanelThatIsNoLoadingUIFaultsTheTask) {
    auto ui = std::make_shared<FakeUIManager>();
    ui->panels[System::TypeOf<PlainPanel>()] = std::make_shared<PlainPanel>();
    auto task = ExtensionUIManager::OpenLoadingUI(ui, System::TypeOf<PlainPanel>());
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.AwaiterState(), Game::AwaiterState::Faulted);
    EXPECT_THROW(task.Result(), System::InvalidCastException);

    // A class the manager has no panel for (it completes with none).
    auto none = ExtensionUIManager::OpenLoadingUI(ui, Progress());
    // Here the fake completes with a null panel, which gives a null reference error and not a cast
    // error.
    EXPECT_THROW(none.Result(), System::NullReferenceException);
}

}  // namespace
}  // namespace Norq::UiLoadingTests
