// Build step: turns the committed context model (context.txt, written by
// tools/gen_context.py) into the constant arrays of ContextData.h, written as C++ source.
//   BuildContextData CONTEXT.TXT OUT.CPP
// The model is GB2312 text, one record a line (see tools/gen_context.py):
//   N S      C S FORM... WEIGHT...      L S N WEIGHT...      R S N WEIGHT...
// with N a GB2312 hanzi, ^ (an edge), @ or * (a class), and l, r for L, R where N is part of
// a longer word; N S marks S as a character of transliterated names. Exit status 0, or 1 with a
// message naming the line at fault.
#include "BuildSupport.h"
#include "ContextData.h"

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using buildsupport::Failure;

std::uint32_t Hanzi(const std::string& field) {
    if (field == "^") return contextdata::kEdge;
    if (field == "@") return contextdata::kNamesClass;
    if (field == "*") return contextdata::kOtherClass;
    const auto lead = static_cast<std::uint8_t>(field.size() == 2 ? field[0] : 0);
    const auto trail = static_cast<std::uint8_t>(field.size() == 2 ? field[1] : 0);
    if (lead < 0xB0 || lead > 0xF7 || trail < 0xA1 || trail > 0xFE)
        throw Failure("'" + field + "' is no GB2312 hanzi");
    return static_cast<std::uint32_t>(phrasedata::CharIndex(lead, trail));
}

std::int8_t Weight(const std::string& field) {
    std::size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(field, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != field.size() || value < -127 || value > 127) throw Failure("'" + field + "' is no weight");
    return static_cast<std::int8_t>(value);
}

struct Model {
    std::map<std::uint32_t, contextdata::Candidates> chars;           // by CharIndex
    std::map<std::uint32_t, std::uint32_t> number;                    // CharIndex -> 1 + record index
    std::vector<std::pair<std::uint32_t, std::uint32_t>> neighbours;  // (key, weights)
    std::map<std::uint32_t, std::uint16_t> edges;  // CharIndex -> kLeftEdgeChooses | kRightEdgeChooses
    std::vector<std::uint32_t> names;              // the characters of transliterated names
};

void ParseLine(const std::string& line, Model& model) {
    std::istringstream in(line);
    std::vector<std::string> f;
    for (std::string field; in >> field;) f.push_back(field);
    if (f.size() == 2 && f[0] == "N") {
        const std::uint32_t c = Hanzi(f[1]);
        if (c >= contextdata::kEdge || !model.chars.empty())
            throw Failure("a name's character must be a hanzi, first");
        model.names.push_back(c);
        return;
    }
    if (f.size() < 4) throw Failure("too few fields");
    const std::uint32_t c = Hanzi(f[1]);
    if (c >= contextdata::kEdge) throw Failure("'" + f[1] + "' is no GB2312 hanzi");
    if (f[0] == "C") {
        const std::size_t forms = (f.size() - 2) / 2;
        if (f.size() % 2 != 0 || forms < 2 || forms > contextdata::kForms)
            throw Failure("expected C S and two to four forms and as many weights");
        if (model.chars.count(c) != 0 || !model.neighbours.empty())
            throw Failure("a character's record twice, or after the neighbours");
        contextdata::Candidates record{};
        for (std::size_t i = 0; i < forms; ++i) {
            record.forms[i] = buildsupport::ParseHex4(f[2 + i], 0);
            record.weights[i] = Weight(f[2 + forms + i]);
        }
        model.chars[c] = record;
        return;
    }
    if (f[0] != "L" && f[0] != "R" && f[0] != "l" && f[0] != "r") throw Failure("expected C, L, R, l or r");
    if (model.number.empty()) {
        std::uint32_t n = 0;
        for (const auto& entry : model.chars) model.number[entry.first] = ++n;
        if (n > 255) throw Failure("more characters of several forms than a byte can number");
    }
    const auto found = model.number.find(c);
    if (found == model.number.end()) throw Failure("a neighbour of a character without its record");
    const std::uint32_t forms = [&] {
        std::uint32_t n = 0;
        while (n < contextdata::kForms && model.chars[c].forms[n] != 0) ++n;
        return n;
    }();
    if (f.size() != 3 + forms) throw Failure("expected one weight a form");
    std::uint32_t weights = 0;
    for (std::uint32_t i = 0; i < forms; ++i)
        weights |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(Weight(f[3 + i]))) << (8 * i);
    const std::uint32_t neighbour = Hanzi(f[2]);
    const bool inWord = f[0] == "l" || f[0] == "r";
    if (inWord && neighbour == contextdata::kEdge) throw Failure("an edge is no part of a word");
    model.neighbours.push_back(
        {contextdata::NeighbourKey(found->second, f[0] == "R" || f[0] == "r", inWord, neighbour), weights});
    if (neighbour == contextdata::kEdge &&
        contextdata::ChoosesAnother(model.chars[c].weights, weights, static_cast<int>(forms)))
        model.edges[c] |= f[0] == "L" ? contextdata::kLeftEdgeChooses : contextdata::kRightEdgeChooses;
}

