#pragma once
// Typed requests: await a request of an IWebNetManager and turn its body into a T,
// from JSON text (T supplies nlohmann-json's from_json and a default constructor) or
// from bytes through the process-wide hook OnByteArrayToObject (T is an object class).
// The empty pointer is the empty result (an empty body). T's from_json reads outside
// JSON: nlohmann's get of a whole number from a fractional one (4.5e10 into an int32_t)
// is a bare cast, undefined out of range, so whole members are read after checking
// is_number_integer() and the range.
//
//   auto user = co_await IWebNetManagerExended::Http_Get_RequestAsync<UserInfo>(
//       manager, "/Api/User", "id=42", ResponseDataType::JsonData);
//
// The body of an HTTP error response (status 400 or more) converts like any other, and
// the conversion decides the typed task (a server's error body can be read); the error
// hook and the host report of the failure still follow. A request with no complete
// response (refused, cut off, timed out) has no body to convert: it faults the typed task
// with "Address : <address without query>  ,  Error Data : <error text>".

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "toolbox/web/web_net_manager.h"

namespace Norq::Game {

namespace detail {
template <class T>
concept JsonReadable = std::is_default_constructible_v<T> && requires(const nlohmann::json& j, T& t) { j.get_to(t); };
}  // namespace detail

class IWebNetManagerExended {
public:
    // Bytes to an object; empty until the game sets it.
    static System::Func<System::ObjectPtr, const std::vector<uint8_t>&> OnByteArrayToObject;

    template <class T>
    static ValueTask<std::shared_ptr<T>> Http_Get_RequestAsync(std::shared_ptr<IWebNetManager> self, std::string url,
                                                               WebHeaders requestHeader, std::vector<uint8_t> data,
                                                               ResponseDataType type) {
        HttpRequestPtr request =
            co_await self->Http_Get_RequestAsync(std::move(url), std::move(requestHeader), std::move(data));
        co_return FromResponse<T>(request, type);
    }
    template <class T>
    static ValueTask<std::shared_ptr<T>> Http_Get_RequestAsync(std::shared_ptr<IWebNetManager> self, std::string url,
                                                               std::string stringData, ResponseDataType type) {
        HttpRequestPtr request = co_await self->Http_Get_RequestAsync(std::move(url), std::move(stringData));
        co_return FromResponse<T>(request, type);
    }
    template <class T>
    static ValueTask<std::shared_ptr<T>> Http_Get_RequestAsync(std::shared_ptr<IWebNetManager> self, std::string url,
                                                               std::string stringData, std::vector<uint8_t> data,
                                                               ResponseDataType type) {
        HttpRequestPtr request =
            co_await self->Http_Get_RequestAsync(std::move(url), std::move(stringData), std::move(data));
        co_return FromResponse<T>(request, type);
    }
    template <class T>
    static ValueTask<std::shared_ptr<T>> Http_Get_RequestAsync(std::shared_ptr<IWebNetManager> self, std::string url,
                                                               std::vector<uint8_t> data, ResponseDataType type) {
        HttpRequestPtr request = co_await self->Http_Get_RequestAsync(std::move(url), std::move(data));
        co_return FromResponse<T>(request, type);
    }
    template <class T>
    static ValueTask<std::shared_ptr<T>> Http_Get_RequestAsync(std::shared_ptr<IWebNetManager> self, std::string url,
                                                               ResponseDataType type) {
        HttpRequestPtr request = co_await self->Http_Get_RequestAsync(std::move(url));
        co_return FromResponse<T>(request, type);
    }
    template <class T>
    static ValueTask<std::shared_ptr<T>> Http_Get_RequestAsync(std::shared_ptr<IWebNetManager> self, std::string url,
                                                               WebHeaders head, ResponseDataType type) {
        HttpRequestPtr request =
            co_await self->Http_Get_RequestAsync(std::move(url), std::move(head), std::vector<uint8_t>());
        co_return FromResponse<T>(request, type);
    }
    template <class T>
    static ValueTask<std::shared_ptr<T>> Http_RequestAsync(std::shared_ptr<IWebNetManager> self,
                                                           WebRequestAction webRequest, ResponseDataType type) {
        HttpRequestPtr request = co_await self->Http_RequestAsync(std::move(webRequest));
        co_return FromResponse<T>(request, type);
    }
    template <class T>
    static ValueTask<std::shared_ptr<T>> Http_Post_RequestAsync(std::shared_ptr<IWebNetManager> self, std::string url,
                                                                std::string data, ResponseDataType type) {
        HttpRequestPtr request = co_await self->Http_Post_RequestAsync(std::move(url), std::move(data));
        co_return FromResponse<T>(request, type);
    }
    template <class T>
    static ValueTask<std::shared_ptr<T>> Http_Post_RequestAsync(std::shared_ptr<IWebNetManager> self, std::string url,
                                                                std::vector<uint8_t> data, ResponseDataType type) {
        HttpRequestPtr request = co_await self->Http_Post_RequestAsync(std::move(url), std::move(data));
        co_return FromResponse<T>(request, type);
    }

    // The body of `request` as a T.
    template <class T>
    static std::shared_ptr<T> ToData(const HttpRequestPtr& request, ResponseDataType type) {
        switch (type) {
            case ResponseDataType::ByteData: return ByteArrayToObject<T>(request->Bytes());
            case ResponseDataType::JsonData: return JsonToObject<T>(request->Text());
        }
        throw System::ArgumentOutOfRangeException("type");
    }

    // Empty text: the empty result, and the reader is not called. JSON null: an error.
    // Malformed text, or JSON that does not map onto T: a format error with the
    // reader's message.
    template <class T>
    static std::shared_ptr<T> JsonToObject(const std::string& jsonData) {
        if (jsonData.empty()) return nullptr;
        if constexpr (detail::JsonReadable<T>) {
            if (jsonData.find_first_not_of(" \t\r\n") == std::string::npos) ThrowJsonNull(jsonData);
            try {
                const nlohmann::json json = nlohmann::json::parse(jsonData);
                if (json.is_null()) ThrowJsonNull(jsonData);
                auto result = std::make_shared<T>();
                json.get_to(*result);
                return result;
            } catch (const nlohmann::json::exception& e) {
                throw System::FormatException(e.what());
            }
        } else {
            throw System::NotSupportedException("The result type has no JSON mapping.");
        }
    }

    // Empty bytes: the empty result. A missing hook is a null-reference error, a hook
    // that yields nothing an error, a result that is not a T an invalid cast.
    template <class T>
    static std::shared_ptr<T> ByteArrayToObject(const std::vector<uint8_t>& bytes) {
        if (bytes.empty()) return nullptr;
        System::ObjectPtr result = OnByteArrayToObject(bytes);
        if (!result)
            throw System::Exception(
                System::Format(" DeserializeObject is null , bytes length is {0}", static_cast<int32_t>(bytes.size())));
        if constexpr (std::is_base_of_v<System::Object, T>) {
            if (auto typed = std::dynamic_pointer_cast<T>(result)) return typed;
        }
        throw System::InvalidCastException();
    }

private:
    template <class T>
    static std::shared_ptr<T> FromResponse(const HttpRequestPtr& request, ResponseDataType type) {
        const Platform::HttpResult result = request->Result();
        if (result != Platform::HttpResult::Success && result != Platform::HttpResult::HttpError) ThrowFailed(*request);
        return ToData<T>(request, type);
    }
    [[noreturn]] static void ThrowFailed(const Platform::HttpRequest& request);
    [[noreturn]] static void ThrowJsonNull(const std::string& jsonData);
};

}  // namespace Norq::Game
