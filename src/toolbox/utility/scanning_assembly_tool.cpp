#include "toolbox/utility/scanning_assembly_tool.h"

#include "platform/core/exceptions.h"

namespace Norq::Game {

ScanningAssemblyTool::ScanningAssemblyTool(const System::Reflection::Assembly& assembly)
    : _types(assembly.GetTypes()), _events(std::in_place) {}

ScanningAssemblyTool::ScanningAssemblyTool(std::vector<const System::Type*> types)
    : _types(std::move(types)), _events(std::in_place) {}

void ScanningAssemblyTool::AddScanningType(System::Action<const System::Type*> disposeType) {
    if (!_events) throw System::NullReferenceException();
    _events->push_back(std::move(disposeType));
}

void ScanningAssemblyTool::Scanning() {
    if (!_events) throw System::NullReferenceException();
    // Taken out first: the tool scans once whatever a handler does, and a handler may
    // destroy the tool.
    const auto events = std::move(*_events);
    const auto types = _types;
    _events.reset();
    for (const System::Type* type : types) {
        for (const auto& handler : events) {
            if (handler) handler(type);
        }
    }
}

}  // namespace Norq::Game