void Build(const char* modelPath, const char* outPath) {
    Model model;
    buildsupport::ForEachLine(modelPath, [&](const std::string& line) { ParseLine(line, model); });
    if (model.chars.empty()) throw Failure(std::string(modelPath) + ": no character of several forms");

    std::vector<std::uint16_t> charModel(phrasedata::kOtherChar + 1, 0);
    for (std::uint32_t c : model.names) charModel[c] |= contextdata::kNameChar;
    std::vector<contextdata::Candidates> candidates;
    for (const auto& [c, record] : model.chars) {
        candidates.push_back(record);
        const auto edge = model.edges.find(c);
        charModel[c] |=
            static_cast<std::uint16_t>(candidates.size() | (edge != model.edges.end() ? edge->second : 0));
    }
    // A table at most three quarters full, so that a lookup of a neighbour that is not there
    // meets an empty slot soon.
    std::uint32_t bits = 4;
    while ((std::size_t{3} << bits) < 4 * model.neighbours.size()) ++bits;
    std::vector<std::uint64_t> slots(std::size_t{1} << bits, 0);
    for (const auto& [key, weights] : model.neighbours) {
        std::uint32_t at = contextdata::NeighbourHome(key, bits);
        while (slots[at] != 0) {
            if (static_cast<std::uint32_t>(slots[at]) == key) throw Failure("a neighbour twice in the model");
            at = (at + 1) & ((1u << bits) - 1);
        }
        slots[at] = key | std::uint64_t{weights} << 32;
    }

    const std::size_t bytes = charModel.size() * sizeof(std::uint16_t) +
                              candidates.size() * sizeof(contextdata::Candidates) +
                              slots.size() * sizeof(std::uint64_t);
    std::ostringstream out;
    out << "// Made by BuildContextData from " << modelPath << "; do not edit.\n"
        << "#include \"ContextData.h\"\n\nnamespace contextdata {\n\n";
    buildsupport::WriteArray(out, "std::uint16_t", "kCharModel", charModel,
                             [](std::uint16_t v) { return std::to_string(v); });
    buildsupport::WriteArray(
        out, "Candidates", "kCandidates", candidates, [](const contextdata::Candidates& r) {
            std::string text = "{{";
            for (int i = 0; i < contextdata::kForms; ++i)
                text += std::to_string(r.forms[i]) + (i + 1 < contextdata::kForms ? ", " : "}, {");
            for (int i = 0; i < contextdata::kForms; ++i)
                text += std::to_string(r.weights[i]) + (i + 1 < contextdata::kForms ? ", " : "}}");
            return text;
        });
    buildsupport::WriteArray(out, "std::uint64_t", "kNeighbours", slots,
                             [](std::uint64_t v) { return std::to_string(v) + "ull"; });
    out << "const std::uint32_t kCandidateCount = " << candidates.size() << ";\n"
        << "const std::uint32_t kNeighbourBits = " << bits << ";\n"
        << "const std::uint32_t kContextBytes = " << bytes << ";\n\n}  // namespace contextdata\n";
    buildsupport::WriteFile(outPath, out.str());
    std::printf(
        "BuildContextData: %zu characters of several forms, %zu neighbours in %zu slots, %zu bytes of data\n",
        candidates.size(), model.neighbours.size(), slots.size(), bytes);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Usage: BuildContextData CONTEXT.TXT OUT.CPP\n");
        return 2;
    }
    try {
        Build(argv[1], argv[2]);
    } catch (const Failure& e) {
        std::fprintf(stderr, "BuildContextData: %s\n", e.what());
        return 1;
    }
    return 0;
}
