/*
 * Tells success from failure, testing for null before the dereference so that a missing response
 * fails.
 */
#include "network/base/error_code_helper.h"

#include "network/base/message.h"

namespace Main::Network::Helper {

bool ResponseExtensions::IsSuccess(const google::protobuf::Message* response) {
    return response && Base::IResponse::Error(*response) == 0;
}

}  // namespace Main::Network::Helper
