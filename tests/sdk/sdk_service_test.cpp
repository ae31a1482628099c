/*
 * Tests SDKService with three kinds of bridge: one that records, one that does nothing, and the
 * one the container finds for a simulated channel. The recording bridge goes in through the
 * constructor, and its log is then compared as a whole, so order and arguments count as well as
 * results. The container test builds the service with no arguments and reads the Java calls made
 * while doing so. Settings, container and channel state are shared by the process, so the tests
 * that change them put them back before ending.
 */
#include <gtest/gtest.h>

#include "container/provider/service_provider_service_extensions.h"
#include "container/registration/service_collection_descriptor_extensions.h"
#include "container/registry/container_manager.h"
#include "container/registry/di_inject_helper.h"
#include "platform/engine/application.h"
#include "platform/java/headless_java_runtime.h"
#include "platform/log/engine_log.h"
#include "platform/sdks/simulated_channel_sdk.h"
#include "sdk/channel/rq_union_sdk.h"
#include "sdk/sdk_service.h"
#include "support/recording_callback.h"
#include "support/recording_control.h"

namespace Plugins::Tests {
namespace {

TEST(SdkService, ForwardsEveryCallToItsBridge) {
    auto control = std::make_shared<RecordingControl>();
    SDKService service(control);
    auto callback = std::make_shared<RecordingCallback>();
    RoleInfo role;
    role.RoleId = "r1";
    PayInfo order;
    order.GoodsId = "g1";

    service.LoginSDK();
    service.SubmitAccountInfo(role);
    service.Exit();
    service.DataPoint("Game_Start", "开始游戏");
    // Absent texts must arrive as absent. The log shows them as a bare null, whereas empty strings
    // would be logged as a pair of quotes.
    service.DataPoint(std::nullopt, std::nullopt);
    service.Logout(true);
    service.Logout(false);
    service.Pay(order);
    service.AddCallback(callback);
    EXPECT_EQ(control->callback, callback);
    // Null is a valid argument here and clears the callback the bridge held.
    service.AddCallback(nullptr);
    EXPECT_EQ(control->callback, nullptr);
    EXPECT_EQ(service.GetGameID(), "game");
    EXPECT_EQ(service.GetChannelId(), "channel");
    EXPECT_EQ(service.GetRegionalId(), "region");
    EXPECT_EQ(service.GetDeviceId(), "device");
    EXPECT_EQ(service.CpsId(), std::nullopt);
    // Asked a second time on purpose: the expected log ends with another GetGameID, so a value
    // cached in the service would fail the comparison.
    EXPECT_EQ(service.GetGameID(), "game");
    EXPECT_EQ(control->calls,
              (std::vector<std::string>{"LoginSDK", "SubmitAccountInfo(r1)", "Exit", "DataPoint(\"Game_Start\", \"开始游戏\")",
                                        "DataPoint(null, null)", "Logout(true)", "Logout(false)", "Pay(g1)",
                                        "SetCallback", "SetCallback", "GetGameID", "GetChannelId", "GetRegionalId",
                                        "GetDeviceId", "CpsId", "GetGameID"}));
    // The bridge changed its own copies only.
    EXPECT_EQ(role.RoleId, "r1");
    EXPECT_EQ(order.GoodsId, "g1");
}

TEST(SdkService, DeviceAndOsComeFromTheHostNotTheBridge) {
    auto control = std::make_shared<RecordingControl>();
    SDKService service(control);
    // Headless defaults come from uname.
    EXPECT_FALSE(service.Device()->empty());
    EXPECT_FALSE(service.OS()->empty());
    MarletEngine::ApplicationSettings settings = MarletEngine::Application::Settings();
    // Configure changes the settings for the whole process, so a copy is kept to restore them
    // after the checks.
    const auto saved = settings;
    settings.deviceModel = "Pixel 7";
    settings.operatingSystem = "Android OS 14 / API-34";
    MarletEngine::Application::Configure(settings);
    // The service was built, and had already answered once, before the settings changed. The new
    // text shows that it reads them on each call.
    EXPECT_EQ(service.Device(), "Pixel 7");
    EXPECT_EQ(service.OS(), "Android OS 14 / API-34");
    MarletEngine::Application::Configure(saved);
    // Neither getter may reach the bridge, so its log has to be empty even after four reads.
    EXPECT_TRUE(control->calls.empty());
}

TEST(SdkService, TheDefaultControlDoesNothingAndKnowsNoIdentifier) {
    DefaultSDKControl control;
    control.SetCallback(std::make_shared<RecordingCallback>());
    control.LoginSDK();
    control.SubmitAccountInfo(RoleInfo());
    control.Exit();
    control.DataPoint("k", "v");
    control.Logout(true);
    control.Pay(PayInfo());
    EXPECT_EQ(control.GetGameID(), std::nullopt);
    EXPECT_EQ(control.GetChannelId(), std::nullopt);
    EXPECT_EQ(control.GetRegionalId(), std::nullopt);
    EXPECT_EQ(control.GetDeviceId(), std::nullopt);
    EXPECT_EQ(control.CpsId(), std::nullopt);
}

TEST(SdkService, RecordsAreValuesWhoseNullAndEmptyTextsDiffer) {
    AccountInfo a;
    EXPECT_EQ(a.UID, std::nullopt);
    EXPECT_EQ(a.Login_time, 0);
    // The copy differs from the original only in its UID, null against empty. Equality tells these
    // apart, while TextOf turns both into the same text.
    AccountInfo b = a;
    b.UID = "";
    EXPECT_FALSE(a == b);
    EXPECT_EQ(TextOf(a.UID), TextOf(b.UID));  // both print as nothing
    EXPECT_EQ(ToText(RoleInfoType::ENTER_GAME), "ENTER_GAME");
    // A value outside the named ones prints as its number instead of failing.
    EXPECT_EQ(ToText(static_cast<RoleInfoType>(3)), "3");
    EXPECT_EQ(ToText(PayState::PayCancellation), "PayCancellation");
    EXPECT_EQ(System::TypeOf<RoleInfoType>()->FullName(), "Plugins.RoleInfoType");
}

// As the main-project registrar registers it.
Norq::ServiceFactory RegistrarFactory() {
    // The constructor gets no provider as an argument, so the context has to be set before
    // make_shared and is cleared right after it, leaving no provider behind for objects built
    // later.
    return Norq::ServiceFactory([](const std::shared_ptr<Norq::IServiceProvider>& provider) -> System::ObjectPtr {
        Norq::DiInjectHelper::SetServiceContext(provider);
        auto made = std::make_shared<SDKService>();
        Norq::DiInjectHelper::SetServiceContext(nullptr);
        return made;
    });
}

TEST(SdkService, ResolvesOnceWithTheChannelBridgeMadeOnce) {
    // TryAddSingleton leaves an existing registration in place, so anything left from an earlier
    // test has to go first.
    Norq::ContainerManager::ResetContainer();
    auto java = Norq::Platform::HeadlessJavaRuntime::Create();
    // The runtime and the simulated channel must be in place before the first resolve, because
    // that is when the Java instances are fetched.
    Norq::Platform::ScopedJavaRuntime scope(java);
    auto channel = Norq::Platform::SimulatedChannelSdk::Install(java);
    Norq::Platform::ScopedLogCapture log;
    Norq::ServiceCollectionDescriptorExtensions::TryAddSingleton(
        Norq::ContainerManager::BaseContainer()->ServiceCollection(), System::TypeOf<ISDKService>(),
        RegistrarFactory());
    using Get = Norq::ServiceProviderServiceExtensions;
    auto a = Get::GetRequiredService<ISDKService>(Norq::ContainerManager::BaseProvider());
    auto b = Get::GetRequiredService<ISDKService>(Norq::ContainerManager::BaseProvider());
    EXPECT_EQ(a, b);
    // Two resolves but one getInstance call per class: the factory ran once and its result was
    // shared. This is checked before GetGameID, so the list holds only the calls made by building
    // the service.
    EXPECT_EQ(java->CallTexts(), (std::vector<std::string>{"com.rq.sdk.Interface.RQUnionSDK.getInstance()",
                                                           "com.rq.sdk.RQUnionSDKInterface.getInstance()"}));
    EXPECT_EQ(a->GetGameID(), "10001");
    Norq::ContainerManager::ResetContainer();
    RQ_SDK::RQUnionSDK::ResetForTests();
}

}  // namespace
}  // namespace Plugins::Tests
