// The session over the main-thread KCP transport notices a dead server (see kcp_liveness.h).
#include "kcp_liveness.h"
#include "network/transport/kcp_network_server_single_thread.h"

namespace {

using Main::Network::KcpNetworkServerSingleThread;
using Norq::Tests::KcpLivenessCase;
using Norq::Tests::KcpLivenessRig;

class SessionOverKcpLiveness : public ::testing::TestWithParam<KcpLivenessCase> {};

TEST_P(SessionOverKcpLiveness, EveryWaitingCallFailsWithinTheTimeOut) {
    KcpLivenessRig<KcpNetworkServerSingleThread> rig;
    rig.Run(GetParam(), KcpNetworkServerSingleThread::Timeout);
}

INSTANTIATE_TEST_SUITE_P(Cuts, SessionOverKcpLiveness, Norq::Tests::kKcpLivenessCases,
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
