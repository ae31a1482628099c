/*
 * Turns JSON text into an immutable set of nodes whose jumps and options carry node indexes.
 * Loading bounds the nesting, parses, builds nodes and steps in order, and only then resolves
 * targets, since a step may name a node further down. The parsing helpers share one Site, which
 * the loader moves along so that a failure throws with the current node and step. No program is
 * handed out until every check has passed. At static initialisation the code also registers an
 * asset loader that feeds an asset's bytes to the same Load.
 */
#include "platform/dialogue/dialogue_program.h"

#include <nlohmann/json.hpp>

#include <unordered_map>

#include "platform/assets/asset_store.h"
#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"

NORQ_TYPE(Norq::Platform::Dialogue::DialogueProgram) {}

namespace Norq::Platform::Dialogue {

namespace {

using Json = nlohmann::json;

// nlohmann's parser recurses once per level; programs are a few levels deep.
constexpr int kMaxJsonDepth = 32;

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

// Runs before the parser, so deep input is refused without recursing into it. Only the nesting is
// judged: with a limit of 32 the 33rd open bracket returns false, while unbalanced brackets pass
// and are left for the parser to report.
bool DepthWithin(std::string_view json, int limit) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            // Skips the escaped character, so the quote in \" does not end the string and brackets
            // after it are not counted.
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

std::string Quoted(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    out.push_back('"');
    out.append(s);
    out.push_back('"');
    return out;
}

// Where a problem is, for the error text.
class Site {
public:
    // Keeps a reference, not a copy: the program's name must outlive the Site and stay unchanged
    // while it can still fail.
    explicit Site(const std::string& program) : program_(program) {}
    std::string node;   // its name, or "#index" before the name is known
    int64_t step = -1;  // 1-based
    // Builds the text from whatever is known so far. With program "intro", node "Start" and step 2
    // it reads: Dialogue program "intro": node "Start", step 2: no node is named "Calm". An empty
    // program name, an empty node or a negative step leaves its part out.
    [[noreturn]] void Fail(const std::string& problem) const {
        std::string text = "Dialogue program";
        if (!program_.empty()) text += " " + Quoted(program_);
        if (!node.empty()) text += ": node " + (node[0] == '#' ? node : Quoted(node));
        if (step >= 0) text += ", step " + std::to_string(step);
        throw System::FormatException(text + ": " + problem + ".");
    }

private:
    const std::string& program_;
};

// Refuses any field outside the list, so a misspelt optional field is an error instead of being
// silently ignored. The caller must already know that the value is an object, because key() exists
// only for object iterators.
void CheckFields(const Json& object, std::initializer_list<const char*> allowed, const Site& site, const char* what) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool known = false;
        for (const char* a : allowed) known = known || it.key() == a;
        if (!known) site.Fail(std::string("the ") + what + " has an unknown field " + Quoted(it.key()));
    }
}

// Returns a reference into the JSON object or to `fallback`, so both must outlive the result;
// callers pass a static empty string. A missing optional field gives the fallback, but a field
// that is present with another type fails whether it is required or not.
const std::string& Text(const Json& object, const char* field, const Site& site, const char* what, bool required,
                        const std::string& fallback) {
    auto it = object.find(field);
    if (it == object.end()) {
        if (required) site.Fail(std::string("the ") + what + " has no " + Quoted(field));
        return fallback;
    }
    if (!it->is_string()) site.Fail(std::string("the ") + what + "'s " + Quoted(field) + " is not a text");
    return it->get_ref<const std::string&>();
}

// Turns the parser's false into an exception that carries the node and step.
DialogueText ParseText(const std::string& source, const Site& site) {
    DialogueText text;
    std::string problem;
    if (!DialogueText::Parse(source, text, problem)) site.Fail(problem);
    return text;
}

