#pragma once
// The build's version record: version text, channel, build time and release state,
// with an MD5 signature of the three texts computed once.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/system.h"
#include "platform/core/type_builder.h"

namespace System {
class Version;
}

namespace Norq {

enum class VersionState : int32_t { Alpha = 0, Beta = 1, Preview = 2, Release = 3 };
std::string ToText(VersionState state);

class GVersion : public virtual System::Object {
    NORQ_OBJECT(GVersion)
public:
    GVersion() = default;

    const std::string& Version() const { return version_; }
    const std::string& ChannelID() const { return channelID_; }
    void SetChannelID(std::string v) { channelID_ = std::move(v); }
    const std::string& BuildTime() const { return buildTime_; }
    void SetBuildTime(std::string v) { buildTime_ = std::move(v); }
    Norq::VersionState VersionState() const { return versionState_; }
    void SetVersionState(Norq::VersionState v) { versionState_ = v; }
    const System::ObjectPtr& ExtendInfo() const { return extendInfo_; }
    void SetExtendInfo(System::ObjectPtr v) { extendInfo_ = std::move(v); }

    // Version parsed as two to four dotted parts; its parse error when malformed.
    System::Version GetVersion() const;
    // Lower-case hex MD5 of "Version_BuildTime_ChannelID" (UTF-8), cached on first read:
    // later field changes keep the first signature.
    const std::string& Sign();
    // "v : {0}-{1}-{2}-{3}-{4}": version, channel, state, signature, build time.
    std::string ToString() const override;
    // "{0}-{1}-{2}": version, channel, state.
    std::string GetBaseVersionInfo() const;
    // BuildTime = now (UTC) as "yyyy-MM-dd HH:mm:ss.fff".
    void Build();

protected:
    // Set only by the record itself (and what derives from it).
    void SetVersion(std::string v) { version_ = std::move(v); }

private:
    std::optional<std::string> _sign;
    std::string version_;
    std::string channelID_;
    std::string buildTime_;
    Norq::VersionState versionState_ = Norq::VersionState::Alpha;
    System::ObjectPtr extendInfo_;
};

}  // namespace Norq

NORQ_DECLARE_TYPE(Norq::VersionState)
