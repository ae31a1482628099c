#include "sdk/ad_helper.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/crypto/digest.h"
#include "platform/http/http_client.h"
#include "platform/log/engine_log.h"
#include "sdk/sdk_records.h"
#include "toolbox/log/norq_log.h"
#include "toolbox/time/time_helper.h"

namespace Plugins {

// The build's values (generated ad_settings.cpp).
namespace AdSettings {
extern const char* const BaseUrl;
extern const unsigned char SigningKey[];
extern const size_t SigningKeyLength;
}  // namespace AdSettings

namespace {

struct Settings {
    std::string baseUrl;
    std::string key;
};

struct SettingsSlot {
    std::mutex mutex;
    std::optional<Settings> overridden;
};

SettingsSlot& Slot() {
    static SettingsSlot* slot = new SettingsSlot;
    return *slot;
}

Settings Current() {
    auto& slot = Slot();
    std::lock_guard lock(slot.mutex);
    if (slot.overridden) return *slot.overridden;
    return Settings{AdSettings::BaseUrl,
                    std::string(reinterpret_cast<const char*>(AdSettings::SigningKey), AdSettings::SigningKeyLength)};
}

bool IsKeyForm(const std::string& key) {
    if (key.empty()) return true;
    return key.size() == 17 && std::all_of(key.begin(), key.end(), [](unsigned char c) {
               return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
                      (c >= 0x7B && c <= 0x7E);
           });
}

// The fields of AdInfo in declaration order, as "name=value" texts.
struct Field {
    const char* name;
    std::string (*text)(const AdInfo&);
};

const Field Fields[] = {
    {"user_id", [](const AdInfo& a) { return TextOf(a.user_id); }},
    {"trans_id", [](const AdInfo& a) { return TextOf(a.trans_id); }},
    {"reward_amount", [](const AdInfo& a) { return System::ToText(a.reward_amount); }},
    {"reward_name", [](const AdInfo& a) { return TextOf(a.reward_name); }},
    {"extra", [](const AdInfo& a) { return TextOf(a.extra); }},
    {"sign", [](const AdInfo& a) { return TextOf(a.sign); }},
};

// Builds a new text: g++ 12 warns falsely (-Wrestrict) on replace() here.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    for (size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, start)) {
        out.append(text.substr(start, at - start));
        out.append(to);
        start = at + from.size();
    }
    out.append(text.substr(start));
    return out;
}

}  // namespace

void AdHelper::NotificationServerWatchAdSuccess(int64_t userId, std::optional<int32_t> id,
                                                std::optional<int32_t> furnId) {
    AdInfo info;
    info.user_id = System::ToText(userId);
    info.trans_id = System::ToText(Norq::Game::TimeHelper::NowSecond());
    info.reward_amount = 1;
    info.reward_name = "Ad";
    std::string extra;
    if (id) extra += "id=" + System::ToText(*id);
    // "%26" keeps the second id inside the value of extra.
    if (furnId) extra += "%26furnId=" + System::ToText(*furnId);
    info.extra = std::move(extra);

    std::vector<std::string> pairs;
    for (const Field& field : Fields) {
        if (std::string_view(field.name) == "sign") continue;
        Norq::Game::NorqLog::Debug("field.Name => " + std::string(field.name));
        pairs.push_back(std::string(field.name) + "=" + field.text(info));
    }
    std::sort(pairs.begin(), pairs.end());  // ordinal
    std::string query;
    for (const auto& pair : pairs) {
        if (!query.empty()) query += '&';
        query += pair;
    }

    const Settings settings = Current();
    if (settings.key.empty()) throw System::InvalidOperationException("The ad-reward signing key is not set");
    const std::string hashed = ReplaceAll(query + "&" + settings.key, "%26", "&");
    const std::string address = settings.baseUrl + "/Api/AdReward?" + query + "&sign=" + Sign(hashed);
    // The query carries signed user data: the line shows the address without it.
    Norq::Game::NorqLog::Debug("URL : " + Norq::Platform::HttpClient::UrlForLog(address));

    auto request = Norq::Platform::HttpRequest::Get(address);
    request->Send(&AdHelper::OnNoticeFinished);
}

void AdHelper::OnNoticeFinished(const std::shared_ptr<Norq::Platform::HttpRequest>& request) {
    using Norq::Platform::HttpResult;
    if (request->Result() == HttpResult::Success || request->Result() == HttpResult::HttpError) {
        Norq::Platform::EngineLog::Log(System::ToText(request->ResponseCode()));
    }
    request->Dispose();
}

std::string AdHelper::Sign(std::string_view text) { return Norq::Platform::Digest::Md5Hex(text); }

std::string AdHelper::BaseUrl() { return Current().baseUrl; }

AdHelper::ScopedSettings::ScopedSettings(std::string baseUrl, std::string signingKey) {
    if (!IsKeyForm(signingKey)) {
        throw System::ArgumentException("The signing key must be 17 printable ASCII punctuation characters",
                                        "signingKey");
    }
    auto& slot = Slot();
    std::lock_guard lock(slot.mutex);
    if (slot.overridden) {
        hadPrevious_ = true;
        previousBaseUrl_ = std::move(slot.overridden->baseUrl);
        previousKey_ = std::move(slot.overridden->key);
    }
    slot.overridden = Settings{std::move(baseUrl), std::move(signingKey)};
}

AdHelper::ScopedSettings::~ScopedSettings() {
    auto& slot = Slot();
    std::lock_guard lock(slot.mutex);
    if (hadPrevious_) {
        slot.overridden = Settings{std::move(previousBaseUrl_), std::move(previousKey_)};
    } else {
        slot.overridden.reset();
    }
}

}  // namespace Plugins