DialogueStep ParseStep(const Json& j, const Site& site) {
    // Exactly one field is allowed, so begin() below is the step's kind and there is no question
    // of which of two kinds would win.
    if (!j.is_object() || j.size() != 1)
        site.Fail("a step is an object with one of \"line\", \"command\", \"options\", \"jump\", \"stop\"");
    const std::string& kind = j.begin().key();
    const Json& body = j.begin().value();
    static const std::string empty;
    DialogueStep step;
    if (kind == "line") {
        if (!body.is_object()) site.Fail("the line is not an object");
        CheckFields(body, {"speaker", "text"}, site, "line");
        step.kind = DialogueStepKind::Line;
        step.speaker = ParseText(Text(body, "speaker", site, "line", false, empty), site);
        step.text = ParseText(Text(body, "text", site, "line", true, empty), site);
    } else if (kind == "command") {
        if (!body.is_array() || body.empty()) site.Fail("the command is not a list of texts with its name first");
        for (const Json& token : body) {
            if (!token.is_string()) site.Fail("the command is not a list of texts with its name first");
        }
        // The whole list is known to hold texts by now, so the typed reads below cannot throw a
        // JSON exception past the Site.
        step.kind = DialogueStepKind::Command;
        step.command = body[0].get<std::string>();
        if (step.command.empty()) site.Fail("the command has an empty name");
        // Parsed only to look for markers; the name itself is kept as written. An unclosed marker
        // in it fails inside ParseText.
        if (ParseText(step.command, site).HasVariables())
            site.Fail("the command name " + Quoted(step.command) + " holds a variable");
        // Starts after the name: ["Move", "guard", "left"] gives the command Move and two
        // arguments. Each token is split separately, so a variable's value stays within its own
        // argument.
        for (size_t i = 1; i < body.size(); ++i) step.arguments.push_back(ParseText(body[i].get<std::string>(), site));
    } else if (kind == "options") {
        if (!body.is_array() || body.empty()) site.Fail("the options are not a list of options");
        step.kind = DialogueStepKind::Options;
        for (const Json& o : body) {
            if (!o.is_object()) site.Fail("an option is not an object");
            CheckFields(o, {"text", "target"}, site, "option");
            DialogueOptionStep option;
            option.text = ParseText(Text(o, "text", site, "option", true, empty), site);
            option.target = Text(o, "target", site, "option", true, empty);
            step.options.push_back(std::move(option));
        }
    } else if (kind == "jump") {
        if (!body.is_string()) site.Fail("the jump's target is not a text");
        step.kind = DialogueStepKind::Jump;
        step.target = body.get<std::string>();
    } else if (kind == "stop") {
        // Only true is accepted; "stop": false is refused rather than read as a step that does
        // nothing.
        if (!body.is_boolean() || !body.get<bool>()) site.Fail("a stop is written \"stop\": true");
        step.kind = DialogueStepKind::Stop;
    } else {
        site.Fail("unknown step kind " + Quoted(kind));
    }
    return step;
}

}  // namespace

// ---------------------------------------------------------------------------
// DialogueText

bool DialogueText::Parse(std::string_view source, DialogueText& out, std::string& problem) {
    // Built in a local and moved out at the end, so `out` is untouched when a marker is refused.
    DialogueText text;
    text.source_ = std::string(source);
    std::string literal;
    size_t i = 0;
    while (i < source.size()) {
        // Only "{$" opens a marker; a brace followed by anything else, or by the end of the text,
        // is literal.
        if (source[i] == '{' && i + 1 < source.size() && source[i + 1] == '$') {
            const size_t close = source.find('}', i + 2);
            if (close == std::string_view::npos) {
                problem = "a variable marker \"{$\" is not closed";
                return false;
            }
            // In "Hi {$name}!" the marker opens at 3 and closes at 9, so the name is the 4
            // characters from 5. The pieces become the literal "Hi ", the variable name and the
            // literal "!". For "{$}" the length is 0 and the name is refused below.
            const std::string_view name = source.substr(i + 2, close - i - 2);
            bool valid = !name.empty() && IsNameStart(name[0]);
            for (char c : name) valid = valid && IsNameChar(c);
            if (!valid) {
                problem = "the variable marker " + Quoted(source.substr(i, close - i + 1)) + " has no valid name";
                return false;
            }
            // Text before the marker is flushed first to keep the pieces in order; adjacent
            // markers leave no empty literal between them.
            if (!literal.empty()) text.pieces_.push_back(Piece{false, std::move(literal)});
            // A moved-from string has an unspecified value, so it is cleared before it collects
            // again.
            literal.clear();
            text.pieces_.push_back(Piece{true, std::string(name)});
            i = close + 1;
            continue;
        }
        literal.push_back(source[i++]);
    }
    if (!literal.empty()) text.pieces_.push_back(Piece{false, std::move(literal)});
    out = std::move(text);
    return true;
}

