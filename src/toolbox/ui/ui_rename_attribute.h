#pragma once
// The mark that renames a panel class's template. Declared in the toolbox, where the
// asset-location helper reads it.

#include <string>

#include "platform/core/system.h"

namespace Norq::Game {

// Renames a panel class's template: the location is looked up under NewName instead of
// the class name. Read from the class's own marks only (a subclass does not inherit it).
class UIRenameAttribute : public System::Attribute {
    NORQ_OBJECT(UIRenameAttribute)
public:
    explicit UIRenameAttribute(std::string name);
    ~UIRenameAttribute() override;

    std::string NewName;
};

}  // namespace Norq::Game
