#pragma once
// The HTTP request manager: sends the hot-update module's requests through the
// platform's HTTP client with a server address set once, remembers the last
// description sent to each full address (so it can be sent again), lets its owner
// observe every request before it is sent and after it completed, and reports failed
// requests to the host.
//
// The request object handed to the callbacks, and the result of the untyped tasks, is
// disposed at the end of its completion step: read what you need inside the callback
// or before the awaiting code suspends again.
//
// Log lines, error texts and reports show an address without its query (it may carry
// signed user data); no header and no body is logged.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/http/http_client.h"
#include "toolbox/task/value_task.h"

namespace Norq::Game {

using HttpRequestPtr = std::shared_ptr<Platform::HttpRequest>;
// Request headers in the order they are set.
using WebHeaders = std::vector<std::pair<std::string, std::string>>;

enum class WebRequestType : int32_t { Get = 0, Post = 1, Delete = 2, Head = 3, Put = 4 };
std::string ToText(WebRequestType type);

enum class ResponseDataType : int32_t { JsonData = 0, ByteData = 1 };
std::string ToText(ResponseDataType type);

// One request, copied wherever it goes.
struct WebRequestAction {
    ::Norq::Game::WebRequestType WebRequestType = ::Norq::Game::WebRequestType::Get;
    // Appended to ServerAddress.
    std::string Url;
    std::string ServerAddress;
    System::Action<const HttpRequestPtr&> OnCompleted;
    // Get: the query (without "?"); Post: the text body; Put: the body.
    std::string StringData;
    WebHeaders Header;
    // With at least one byte, the body in place of any text body, for every method.
    std::vector<uint8_t> Data;
    // Seconds for the whole transfer, handed to the HTTP client: 30 unless set, as in
    // every description the manager makes. 0 (or less) lifts that limit, yet a transfer
    // on which nothing moves for the client's default time-out still ends.
    int32_t Timeout = 30;
};

class IWebNetManager : public virtual System::Object {
    NORQ_INTERFACE(IWebNetManager)
public:
    using RequestCallback = System::Action<const HttpRequestPtr&>;
    using RequestObserver = System::Action<const HttpRequestPtr&, const WebRequestAction&>;

    // Runs for every failed request.
    virtual const RequestCallback& OnHttpWebError() const = 0;
    virtual void SetOnHttpWebError(RequestCallback value) = 0;
    // Runs for every request before it is sent.
    virtual const RequestObserver& OnSendRequestBegin() const = 0;
    virtual void SetOnSendRequestBegin(RequestObserver value) = 0;
    // Runs for every request when it has completed, before its OnCompleted.
    virtual const RequestObserver& OnSendRequestAfter() const = 0;
    virtual void SetOnSendRequestAfter(RequestObserver value) = 0;

    virtual void SetServer(std::string serverAddress) = 0;

    // The task completes with the request object, also when the request failed.
    virtual ValueTask<HttpRequestPtr> Http_Get_RequestAsync(std::string url, WebHeaders requestHeader,
                                                            std::vector<uint8_t> data) = 0;
    virtual ValueTask<HttpRequestPtr> Http_Get_RequestAsync(std::string url, std::string stringData) = 0;
    virtual ValueTask<HttpRequestPtr> Http_Get_RequestAsync(std::string url, std::string stringData,
                                                            std::vector<uint8_t> data) = 0;
    virtual ValueTask<HttpRequestPtr> Http_Get_RequestAsync(std::string url, std::vector<uint8_t> data) = 0;
    virtual ValueTask<HttpRequestPtr> Http_Get_RequestAsync(std::string url) = 0;
    // Sends again the last description sent to the full address webRequest.Url; an
    // address with none faults the task at once.
    virtual ValueTask<HttpRequestPtr> Http_RequestAsync(WebRequestAction webRequest) = 0;
    virtual void Http_Get_Request(std::string url, RequestCallback onCompleted, WebHeaders requestHeader,
                                  std::vector<uint8_t> data) = 0;
    virtual ValueTask<HttpRequestPtr> Http_Post_RequestAsync(std::string url, std::string data) = 0;
    // A POST with an empty text body and `data` as its body.
    virtual ValueTask<HttpRequestPtr> Http_Post_RequestAsync(std::string url, std::vector<uint8_t> data) = 0;
    virtual void Http_Post_Request(std::string url, std::string data, RequestCallback onCompleted) = 0;
};

// However it is owned (the container's singleton, or any other way): destroying the
// manager detaches its requests in flight, which still complete and run their own
// OnCompleted (so their tasks end) but none of the manager's hooks. A step that began
// while the manager lived keeps its hooks to the step's end, even when a hook destroys it.
class WebNetManager : public IWebNetManager {
    NORQ_OBJECT(WebNetManager)
public:
    WebNetManager();
    ~WebNetManager() override;

