#pragma once
// The last step of start-up: prepares the scene manager, loads the signed hot-update
// module and its metadata images, calls the module's entry points and runs the
// attribute scan over its types. Afterwards the module owns the game.
//
// The module's contract: a text asset "/hotfixproject_dll.bytes" holding the module
// image, its detached Ed25519 signature "/hotfixproject_dll.bytes.sig", metadata
// images under the label "Metadata", and a type Hotfix.HotfixMain whose public static
// StartUp, Main and Update (each optional, no parameters) are the entry points.

#include <memory>
#include <string_view>

#include "container/marks/inject.h"
#include "platform/core/assembly.h"
#include "platform/core/type.h"
#include "toolbox/task/value_task.h"

namespace MarletEngine {
class TextAsset;
}
namespace Norq::Game {
class IGameSceneManager;
class IUIManager;
}  // namespace Norq::Game

namespace Main {

class HotfixInit : public virtual System::Object {
    NORQ_OBJECT(HotfixInit)
public:
    static constexpr std::string_view ModuleKey = "/hotfixproject_dll.bytes";
    static constexpr std::string_view SignatureKey = "/hotfixproject_dll.bytes.sig";
    static constexpr std::string_view MetadataLabel = "Metadata";
    static constexpr std::string_view MainTypeName = "Hotfix.HotfixMain";

    // Resolves the scene manager and the UI manager from the base provider; their
    // resolution error leaves the constructor.
    HotfixInit();
    ~HotfixInit() override;

    // The one instance, made on first read.
    static const std::shared_ptr<HotfixInit>& Instance();
    // Tests: forgets the instance.
    static void ResetInstanceForTests();

    // The hand-over. Any error is logged once under "主工程" (message, "\n", stack
    // trace) and faults the task; nothing done before it is undone.
    Norq::Game::ValueTask<> Init();
    // Calls the module's Update when it has one.
    void Update();

    System::Reflection::Assembly* HotfixAssembly() const { return hotfixAssembly; }
    const System::MethodInfo* HotfixUpdate() const { return hotfixUpdate; }

private:
    Norq::Game::ValueTask<System::Reflection::Assembly*> LoadHotfixAssembly();
    Norq::Game::ValueTask<> LoadAotMetadata();
    void LoadAotMetadataAsset(const std::shared_ptr<MarletEngine::TextAsset>& asset);
    void RegisterHotfixTypes();
    // The public static entry of Hotfix.HotfixMain, or nullptr.
    const System::MethodInfo* FindEntry(std::string_view name) const;

    Norq::InjectProvider _serviceProviderField_HotfixInit;
    std::shared_ptr<Norq::Game::IGameSceneManager> sceneManager;
    std::shared_ptr<Norq::Game::IUIManager> uiManager;  // kept, not read here
    System::Reflection::Assembly* hotfixAssembly = nullptr;
    const System::MethodInfo* hotfixUpdate = nullptr;
};

}  // namespace Main
