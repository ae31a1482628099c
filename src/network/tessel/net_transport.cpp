#include "network/tessel/net_transport.h"

#include "platform/core/type_builder.h"

namespace Tessel::Transport {

NetTransport::NetTransport() = default;

NetTransport::~NetTransport() = default;

}  // namespace Tessel::Transport

NORQ_TYPE(Tessel::Transport::NetTransport) {}
