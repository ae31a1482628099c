/*
 * Registers the SDK interfaces and implements the service as a thin forwarder. A request or
 * identifier query passes straight to the bridge chosen in the constructor, while the device model
 * and operating system come from the engine and never reach the bridge.
 */
#include "sdk/sdk_service.h"

#include "platform/core/type_builder.h"
#include "platform/engine/application.h"
#include "sdk/channel/rq_union_sdk.h"

NORQ_TYPE(Plugins::ISDKCallback) {}
NORQ_TYPE(Plugins::ISDKControl) {}
NORQ_TYPE(Plugins::ISDKService) {}
// Only the parameterless constructor is registered, so an instance made through the type record
// gets the channel bridge.
NORQ_TYPE(Plugins::SDKService) { b.Interfaces<Plugins::ISDKService>().Ctor<>(); }
NORQ_TYPE(Plugins::DefaultSDKControl) { b.Interfaces<Plugins::ISDKControl>().Ctor<>(); }

namespace Plugins {

SDKService::SDKService() : sdkControl(RQ_SDK::RQUnionSDK::Instance()) {}
// The control must not be empty: the forwarding methods dereference it without a check.
SDKService::SDKService(std::shared_ptr<ISDKControl> control) : sdkControl(std::move(control)) {}

void SDKService::LoginSDK() { sdkControl->LoginSDK(); }
void SDKService::SubmitAccountInfo(RoleInfo role) { sdkControl->SubmitAccountInfo(std::move(role)); }
void SDKService::Exit() { sdkControl->Exit(); }
void SDKService::DataPoint(const std::optional<std::string>& key, const std::optional<std::string>& description) {
    sdkControl->DataPoint(key, description);
}
void SDKService::Logout(bool flag) { sdkControl->Logout(flag); }
void SDKService::Pay(PayInfo order) { sdkControl->Pay(std::move(order)); }
// Despite the name this replaces: the bridge sends outcomes to the callback given last.
void SDKService::AddCallback(std::shared_ptr<ISDKCallback> callback) { sdkControl->SetCallback(std::move(callback)); }
std::optional<std::string> SDKService::GetGameID() { return sdkControl->GetGameID(); }
std::optional<std::string> SDKService::GetChannelId() { return sdkControl->GetChannelId(); }
std::optional<std::string> SDKService::GetRegionalId() { return sdkControl->GetRegionalId(); }
std::optional<std::string> SDKService::GetDeviceId() { return sdkControl->GetDeviceId(); }
std::optional<std::string> SDKService::CpsId() { return sdkControl->CpsId(); }
std::optional<std::string> SDKService::Device() { return MarletEngine::SystemInfo::DeviceModel(); }
std::optional<std::string> SDKService::OS() { return MarletEngine::SystemInfo::OperatingSystem(); }

}  // namespace Plugins
