/*
 * Names a datagram type for log text; a value outside the four enumerators matches no case and
 * reaches the last return.
 */
#include "network/tessel/kcp_protocol.h"

namespace Tessel::Transport {

std::string_view ToText(KcpProtocolType type) {
    switch (type) {
        case KcpProtocolType::Handshake: return "Handshake";
        case KcpProtocolType::Unreliable: return "Unreliable";
        case KcpProtocolType::Data: return "Data";
        case KcpProtocolType::Disconnect: return "Disconnect";
    }
    return "";
}

}  // namespace Tessel::Transport
