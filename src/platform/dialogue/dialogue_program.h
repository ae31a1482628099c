#pragma once
// A compiled dialogue program: named nodes, each a list of steps (a line with its
// speaker, a command with its tokens, a choice of options leading to nodes, a jump to
// a node, a stop). Programs are JSON text assets of this shape:
//
//   {"nodes": [
//     {"name": "Start", "steps": [
//       {"line": {"speaker": "Guard", "text": "站住，{$playerName}！"}},
//       {"command": ["Move", "guard", "left", "", "0.5"]},
//       {"options": [{"text": "好的", "target": "Calm"}, {"text": "不", "target": "Angry"}]},
//       {"jump": "Calm"},
//       {"stop": true}]},
//     ...]}
//
// Every field is checked when the program loads: a malformed program is refused
// whole with a FormatException naming the node (and step). Texts are split once, here:
// `{$name}` marks a variable, replaced when the piece is delivered by the variable's
// text and never read again, so a value can never become a command, an argument
// boundary or a speaker. A command's first token is its name and holds no variable.
//
// A program is immutable once loaded and may be shared by any number of runners.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/system.h"

namespace MarletEngine {
class TextAsset;
}

namespace Norq::Platform::Dialogue {

// A text of the program: literal pieces and variable names, in order.
class DialogueText {
public:
    struct Piece {
        bool variable = false;
        std::string text;  // the literal text, or the variable's name (without "$")
    };

    DialogueText() = default;
    // Splits `source` at its `{$name}` markers; false (and `problem` set) for a
    // marker that is not closed or whose name is not [A-Za-z_][A-Za-z0-9_]*.
    static bool Parse(std::string_view source, DialogueText& out, std::string& problem);

    const std::string& Source() const { return source_; }
    const std::vector<Piece>& Pieces() const { return pieces_; }
    bool HasVariables() const;

private:
    std::string source_;
    std::vector<Piece> pieces_;
};

enum class DialogueStepKind : uint8_t { Line, Command, Options, Jump, Stop };

struct DialogueOptionStep {
    DialogueText text;
    std::string target;
    size_t targetNode = 0;  // index in the program's nodes
};

struct DialogueStep {
    DialogueStepKind kind = DialogueStepKind::Stop;
    DialogueText speaker;                      // Line (may be empty)
    DialogueText text;                         // Line
    std::string command;                       // Command: its name
    std::vector<DialogueText> arguments;       // Command: the tokens after the name
    std::vector<DialogueOptionStep> options;   // Options
    std::string target;                        // Jump
    size_t targetNode = 0;                     // Jump: index in the program's nodes
};

struct DialogueNode {
    std::string name;
    std::vector<DialogueStep> steps;
};

class DialogueProgram final : public virtual System::Object {
    NORQ_OBJECT(DialogueProgram)
    struct Key {};

public:
    DialogueProgram(Key, std::string name, std::vector<DialogueNode> nodes);
    ~DialogueProgram() override;

    // `name` names the program in errors (the asset's name). FormatException for a
    // malformed program.
    static std::shared_ptr<DialogueProgram> Load(std::string_view json, std::string name = "");
    static std::shared_ptr<DialogueProgram> Load(const MarletEngine::TextAsset& asset);

    const std::string& Name() const { return name_; }
    const std::vector<DialogueNode>& Nodes() const { return nodes_; }
    // The node of that name, or nullptr.
    const DialogueNode* FindNode(std::string_view name) const;

private:
    std::string name_;
    std::vector<DialogueNode> nodes_;
};

}  // namespace Norq::Platform::Dialogue