bool DialogueText::HasVariables() const {
    for (const Piece& p : pieces_) {
        if (p.variable) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// DialogueProgram

DialogueProgram::DialogueProgram(Key, std::string name, std::vector<DialogueNode> nodes)
    : name_(std::move(name)), nodes_(std::move(nodes)) {}
DialogueProgram::~DialogueProgram() = default;

std::shared_ptr<DialogueProgram> DialogueProgram::Load(std::string_view json, std::string name) {
    Site site(name);
    if (!DepthWithin(json, kMaxJsonDepth)) site.Fail("the JSON nests deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    Json root;
    try {
        root = Json::parse(json);
    } catch (const Json::exception& e) {
        // Rethrown through the Site, so that callers meet one exception type for bad JSON and for
        // a bad program.
        site.Fail(std::string("not valid JSON (") + e.what() + ")");
    }
    if (!root.is_object()) site.Fail("the program is not an object");
    CheckFields(root, {"nodes"}, site, "program");
    auto nodesIt = root.find("nodes");
    if (nodesIt == root.end() || !nodesIt->is_array()) site.Fail("the program has no list of \"nodes\"");

    std::vector<DialogueNode> nodes;
    // Maps a name to its position in `nodes`. Every pass of the loop either appends one node or
    // throws, so the JSON index n is also the index in `nodes`.
    std::unordered_map<std::string, size_t> byName;
    for (size_t n = 0; n < nodesIt->size(); ++n) {
        const Json& j = (*nodesIt)[n];
        // Until the name is read, errors call the first node #1.
        site.node = "#" + std::to_string(n + 1);
        // Drops the step number left by the previous node, which would otherwise show up in errors
        // about this one.
        site.step = -1;
        if (!j.is_object()) site.Fail("the node is not an object");
        auto nameIt = j.find("name");
        if (nameIt == j.end() || !nameIt->is_string() || nameIt->get_ref<const std::string&>().empty())
            site.Fail("the node has no name");
        DialogueNode node;
        node.name = nameIt->get<std::string>();
        site.node = node.name;
        CheckFields(j, {"name", "steps"}, site, "node");
        if (!byName.emplace(node.name, n).second) site.Fail("the node name is used twice");
        auto stepsIt = j.find("steps");
        if (stepsIt == j.end() || !stepsIt->is_array()) site.Fail("the node has no list of \"steps\"");
        for (size_t s = 0; s < stepsIt->size(); ++s) {
            site.step = static_cast<int64_t>(s + 1);
            node.steps.push_back(ParseStep((*stepsIt)[s], site));
        }
        nodes.push_back(std::move(node));
    }

    // Targets, once every node is known.
    auto resolve = [&](const std::string& target, size_t& index) {
        auto it = byName.find(target);
        if (it == byName.end()) site.Fail("no node is named " + Quoted(target));
        index = it->second;
    };
    // The second pass lets a jump in the first node name the last one, or its own node. Afterwards
    // every target index is within `nodes`, which is why the runner can index without a check.
    for (DialogueNode& node : nodes) {
        site.node = node.name;
        for (size_t s = 0; s < node.steps.size(); ++s) {
            site.step = static_cast<int64_t>(s + 1);
            DialogueStep& step = node.steps[s];
            if (step.kind == DialogueStepKind::Jump) resolve(step.target, step.targetNode);
            // The list is empty for other kinds of step, so no test of the kind is needed.
            for (DialogueOptionStep& o : step.options) resolve(o.target, o.targetNode);
        }
    }
    // The name is moved only now, after the last check, because `site` still refers to it.
    return std::make_shared<DialogueProgram>(Key{}, std::move(name), std::move(nodes));
}

std::shared_ptr<DialogueProgram> DialogueProgram::Load(const MarletEngine::TextAsset& asset) {
    return Load(asset.Text(), asset.Name());
}

// A linear search by exact name. The pointer refers into this program and is valid only while the
// program lives.
const DialogueNode* DialogueProgram::FindNode(std::string_view name) const {
    for (const DialogueNode& n : nodes_) {
        if (n.name == name) return &n;
    }
    return nullptr;
}

namespace {
// A program in the asset store is its JSON text: scene fields take it as {"asset": key}.
[[maybe_unused]] const bool loaderRegistered =
    (AssetStore::RegisterLoader(System::TypeOf<DialogueProgram>(),
                                [](const AssetPayload& p) -> System::ObjectPtr {
                                    std::string_view text(reinterpret_cast<const char*>(p.bytes.data()), p.bytes.size());
                                    // The UTF-8 byte order mark some editors write is not part of
                                    // the JSON, so it is cut off before loading.
                                    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
                                    return DialogueProgram::Load(text, p.name);
                                }),
     true);
}  // namespace

}  // namespace Norq::Platform::Dialogue
