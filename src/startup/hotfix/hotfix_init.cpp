/*
 * Loads the hot-update module from the asset store, runs its entry methods and then forwards each
 * Update call to it. Init drives the sequence: scene manager, module image with its signature,
 * metadata images, the StartUp and Main entries, and last the attribute scan. The loaded assembly
 * and its Update method are kept in fields, which FindEntry and Update() rely on afterwards. A
 * failure in any of these steps stops the rest, is logged once and reaches whoever awaits Init.
 */
#include "startup/hotfix/hotfix_init.h"

#include "platform/assets/asset_store.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/type_builder.h"
#include "platform/hotupdate/hot_update_runtime.h"
#include "platform/log/engine_log.h"
#include "startup/hotfix/attribute_filter.h"
#include "toolbox/log/norq_log.h"
#include "toolbox/scene/game_scene_manager.h"
#include "ui/ui_manager.h"

namespace Main {

namespace {

using MarletEngine::TextAsset;
using Norq::Game::NorqLog;
using Norq::Platform::AssetStore;
namespace HotUpdate = Norq::Platform::HotUpdate;

constexpr std::string_view MainProjectTag = "主工程";

std::shared_ptr<HotfixInit>& InstanceSlot() {
    static std::shared_ptr<HotfixInit> instance;
    return instance;
}

// The guard's line: the error's message, a line feed and its stack trace.
std::string GuardText(const std::exception_ptr& error) {
    std::string text = System::ExceptionMessage(error);
    text += "\n";
    // The pointer has to be rethrown to reach the typed error. An error that is not a
    // System::Exception has no stack trace here, so its text ends after the line feed.
    try {
        std::rethrow_exception(error);
    } catch (const System::Exception& e) {
        text += e.StackTrace();
    } catch (...) {
    }
    return text;
}

}  // namespace

HotfixInit::HotfixInit()
    : _serviceProviderField_HotfixInit(Norq::InjectProvider::FromBaseProvider()),
      sceneManager(_serviceProviderField_HotfixInit.Resolve<Norq::Game::IGameSceneManager>()),
      uiManager(_serviceProviderField_HotfixInit.Resolve<Norq::Game::IUIManager>()) {}

HotfixInit::~HotfixInit() = default;

const std::shared_ptr<HotfixInit>& HotfixInit::Instance() {
    auto& instance = InstanceSlot();
    if (!instance) instance = std::make_shared<HotfixInit>();
    return instance;
}

void HotfixInit::ResetInstanceForTests() { InstanceSlot().reset(); }

Norq::Game::ValueTask<> HotfixInit::Init() {
    auto self = System::SharedFrom(this);  // the awaits resume from the asset store's pump
    // Holds the error until the handler has been left, so every failing step shares the one log
    // line and rethrow below.
    std::exception_ptr failure;
    try {
        NorqLog::CreateLogConfig(MainProjectTag)->SetLevelRange({3, 4});
        co_await sceneManager->InitSceneManager("Scene");
        System::Reflection::Assembly* loaded = co_await LoadHotfixAssembly();
        // Set once the module and the metadata images are done, and before the first FindEntry,
        // which reads this field without a null check.
        hotfixAssembly = loaded;
        // Each entry is optional: a module without StartUp goes straight on to Main. Both run
        // before RegisterHotfixTypes, so neither can count on the module's message handlers or
        // event managers being registered yet.
        if (const System::MethodInfo* startUp = FindEntry("StartUp")) startUp->Invoke(nullptr, {});
        if (const System::MethodInfo* entry = FindEntry("Main")) entry->Invoke(nullptr, {});
        // Looked up once and kept, so Update() needs no search on each call; null when the module
        // has no such method, and Update() then does nothing.
        hotfixUpdate = FindEntry("Update");
        RegisterHotfixTypes();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        NorqLog::Error(MainProjectTag, GuardText(failure));
        std::rethrow_exception(failure);
    }
}

void HotfixInit::Update() {
    if (hotfixUpdate) hotfixUpdate->Invoke(nullptr, {});
}

const System::MethodInfo* HotfixInit::FindEntry(std::string_view name) const {
    const System::Type* main = hotfixAssembly->GetType(MainTypeName);
    if (!main) {
        throw System::NullReferenceException("The hot-update module has no type " + std::string(MainTypeName));
    }
    // A missing method gives null for the caller to test, unlike a missing type, which throws
    // above. Only a public static method is found, which is why the callers invoke it with a null
    // target.
    return main->GetMethod(name, System::BindingFlags::Public | System::BindingFlags::Static);
}

Norq::Game::ValueTask<System::Reflection::Assembly*> HotfixInit::LoadHotfixAssembly() {
    std::shared_ptr<TextAsset> image = co_await AssetStore::LoadAssetAsync<TextAsset>(std::string(ModuleKey));
    // A module is never loaded without its signature, so a missing one refuses it.
    auto signatureLoad = AssetStore::LoadAssetAsync<TextAsset>(std::string(SignatureKey));
    std::shared_ptr<TextAsset> signature;
    std::string missing;
    try {
        signature = co_await signatureLoad;
    } catch (...) {
        // The load error is reduced to its message, so the refusal below can name the cause. A
        // load that ends with an empty asset and no error is refused too, with nothing between the
        // parentheses.
        missing = System::ExceptionMessage(std::current_exception());
    }
    if (!signature) {
        throw System::CryptographicException("hot-update module refused: no signature asset \"" +
                                             std::string(SignatureKey) + "\" (" + missing + ")");
    }
    // Verified and loaded from the one buffer the asset holds.
    System::Reflection::Assembly* module = HotUpdate::RuntimeApi::LoadModule(
        image->Bytes(), signature->Bytes(), HotUpdate::RuntimeApi::TrustedModuleKey(), image->Name());
    // Awaited before the module is returned, so Init cannot run an entry until every metadata
    // image has been offered to the runtime. An error while fetching the images fails the whole
    // load, unlike a rejected image.
    co_await LoadAotMetadata();
    co_return module;
}

Norq::Game::ValueTask<> HotfixInit::LoadAotMetadata() {
    NorqLog::Debug("开始加载元数据程序集!");
    std::vector<std::shared_ptr<TextAsset>> images =
        co_await AssetStore::LoadAssetsAsync<TextAsset>(std::string(MetadataLabel));
    // No images under the label is not an error: the module goes on without them, and the closing
    // log line is left out.
    if (images.empty()) co_return;
    for (const auto& image : images) LoadAotMetadataAsset(image);
    NorqLog::Debug(MainProjectTag, "元数据程序集加载完成!");
}

void HotfixInit::LoadAotMetadataAsset(const std::shared_ptr<TextAsset>& asset) {
    // The code is only reported: a rejected image changes nothing else.
    HotUpdate::LoadImageErrorCode code =
        HotUpdate::RuntimeApi::LoadMetadataForAOTAssembly(asset->Bytes(), HotUpdate::HomologousImageMode::SuperSet);
    Norq::Platform::EngineLog::Log(
        System::Format("LoadMetadataForAOTAssembly:{0}. ret:{1}", asset->ToString(), HotUpdate::ToText(code)));
}

void HotfixInit::RegisterHotfixTypes() {
    AttributeFilter filter;
    // The order matters within one type: its static initialiser runs before the event handle
    // creates an instance of it.
    filter.AddHandle(std::make_shared<NetMessageAttributeHandle>());
    filter.AddHandle(std::make_shared<MessageHandleAttributeHandle>());
    filter.AddHandle(std::make_shared<PreheatStaticAttributeHandle>());
    filter.AddHandle(std::make_shared<EventHandleAttributeHandle>());
    // Each type passes all four handles before the next one starts. An exception ends the scan and
    // fails Init; types already handled stay registered, as nothing here takes them back.
    for (const System::Type* type : hotfixAssembly->GetTypes()) filter.Filter(type);
    filter.Dispose();
}

}  // namespace Main

NORQ_TYPE(Main::HotfixInit) { b.Ctor<>(); }
