#pragma once
// Walks every type of a module (or a given list) through handlers added beforehand.
// A tool scans once: afterwards adding or scanning fails.

#include <optional>
#include <vector>

#include "platform/core/assembly.h"
#include "platform/core/delegate.h"
#include "platform/core/type.h"

namespace Norq::Game {

class ScanningAssemblyTool {
public:
    // The module's types in definition order.
    explicit ScanningAssemblyTool(const System::Reflection::Assembly& assembly);
    explicit ScanningAssemblyTool(std::vector<const System::Type*> types);

    // Null-reference error once the tool has scanned.
    void AddScanningType(System::Action<const System::Type*> disposeType);
    // Each type through each handler in the order added (empty handlers skipped).
    void Scanning();

private:
    std::vector<const System::Type*> _types;
    std::optional<std::vector<System::Action<const System::Type*>>> _events;
};

}  // namespace Norq::Game
