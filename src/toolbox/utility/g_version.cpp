/*
 * Describes a build as text and signs it. Version, channel and build time feed both the signature
 * and the full text; the release state appears in the texts but is not signed. The signature is
 * computed on first request and then reused.
 */
#include "toolbox/utility/g_version.h"

#include "platform/core/datetime.h"
#include "platform/core/format.h"
#include "platform/core/type_builder.h"
#include "platform/crypto/digest.h"
#include "platform/core/version.h"

NORQ_TYPE_EXTERN(Norq::VersionState) {}
NORQ_TYPE(Norq::GVersion) { b.Ctor<>(); }

namespace Norq {

std::string ToText(VersionState state) {
    switch (state) {
        case VersionState::Alpha: return "Alpha";
        case VersionState::Beta: return "Beta";
        case VersionState::Preview: return "Preview";
        case VersionState::Release: return "Release";
    }
    return std::to_string(static_cast<int32_t>(state));
}

System::Version GVersion::GetVersion() const { return System::Version::Parse(version_); }

const std::string& GVersion::Sign() {
    // Version "1.2", build time "T" and channel "c" are hashed as "1.2_T_c"; changing the order or
    // the separator changes every signature.
    if (!_sign) _sign = Platform::Digest::Md5Hex(version_ + "_" + buildTime_ + "_" + channelID_);
    return *_sign;
}

std::string GVersion::ToString() const {
    // The signature is cached through a const read, as C#'s property getter does.
    auto& self = const_cast<GVersion&>(*this);
    return System::Format("v : {0}-{1}-{2}-{3}-{4}", version_, channelID_, ToText(versionState_), self.Sign(),
                          buildTime_);
}

std::string GVersion::GetBaseVersionInfo() const {
    return System::Format("{0}-{1}-{2}", version_, channelID_, ToText(versionState_));
}

// UTC keeps the stamp independent of the machine's time zone.
void GVersion::Build() { buildTime_ = System::DateTime::UtcNow().ToString("yyyy-MM-dd HH:mm:ss.fff"); }

}  // namespace Norq
