#include "designer/parts/combination_text.h"

#include <string>
#include <utility>
#include <vector>

#include "core/shown_text.h"
#include "designer/entries/ohms_text.h"

namespace velmarq::designer {

namespace {

// A parsed joint of parts: a value, or parts all joined the same way ('+' or '/' for //).
struct Node {
    double ohms = 0;
    char joint = 0;  // 0 for a value
    std::vector<Node> parts;
};

constexpr std::size_t kMostParts = 3;

std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Recursive descent over the few shapes above; written by hand because the grammar is smaller
// than the set-up of any parser library, and the messages can say exactly what is missing.
class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    std::optional<Node> Read() {
        Node root;
        if (!Joined(root)) return std::nullopt;
        SkipBlanks();
        if (i_ < text_.size()) {
            Fail(text_[i_] == ')' ? "a ')' without its '('" : "more after the last part");
            return std::nullopt;
        }
        return root;
    }

    const std::string& problem() const { return problem_; }

  private:
    bool Fail(std::string problem) {
        if (problem_.empty()) problem_ = std::move(problem);
        return false;
    }

    void SkipBlanks() {
        while (i_ < text_.size() && (text_[i_] == ' ' || text_[i_] == '\t')) ++i_;
    }

    // The joint at i_, as '+' or '/', past it; 0 (and i_ kept) when there is none.
    char Joint() {
        if (i_ < text_.size() && text_[i_] == '+') {
            ++i_;
            return '+';
        }
        if (text_.substr(i_, 2) == "//") {
            i_ += 2;
            return '/';
        }
        return 0;
    }

    // Parts joined one way: operand (joint operand)*.
    bool Joined(Node& out) {
        Node first;
        if (!Operand(first, "at the start")) return false;
        char joint = 0;
        std::vector<Node> parts;
        parts.push_back(std::move(first));
        for (;;) {
            SkipBlanks();
            if (i_ == text_.size() || text_[i_] == ')') break;
            if (text_[i_] == '/' && text_.substr(i_, 2) != "//") {
                return Fail("write // for parts in parallel");
            }
            const char next = Joint();
            if (next == 0) return Fail("a part must be followed by + or //");
            if (joint != 0 && next != joint) {
                return Fail("+ and // together need parentheses, such as 3300+(1k//2k2)");
            }
            joint = next;
            Node part;
            if (!Operand(part, joint == '+' ? "after +" : "after //")) return false;
            parts.push_back(std::move(part));
        }
        if (parts.size() == 1) {
            out = std::move(parts.front());
            return true;
        }
        out = Node{0, joint, {}};
        for (Node& part : parts) {
            // (a + b) + c is three parts in series, as a + b + c is.
            if (part.joint == joint) {
                for (Node& inner : part.parts) out.parts.push_back(std::move(inner));
            } else {
                out.parts.push_back(std::move(part));
            }
        }
        return true;
    }

    bool Operand(Node& out, const char* where) {
        SkipBlanks();
        if (i_ < text_.size() && text_[i_] == '(') {
            if (depth_ == kMostNesting) {
                return Fail("parentheses nested more than " + std::to_string(kMostNesting) +
                            " deep");
            }
            ++i_;
            ++depth_;
            const bool joined = Joined(out);
            --depth_;
            if (!joined) return false;
            SkipBlanks();
            if (i_ == text_.size() || text_[i_] != ')') return Fail("a '(' without its ')'");
            ++i_;
            return true;
        }
        const std::size_t from = i_;
        while (i_ < text_.size() && !IsJointOrParenthesis(i_)) ++i_;
        const std::string_view value = text_.substr(from, i_ - from);
        if (value.find_first_not_of(" \t") == std::string_view::npos) {
            return Fail(std::string("a part is missing ") + where);
        }
        if (++values_ > kMostParts) return Fail("at most three parts");
        const OhmsReading reading = ReadOhms(value);
        if (!reading.ohms) {
            // The part is named when it is one of several.
            const std::string_view part = Trimmed(value);
            if (part == Trimmed(text_)) return Fail(reading.problem);
            return Fail(ShownText(part) + ": " + reading.problem);
        }
        out = Node{*reading.ohms, 0, {}};
        return true;
    }

    // Whether text_[at] ends a value: a joint or a parenthesis, but not the sign of an exponent
    // as in 1e+3.
    bool IsJointOrParenthesis(std::size_t at) const {
        const char c = text_[at];
        if (c == '+') {
            const bool afterExponent =
                at >= 2 && (text_[at - 1] == 'e' || text_[at - 1] == 'E') &&
                ((text_[at - 2] >= '0' && text_[at - 2] <= '9') || text_[at - 2] == '.');
            return !afterExponent;
        }
        return c == '/' || c == '(' || c == ')';
    }

    std::string_view text_;
    std::size_t i_ = 0;
    std::size_t values_ = 0;
    int depth_ = 0;  // the parentheses open at i_
    std::string problem_;
};

bool IsValue(const Node& node) { return node.joint == 0; }

}  // namespace

CombinationReading ReadCombination(std::string_view text) {
    Reader reader(text);
    const std::optional<Node> root = reader.Read();
    if (!root) return {std::nullopt, reader.problem()};
    const Node& r = *root;
    if (IsValue(r)) return {SinglePart(r.ohms), {}};
    const Connection allJoined = r.joint == '+' ? Connection::Series : Connection::Parallel;
    R3Parts ohms;
    std::optional<Connection> connection;
    if (IsValue(r.parts[0]) && IsValue(r.parts[1]) &&
        (r.parts.size() == 2 || IsValue(r.parts[2]))) {
        for (const Node& part : r.parts) ohms.push_back(part.ohms);
        connection = allJoined;
    } else {
        // Three parts, two of them joined the other way: that pair and the single one, in either
        // order as typed; the connection puts the single part first for + and last for //.
        const bool pairFirst = !IsValue(r.parts[0]);
        const Node& pair = r.parts[pairFirst ? 0 : 1];
        const Node& single = r.parts[pairFirst ? 1 : 0];
        if (r.joint == '+') {
            ohms = {single.ohms, pair.parts[0].ohms, pair.parts[1].ohms};
            connection = Connection::SeriesParallel;
        } else {
            ohms = {pair.parts[0].ohms, pair.parts[1].ohms, single.ohms};
            connection = Connection::ParallelSeries;
        }
    }
    return {R3Combination{std::move(ohms), *connection}, {}};
}

}  // namespace velmarq::designer
