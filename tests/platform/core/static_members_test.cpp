// Every static data member that a header of libnorq declares must be defined in
// libnorq: a program using an undefined one fails to link, and a hot-update module is
// refused at load (an undefined symbol under RTLD_NOW). The test reads the headers,
// lists their static data members that need a definition out of the class (not
// `inline`, not `constexpr`, not in a template), and looks each up among the symbols
// libnorq defines.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Token {
    std::string text;
    bool IsWord() const {
        const unsigned char c = static_cast<unsigned char>(text[0]);
        return c == '_' || c >= 0x80 || std::isalpha(c);
    }
    bool operator==(const char* s) const { return text == s; }
};

// Tokens of a header without comments, literals and preprocessor lines.
std::vector<Token> Tokenize(const std::string& src) {
    std::vector<Token> out;
    const size_t n = src.size();
    bool lineStart = true;
    for (size_t i = 0; i < n;) {
        const char c = src[i];
        if (c == '\n') {
            lineStart = true;
            ++i;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (lineStart && c == '#') {  // a directive, with its continuation lines
            while (i < n && src[i] != '\n') i += (src[i] == '\\' && i + 1 < n) ? 2 : 1;
            continue;
        }
        lineStart = false;
        if (src.compare(i, 2, "//") == 0) {
            while (i < n && src[i] != '\n') ++i;
            continue;
        }
        if (src.compare(i, 2, "/*") == 0) {
            const size_t end = src.find("*/", i + 2);
            i = end == std::string::npos ? n : end + 2;
            continue;
        }
        const unsigned char u = static_cast<unsigned char>(c);
        if (u == '_' || u >= 0x80 || std::isalnum(u)) {
            size_t j = i;
            while (j < n && (src[j] == '_' || static_cast<unsigned char>(src[j]) >= 0x80 ||
                             std::isalnum(static_cast<unsigned char>(src[j]))))
                ++j;
            std::string word = src.substr(i, j - i);
            // A raw string literal: R"delim( ... )delim".
            if (j < n && src[j] == '"' && !word.empty() && word.back() == 'R') {
                const size_t open = src.find('(', j);
                const std::string close = ")" + src.substr(j + 1, open - j - 1) + "\"";
                const size_t end = src.find(close, open);
                i = end == std::string::npos ? n : end + close.size();
                out.push_back({"\"\""});
                continue;
            }
            out.push_back({std::move(word)});
            i = j;
            continue;
        }
        if (c == '"' || c == '\'') {
            size_t j = i + 1;
            while (j < n && src[j] != c) j += src[j] == '\\' ? 2 : 1;
            out.push_back({"\"\""});
            i = j + 1;
            continue;
        }
        if (src.compare(i, 2, "::") == 0) {
            out.push_back({"::"});
            i += 2;
            continue;
        }
        out.push_back({std::string(1, c)});
        ++i;
    }
    return out;
}

bool IsOpen(const Token& t) { return t == "(" || t == "[" || t == "{" || t == "<"; }
bool IsClose(const Token& t) { return t == ")" || t == "]" || t == "}" || t == ">"; }

// The tokens of `s` from `from` past a balanced group starting there.
size_t SkipGroup(const std::vector<Token>& s, size_t from) {
    int depth = 0;
    for (size_t i = from; i < s.size(); ++i) {
        if (IsOpen(s[i])) ++depth;
        if (IsClose(s[i]) && --depth == 0) return i + 1;
    }
    return s.size();
}

struct Scope {
    enum Kind { Namespace, Class, Other } kind;
    std::string name;
    bool opaque = false;  // a template, a specialisation or unnamed: nothing in it counts
};

class Scanner {
public:
    // Qualified names of the static data members declared in `src` that need a
    // definition out of the class.
    std::vector<std::string> Scan(const std::string& src) {
        const auto tokens = Tokenize(src);
        scopes_.clear();
        found_.clear();
        std::vector<Token> pending;
        std::vector<std::vector<Token>> saved;  // the statement around each open block
        for (const Token& t : tokens) {
            if (t == ";") {
                Statement(pending);
                pending.clear();
            } else if (t == "{") {
                saved.push_back(pending);
                scopes_.push_back(Open(pending));
                if (scopes_.back().kind != Scope::Other || !IsInitializer(pending)) pending.clear();
            } else if (t == "}") {
                if (scopes_.empty()) continue;
                const Scope closed = scopes_.back();
                scopes_.pop_back();
                pending = saved.back();
                saved.pop_back();
                // A brace initializer goes on to the statement's end; anything else ends here.
                if (closed.kind != Scope::Other || !IsInitializer(pending)) {
                    pending.clear();
                } else {
                    pending.push_back({"{}"});
                }
            } else if (t == ":" && pending.size() == 1 &&
                       (pending[0] == "public" || pending[0] == "private" || pending[0] == "protected")) {
                pending.clear();
            } else {
                pending.push_back(t);
                // A macro call that is not a statement (NORQ_OBJECT(X)) starts nothing.
                if (t == ")" && IsMacroCall(pending)) pending.clear();
            }
        }
        return found_;
    }

private:
    static bool IsMacroCall(const std::vector<Token>& s) {
        if (s.size() < 3 || !s[0].IsWord() || s[1].text != "(") return false;
        for (char c : s[0].text) {
            if (!(std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_'))
                return false;
        }
        return SkipGroup(s, 1) == s.size();
    }

    // `= {...}` or `name{...}`: not a body.
    static bool IsInitializer(const std::vector<Token>& s) {
        if (s.empty()) return false;
        for (const auto& t : s) {
            if (t == "=") return true;
        }
        for (size_t i = 0; i < s.size(); i = (IsOpen(s[i]) && s[i].text != "<") ? SkipGroup(s, i) : i + 1) {
            if (s[i] == "(" || s[i] == "[") return false;  // a function or a lambda
        }
        return s.back().IsWord();
    }

    bool Opaque() const {
        for (const auto& s : scopes_) {
            if (s.opaque || s.kind == Scope::Other) return true;
        }
        return false;
    }

    Scope Open(const std::vector<Token>& s) {
        size_t i = 0;
        bool templated = false;
        for (;;) {
            if (i < s.size() && s[i] == "template") {
                templated = true;
                i = i + 1 < s.size() && s[i + 1] == "<" ? SkipGroup(s, i + 1) : i + 1;
            } else if (i < s.size() && (s[i] == "inline" || s[i] == "export")) {
                ++i;
            } else if (i + 1 < s.size() && s[i] == "[" && s[i + 1] == "[") {
                i = SkipGroup(s, i);
            } else {
                break;
            }
        }
        if (i < s.size() && s[i] == "namespace") {
            Scope scope{Scope::Namespace, "", false};
            for (size_t j = i + 1; j < s.size(); ++j) {
                if (s[j].IsWord()) scope.name += (scope.name.empty() ? "" : "::") + s[j].text;
            }
            scope.opaque = scope.name.empty();
            return scope;
        }
        if (i < s.size() && s[i] == "extern") return Scope{Scope::Namespace, "", false};  // extern "C"
        if (i < s.size() && (s[i] == "class" || s[i] == "struct" || s[i] == "union")) {
            Scope scope{Scope::Class, "", templated};
            size_t j = i + 1;
            for (; j < s.size(); ++j) {
                if (s[j] == "[" || s[j] == "(") {  // attributes, alignas(...)
                    j = SkipGroup(s, j) - 1;
                    continue;
                }
                if (s[j] == "alignas") continue;
                if (s[j] == "::") {
                    scope.name += "::";
                    continue;
                }
                if (!s[j].IsWord() || s[j] == "final") break;
                if (!scope.name.empty() && !scope.name.ends_with("::")) break;
                scope.name += s[j].text;
            }
            if (j < s.size() && s[j] == "<") scope.opaque = true;  // a specialisation
            if (scope.name.empty()) scope.opaque = true;
            return scope;
        }
        return Scope{Scope::Other, "", true};
    }

    void Statement(const std::vector<Token>& s) {
        if (scopes_.empty() || scopes_.back().kind != Scope::Class || Opaque()) return;
        size_t i = 0;
        while (i + 1 < s.size() && s[i] == "[" && s[i + 1] == "[") i = SkipGroup(s, i);
        // The declaration specifiers before the type.
        bool isStatic = false;
        for (; i < s.size(); ++i) {
            if (s[i] == "static") {
                isStatic = true;
            } else if (s[i] == "inline" || s[i] == "constexpr" || s[i] == "constinit") {
                return;  // defined where it is declared
            } else if (!(s[i] == "thread_local" || s[i] == "mutable")) {
                break;
            }
        }
        if (!isStatic) return;
        // Declarators split at commas outside brackets; a parenthesis before the
        // initializer makes a function (a function pointer member names itself in it).
        std::vector<std::string> names;
        std::string last;
        int depth = 0;
        bool inInit = false;
        for (; i < s.size(); ++i) {
            const Token& t = s[i];
            if (depth == 0 && t == "(" && !inInit) {
                if (i + 1 < s.size() && (s[i + 1] == "*" || s[i + 1] == "&")) {
                    for (size_t j = i + 2; j < s.size() && s[j].IsWord(); ++j) last = s[j].text;
                    i = SkipGroup(s, i);
                    if (i < s.size() && s[i] == "(") i = SkipGroup(s, i);  // its parameters
                    --i;
                    continue;
                }
                return;  // a function
            }
            if (IsOpen(t) && !(inInit && t == "<")) ++depth;
            if (IsClose(t) && !(inInit && t == ">") && depth > 0) --depth;
            if (depth > 0) continue;
            if (t == "=" || t == "{}") inInit = true;
            if (t == ",") {
                if (!last.empty()) names.push_back(last);
                last.clear();
                inInit = false;
                continue;
            }
            if (!inInit && t.IsWord() && !(t == "const" || t == "volatile")) last = t.text;
            if (!inInit && t == "::") last.clear();
        }
        if (!last.empty()) names.push_back(last);
        std::string prefix;
        for (const auto& scope : scopes_) {
            if (!scope.name.empty()) prefix += scope.name + "::";
        }
        for (const auto& name : names) found_.push_back(prefix + name);
    }

    std::vector<Scope> scopes_;
    std::vector<std::string> found_;
};

// Names of the symbols the library defines, demangled, ABI tags dropped.
std::set<std::string> DefinedSymbols(const std::string& library) {
    std::set<std::string> out;
    const std::string command = std::string(NORQ_NM) + " -D -C --defined-only \"" + library + "\"";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    std::string line;
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, pipe)) {
        line += buffer;
        if (line.empty() || line.back() != '\n') continue;
        line.pop_back();
        // "<address> <kind> <name>"
        const size_t space = line.find(' ', line.find(' ') + 1);
        std::string name = space == std::string::npos ? std::string() : line.substr(space + 1);
        for (size_t tag; (tag = name.find("[abi:")) != std::string::npos;) name.erase(tag, name.find(']', tag) - tag + 1);
        out.insert(std::move(name));
        line.clear();
    }
    pclose(pipe);
    return out;
}

std::vector<std::string> ScanText(const std::string& text) { return Scanner().Scan(text); }

TEST(StaticMembers, TheScannerFindsTheMembersThatNeedADefinition) {
    const auto found = ScanText(R"(
        #define NORQ_X(C) \
            static int inMacro;
        namespace A::B {
        template <class T> struct Generic { static T value; };
        template <> struct Generic<int> { static int value; };
        namespace { struct Hidden { static int h; }; }
        class C final : public virtual Base<int, (1 > 0)> {
            NORQ_OBJECT(C)
        public:
            static const C Null;            // needs one
            static int a, *b, c[3];         // three
            static std::function<void(int)> f;
            static void (*callback)(int);
            static int Function(int x);
            static constexpr int k = 3;
            inline static int i = 1;
            static inline std::string s{"x"};
            static const int withInit = 4;  // still needs one when used by address
            int plain;
            void Method() { static int local; }
            struct Inner { static std::string 名字; };
            enum class E { X, Y };
            static const std::vector<int> list;
        };
        }
        struct Out { static int o; };
        auto lambda = [] { struct L { static int l; }; };
    )");
    EXPECT_EQ(found, (std::vector<std::string>{"A::B::C::Null", "A::B::C::a", "A::B::C::b", "A::B::C::c",
                                               "A::B::C::f", "A::B::C::callback", "A::B::C::withInit",
                                               "A::B::C::Inner::名字", "A::B::C::list", "Out::o"}));
}

TEST(StaticMembers, EveryStaticDataMemberOfTheLibrarysHeadersIsDefinedInIt) {
    const auto defined = DefinedSymbols(NORQ_LIBRARY);
    ASSERT_GT(defined.size(), 1000u) << "no symbols read from " << NORQ_LIBRARY;
    size_t checked = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(NORQ_SOURCE_DIR)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".h") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        for (const auto& name : ScanText(text.str())) {
            ++checked;
            EXPECT_TRUE(defined.contains(name)) << name << " (" << entry.path().lexically_relative(NORQ_SOURCE_DIR).string()
                                                << ") is declared and never defined";
        }
    }
    EXPECT_GT(checked, 10u);
}

}  // namespace