    const RequestCallback& OnHttpWebError() const override { return _state->_onHttpWebError; }
    void SetOnHttpWebError(RequestCallback value) override { _state->_onHttpWebError = std::move(value); }
    const RequestObserver& OnSendRequestBegin() const override { return _state->_onSendRequestBegin; }
    void SetOnSendRequestBegin(RequestObserver value) override { _state->_onSendRequestBegin = std::move(value); }
    const RequestObserver& OnSendRequestAfter() const override { return _state->_onSendRequestAfter; }
    void SetOnSendRequestAfter(RequestObserver value) override { _state->_onSendRequestAfter = std::move(value); }

    void SetServer(std::string serverAddress) override;

    ValueTask<HttpRequestPtr> Http_Get_RequestAsync(std::string url, WebHeaders requestHeader,
                                                    std::vector<uint8_t> data) override;
    ValueTask<HttpRequestPtr> Http_Get_RequestAsync(std::string url, std::string stringData) override;
    ValueTask<HttpRequestPtr> Http_Get_RequestAsync(std::string url, std::string stringData,
                                                    std::vector<uint8_t> data) override;
    ValueTask<HttpRequestPtr> Http_Get_RequestAsync(std::string url, std::vector<uint8_t> data) override;
    ValueTask<HttpRequestPtr> Http_Get_RequestAsync(std::string url) override;
    // The GET form the others use. An error while the request is made or sent is
    // logged under "Norq_WebNet" and leaves the call.
    ValueTask<HttpRequestPtr> Http_Get_RequestAsync(std::string url, std::string stringData, WebHeaders requestHeader,
                                                    std::vector<uint8_t> data);
    ValueTask<HttpRequestPtr> Http_RequestAsync(WebRequestAction webRequest) override;
    void Http_Get_Request(std::string url, RequestCallback onCompleted, WebHeaders requestHeader,
                          std::vector<uint8_t> data) override;
    ValueTask<HttpRequestPtr> Http_Post_RequestAsync(std::string url, std::string data) override;
    ValueTask<HttpRequestPtr> Http_Post_RequestAsync(std::string url, std::vector<uint8_t> data) override;
    void Http_Post_Request(std::string url, std::string data, RequestCallback onCompleted) override;

    // Sends a description made of these values and the current server address.
    void HTTP_Request(std::string url, ::Norq::Game::WebRequestType webRequestType, RequestCallback onCompleted,
                      std::string postData, WebHeaders header, std::vector<uint8_t> data, int32_t timeout);
    // Sends a description; an unknown method is an argument-out-of-range error and
    // nothing is sent. The completion step: OnSendRequestAfter, the description's
    // OnCompleted, then for a failed request OnHttpWebError and an error
    // ("Address : ...  ,  Error Data : ...") raised to the host; the request object is
    // disposed at its end in every case.
    void HTTP_Request(WebRequestAction webRequestAction);

private:
    // What a request's steps reach of the manager. Requests in flight hold it weakly, so
    // it dies with the manager; a call or step holds it strongly while it calls out.
    struct State {
        // The last description sent to each full address; never shrinks.
        std::unordered_map<std::string, WebRequestAction> _requestActionMap;
        std::string _serverAddress;
        RequestCallback _onHttpWebError;
        RequestObserver _onSendRequestBegin;
        RequestObserver _onSendRequestAfter;
    };
    std::shared_ptr<State> _state;
};

}  // namespace Norq::Game
