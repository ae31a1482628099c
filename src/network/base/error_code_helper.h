#pragma once

#include <google/protobuf/message.h>

#include <cstdint>
#include <memory>

namespace Main::Network::Helper {

class ErrorCodeHelper {
public:
    static constexpr int32_t Success = 0;
    static constexpr int32_t Exception = 120000;
    // Codes up to Exception, negative ones included, are errors the caller throws on.
    static bool IsRpcNeedThrowException(int32_t code) { return code != 0 && code < 120001; }
};

class ResponseExtensions {
public:
    // True when the response is present and its Error is 0 (invalid-cast error when the
    // message's class is not an IResponse).
    static bool IsSuccess(const google::protobuf::Message* response);
    static bool IsSuccess(const std::shared_ptr<google::protobuf::Message>& response) {
        return IsSuccess(response.get());
    }
};

}  // namespace Main::Network::Helper
