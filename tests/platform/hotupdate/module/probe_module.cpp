// A module that shows it loaded: one type.
#include "platform/core/system.h"
#include "platform/core/type_builder.h"

namespace Hotfix {
class SignedProbe : public virtual System::Object {
    NORQ_OBJECT(SignedProbe)
public:
    SignedProbe() = default;
};
}  // namespace Hotfix

NORQ_TYPE(Hotfix::SignedProbe) { b.Ctor<>(); }
