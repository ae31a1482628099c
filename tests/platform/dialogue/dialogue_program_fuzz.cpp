// libFuzzer target: a dialogue program from arbitrary text. Loading either refuses it
// with a FormatException or gives a program whose jumps and options lead to its own
// nodes, whose nodes are found by name, and whose texts are their pieces again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/core/exceptions.h"
#include "platform/dialogue/dialogue_program.h"

namespace {

using namespace Norq::Platform::Dialogue;

void Check(const DialogueText& text) {
    std::string joined;
    for (const DialogueText::Piece& piece : text.Pieces()) {
        if (piece.variable && piece.text.empty()) std::abort();
        joined += piece.variable ? "{$" + piece.text + "}" : piece.text;
    }
    if (joined != text.Source()) std::abort();
}

void CheckTarget(const DialogueProgram& program, const std::string& target, size_t node) {
    if (node >= program.Nodes().size() || program.Nodes()[node].name != target) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::shared_ptr<DialogueProgram> program;
    try {
        program = DialogueProgram::Load(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
    } catch (const System::FormatException&) {
        return 0;
    }
    if (!program) std::abort();
    for (const DialogueNode& node : program->Nodes()) {
        if (program->FindNode(node.name) == nullptr) std::abort();
        for (const DialogueStep& step : node.steps) {
            Check(step.speaker);
            Check(step.text);
            for (const DialogueText& argument : step.arguments) Check(argument);
            for (const DialogueOptionStep& option : step.options) {
                Check(option.text);
                CheckTarget(*program, option.target, option.targetNode);
            }
            if (step.kind == DialogueStepKind::Jump) CheckTarget(*program, step.target, step.targetNode);
            if (step.kind == DialogueStepKind::Command && step.command.find("{$") != std::string::npos) std::abort();
        }
    }
    return 0;
}
