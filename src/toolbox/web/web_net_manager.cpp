/*
 * Funnels the GET and POST entry points into one send routine, which builds the address, creates
 * the platform request, runs the begin hook, records the description and starts the transfer. The
 * Async forms pass it a callback that completes a task; the others hand over the caller's own
 * callback. Hooks, server address and recorded descriptions sit in one shared State, which the
 * completion step reaches through a weak pointer. SetServer has to precede the requests that rely
 * on it, because the address is copied into a description when that is made.
 */
#include "toolbox/web/web_net_manager.h"

#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/type_builder.h"
#include "toolbox/log/norq_log.h"
#include "toolbox/web/web_net_manager_exended.h"

NORQ_TYPE(Norq::Game::IWebNetManager) {}
NORQ_TYPE(Norq::Game::WebNetManager) {
    b.Interfaces<Norq::Game::IWebNetManager>().Ctor<>();
}

namespace Norq::Game {

using Platform::HttpClient;
using Platform::HttpRequest;
using Platform::HttpResult;

System::Func<System::ObjectPtr, const std::vector<uint8_t>&> IWebNetManagerExended::OnByteArrayToObject;

void IWebNetManagerExended::ThrowFailed(const HttpRequest& request) {
    throw System::Exception("Address : " + HttpClient::UrlForLog(request.Url()) + "  ,  Error Data : " + request.Error());
}

// JsonToObject also calls this inside its try block, whose handler takes only nlohmann's
// exceptions, so this error leaves unchanged instead of becoming a format error.
void IWebNetManagerExended::ThrowJsonNull(const std::string& jsonData) {
    throw System::Exception(" DeserializeObject is null , JsonData is " + jsonData);
}

std::string ToText(WebRequestType type) {
    switch (type) {
        case WebRequestType::Get: return "Get";
        case WebRequestType::Post: return "Post";
        case WebRequestType::Delete: return "Delete";
        case WebRequestType::Head: return "Head";
        case WebRequestType::Put: return "Put";
    }
    // A value outside the enum, such as 7, is shown by its number instead of failing.
    return System::ToText(static_cast<int32_t>(type));
}

std::string ToText(ResponseDataType type) {
    switch (type) {
        case ResponseDataType::JsonData: return "JsonData";
        case ResponseDataType::ByteData: return "ByteData";
    }
    return System::ToText(static_cast<int32_t>(type));
}

namespace {

constexpr int32_t kTimeout = 30;

// The callback shares ownership of the completion source, which therefore outlives the call that
// returned its task. The result is set for failed requests too, so awaiting code has to test
// Result().
IWebNetManager::RequestCallback CompleteWith(std::shared_ptr<TaskCompletionSource<HttpRequestPtr>> tcs) {
    return IWebNetManager::RequestCallback([tcs = std::move(tcs)](const HttpRequestPtr& request) { tcs->SetResult(request); });
}

// Also the key under which a description is recorded. Server "S", Url "/u" and StringData "id=4"
// give "S/u?id=4" for a GET but "S/u" for a POST, where the text is the body.
std::string AddressOf(const WebRequestAction& action) {
    std::string address = action.ServerAddress + action.Url;
    if (action.WebRequestType == WebRequestType::Get && !action.StringData.empty()) {
        address += '?';
        address += action.StringData;
    }
    return address;
}

}  // namespace

WebNetManager::WebNetManager() : _state(std::make_shared<State>()) {}
WebNetManager::~WebNetManager() = default;

// Descriptions already recorded keep the server they were made with, so resending one still goes
// to the old address.
void WebNetManager::SetServer(std::string serverAddress) { _state->_serverAddress = std::move(serverAddress); }

ValueTask<HttpRequestPtr> WebNetManager::Http_Get_RequestAsync(std::string url, std::string stringData,
                                                               WebHeaders requestHeader, std::vector<uint8_t> data) {
    auto tcs = std::make_shared<TaskCompletionSource<HttpRequestPtr>>();
    try {
        HTTP_Request(std::move(url), WebRequestType::Get, CompleteWith(tcs), std::move(stringData),
                     std::move(requestHeader), std::move(data), kTimeout);
    } catch (...) {
        // The caller gets the exception from the call itself, not a faulted task, since no task
        // has been returned yet.
        NorqLog::Error(LogTag::WebNet, std::current_exception());
        throw;
    }
    return tcs->Task();
}

ValueTask<HttpRequestPtr> WebNetManager::Http_Get_RequestAsync(std::string url, WebHeaders requestHeader,
                                                               std::vector<uint8_t> data) {
    // The empty query keeps the "?" off the address.
    return Http_Get_RequestAsync(std::move(url), std::string(), std::move(requestHeader), std::move(data));
}
ValueTask<HttpRequestPtr> WebNetManager::Http_Get_RequestAsync(std::string url, std::string stringData) {
    return Http_Get_RequestAsync(std::move(url), std::move(stringData), WebHeaders(), std::vector<uint8_t>());
}
ValueTask<HttpRequestPtr> WebNetManager::Http_Get_RequestAsync(std::string url, std::string stringData,
                                                               std::vector<uint8_t> data) {
    return Http_Get_RequestAsync(std::move(url), std::move(stringData), WebHeaders(), std::move(data));
}
ValueTask<HttpRequestPtr> WebNetManager::Http_Get_RequestAsync(std::string url, std::vector<uint8_t> data) {
    return Http_Get_RequestAsync(std::move(url), std::string(), WebHeaders(), std::move(data));
}
ValueTask<HttpRequestPtr> WebNetManager::Http_Get_RequestAsync(std::string url) {
    return Http_Get_RequestAsync(std::move(url), std::string(), WebHeaders(), std::vector<uint8_t>());
}

ValueTask<HttpRequestPtr> WebNetManager::Http_RequestAsync(WebRequestAction webRequest) {
    auto tcs = std::make_shared<TaskCompletionSource<HttpRequestPtr>>();
    // Url is compared with full addresses here: after a GET to "S/u?id=4" it must be exactly that
    // text, not "/u". The other fields of webRequest are not read.
    auto stored = _state->_requestActionMap.find(webRequest.Url);
    if (stored == _state->_requestActionMap.end()) {
        // Never left pending: nothing would ever complete it.
        tcs->SetException(System::InvalidOperationException("No request has been sent to the address " +
                                                            HttpClient::UrlForLog(webRequest.Url)));
        return tcs->Task();
    }
    // A copy, so the recorded entry stays as it is until the send replaces it.
    WebRequestAction again = stored->second;
    // Replaces the recorded callback; otherwise the first caller's would run again and this task
    // would never end.
    again.OnCompleted = CompleteWith(tcs);
    HTTP_Request(std::move(again));
    return tcs->Task();
}

void WebNetManager::Http_Get_Request(std::string url, RequestCallback onCompleted, WebHeaders requestHeader,
                                     std::vector<uint8_t> data) {
    HTTP_Request(std::move(url), WebRequestType::Get, std::move(onCompleted), std::string(), std::move(requestHeader),
                 std::move(data), kTimeout);
}

ValueTask<HttpRequestPtr> WebNetManager::Http_Post_RequestAsync(std::string url, std::string data) {
    auto tcs = std::make_shared<TaskCompletionSource<HttpRequestPtr>>();
    // Errors raised while sending go to the caller without the log line that the GET form writes.
    HTTP_Request(std::move(url), WebRequestType::Post, CompleteWith(tcs), std::move(data), WebHeaders(),
                 std::vector<uint8_t>(), kTimeout);
    return tcs->Task();
}

ValueTask<HttpRequestPtr> WebNetManager::Http_Post_RequestAsync(std::string url, std::vector<uint8_t> data) {
    auto tcs = std::make_shared<TaskCompletionSource<HttpRequestPtr>>();
    HTTP_Request(std::move(url), WebRequestType::Post, CompleteWith(tcs), std::string(), WebHeaders(), std::move(data),
                 kTimeout);
    return tcs->Task();
}

void WebNetManager::Http_Post_Request(std::string url, std::string data, RequestCallback onCompleted) {
    HTTP_Request(std::move(url), WebRequestType::Post, std::move(onCompleted), std::move(data), WebHeaders(),
                 std::vector<uint8_t>(), kTimeout);
}

void WebNetManager::HTTP_Request(std::string url, ::Norq::Game::WebRequestType webRequestType,
                                 RequestCallback onCompleted, std::string postData, WebHeaders header,
                                 std::vector<uint8_t> data, int32_t timeout) {
    WebRequestAction action;
    action.WebRequestType = webRequestType;
    action.Url = std::move(url);
    // Taken now, so a later SetServer does not affect this request.
    action.ServerAddress = _state->_serverAddress;
    action.OnCompleted = std::move(onCompleted);
    action.StringData = std::move(postData);
    action.Header = std::move(header);
    action.Data = std::move(data);
    action.Timeout = timeout;
    HTTP_Request(std::move(action));
}

void WebNetManager::HTTP_Request(WebRequestAction webRequestAction) {
    // OnSendRequestBegin may destroy the manager: the rest of the call uses this.
    const std::shared_ptr<State> state = _state;

    std::string address = AddressOf(webRequestAction);
    HttpRequestPtr request;
    switch (webRequestAction.WebRequestType) {
        case WebRequestType::Get: request = HttpRequest::Get(address); break;
        case WebRequestType::Post: {
            // The body may carry user data: its length only.
            const size_t length =
                webRequestAction.Data.empty() ? webRequestAction.StringData.size() : webRequestAction.Data.size();
            NorqLog::Info(LogTag::WebNet,
                          System::Format("Post  Data : {0} , {1} bytes", HttpClient::UrlForLog(address), length));
            // The text body goes in even when Data has bytes; SetBody below then replaces it,
            // which is why the logged length prefers Data.
            request = HttpRequest::Post(address, webRequestAction.StringData);
            break;
        }
        case WebRequestType::Delete: request = HttpRequest::Delete(address); break;
        case WebRequestType::Head: request = HttpRequest::Head(address); break;
        case WebRequestType::Put: request = HttpRequest::Put(address, webRequestAction.StringData); break;
        default:
            // Thrown before the begin hook and the recording, so a bad method leaves no trace in
            // the map.
            throw System::ArgumentOutOfRangeException(
                "WebRequestType",
                System::Format("Specified argument was out of the range of valid values.\nActual value was {0}.",
                               static_cast<int32_t>(webRequestAction.WebRequestType)));
    }
    request->SetTimeout(webRequestAction.Timeout);
    for (const auto& [name, value] : webRequestAction.Header) request->SetRequestHeader(name, value);
    // The hook is copied first, so it can replace or clear itself while running. It sees time-out
    // and headers already set, but a non-empty Data still overrides any body it sets. If it
    // throws, nothing is recorded or sent.
    if (RequestObserver begin = state->_onSendRequestBegin) begin(request, webRequestAction);
    if (!webRequestAction.Data.empty()) request->SetBody(webRequestAction.Data);
    // Must come before Send, whose callback takes the description by move. A second request to the
    // same address overwrites the first, whatever its method.
    state->_requestActionMap.insert_or_assign(address, webRequestAction);

    request->Send([weak = std::weak_ptr<State>(state), action = std::move(webRequestAction),
                   address = std::move(address)](const HttpRequestPtr& sent) {
        // Empty once the manager is gone: its hooks are skipped, the rest still runs.
        const std::shared_ptr<State> state = weak.lock();
        // A destructor, so that disposal also happens when a callback throws and after the throw
        // at the end. Being declared ahead of the callbacks makes it cover all of them.
        struct DisposeAtEnd {
            const HttpRequestPtr& request;
            ~DisposeAtEnd() { request->Dispose(); }
        } disposeAtEnd{sent};
        // Read before calling out: a callback may dispose the request.
        const bool failed = sent->Result() != HttpResult::Success;
        const std::string errorText = failed ? sent->Error() : std::string();

        if (state) {
            if (RequestObserver after = state->_onSendRequestAfter) after(sent, action);
        }
        // Runs before the failure is reported, so a waiting task gets its result even for a failed
        // request. An exception from here skips the error hook and the report below.
        if (action.OnCompleted) action.OnCompleted(sent);
        // An HTTP error status counts as failed here, although the typed helpers still convert its
        // body.
        if (failed) {
            if (state) {
                if (RequestCallback onError = state->_onHttpWebError) onError(sent);
            }
            // Built from the captured address and the saved text, because a callback may have
            // disposed the request by now.
            throw System::Exception("Address : " + HttpClient::UrlForLog(address) + "  ,  Error Data : " + errorText);
        }
    });
}

}  // namespace Norq::Game
