// Another module: its signature must not pass for the probe module.
#include "platform/core/system.h"
#include "platform/core/type_builder.h"

namespace Hotfix {
class OtherProbe : public virtual System::Object {
    NORQ_OBJECT(OtherProbe)
public:
    OtherProbe() = default;
};
}  // namespace Hotfix

NORQ_TYPE(Hotfix::OtherProbe) { b.Ctor<>(); }
