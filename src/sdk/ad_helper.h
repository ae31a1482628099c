#pragma once
// The notice to the game server that a player watched a rewarded ad: a GET to
// "{base}/Api/AdReward?{query}" whose query names the user, a transaction number and
// the reward, signed with MD5 over the sorted pairs and a key the client shares with
// the server. Sent and forgotten: only the answer's status is logged.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Norq::Platform {
class HttpRequest;
}

namespace Plugins {

// The content of one notice, in the order the notice reads it.
struct AdInfo {
    std::optional<std::string> user_id;
    std::optional<std::string> trans_id;
    int32_t reward_amount = 0;
    std::optional<std::string> reward_name;
    std::optional<std::string> extra;
    std::optional<std::string> sign;  // never filled: the signature goes last in the query
};

class AdHelper {
public:
    // One notice for the user, with the optional ids sent as "id" and "furnId". Returns
    // once the request is with the HTTP client. Without a signing key it raises
    // invalid-operation, and a base address that is no URL raises the URL's format
    // error, both before anything is sent.
    static void NotificationServerWatchAdSuccess(int64_t userId, std::optional<int32_t> id = std::nullopt,
                                                 std::optional<int32_t> furnId = std::nullopt);

    // The MD5 digest of the text's UTF-8 bytes as 32 lower-case hex digits.
    static std::string Sign(std::string_view text);

    // The base address in use.
    static std::string BaseUrl();

    // Other settings for its lifetime (tests); the earlier ones come back afterwards. A
    // key other than "" or 17 printable ASCII punctuation characters is an argument error
    // that does not show it.
    class ScopedSettings {
    public:
        ScopedSettings(std::string baseUrl, std::string signingKey);
        ~ScopedSettings();
        ScopedSettings(const ScopedSettings&) = delete;
        ScopedSettings& operator=(const ScopedSettings&) = delete;

    private:
        bool hadPrevious_ = false;
        std::string previousBaseUrl_;
        std::string previousKey_;
    };

private:
    static void OnNoticeFinished(const std::shared_ptr<Norq::Platform::HttpRequest>& request);
};

}  // namespace Plugins
