#pragma once
// The link settings of a KCP transport: its public settings and its fixed constants.
// Both KCP transports carry the same surface.

#include "network/kcp/kcp_client.h"

namespace Main::Network {

template <class Transport>
Norq::Network::Kcp::KcpConfig KcpTransportConfig(const Transport& t) {
    Norq::Network::Kcp::KcpConfig config;
    config.NoDelay = Transport::NoDelay;
    config.Interval = Transport::Interval;
    config.FastResend = t.FastResend;
    config.CongestionWindow = t.CongestionWindow;
    config.SendWindowSize = t.SendWindowSize;
    config.ReceiveWindowSize = t.ReceiveWindowSize;
    config.Timeout = Transport::Timeout;
    config.MaxRetransmit = t.MaxRetransmit;
    config.MaximizeSendReceiveBuffersToOSLimit = t.MaximizeSendReceiveBuffersToOSLimit;
    return config;
}

}  // namespace Main::Network
