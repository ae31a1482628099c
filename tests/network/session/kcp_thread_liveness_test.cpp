// The session over the worker-thread KCP transport notices a dead server (see
// kcp_liveness.h); the worker reads the virtual clock.
#include "kcp_liveness.h"
#include "network/transport/kcp_network_server_in_thread.h"

namespace {

using Main::Network::KcpNetworkServerInThread;
using Norq::Tests::KcpLivenessCase;
using Norq::Tests::KcpLivenessRig;

class SessionOverThreadKcpLiveness : public ::testing::TestWithParam<KcpLivenessCase> {};

TEST_P(SessionOverThreadKcpLiveness, EveryWaitingCallFailsWithinTheTimeOut) {
    KcpLivenessRig<KcpNetworkServerInThread> rig;
    rig.Run(GetParam(), KcpNetworkServerInThread::Timeout);
}

INSTANTIATE_TEST_SUITE_P(Cuts, SessionOverThreadKcpLiveness, Norq::Tests::kKcpLivenessCases,
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
