// Compiles arbitrary name text (UTF-8 input) in both case modes and matches the query against
// names cut from the same input, through the decoded matchers and the ASCII automaton.
#include <cstddef>
#include <cstdint>
#include <string>

#include "drawfind/database/packed_name.h"
#include "drawfind/search/ascii_automaton.h"
#include "drawfind/search/query.h"
#include "shared/base/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text = base::Utf8ToUtf16(std::string(reinterpret_cast<const char*>(data), size));
  if (text.size() > 1024) text.resize(1024);
  for (bool matchCase : {false, true}) {
    drawfind::CQuery query;
    if (!query.Compile(text, matchCase)) continue;
    for (size_t cut = 0; cut <= text.size() && cut < 64; ++cut) {
      std::u16string name = text.substr(cut, 255);
      query.MatchesAll(name.data(), name.size());
      if (query.ascii() && !query.plain().empty()) {
        drawfind::CAsciiAutomaton automaton;
        if (automaton.Build(query.plain(), matchCase)) {
          std::string packed = drawfind::EncodeName(name);
          bool byAutomaton =
              automaton.Matches(reinterpret_cast<const uint8_t*>(packed.data()), packed.size());
          std::u16string folded = name;
          if (!matchCase) {
            for (char16_t& c : folded) c = drawfind::FoldUnit(c);
          }
          // The automaton must agree with the decoded substring test, and so must the direct
          // search of a name without three-byte groups.
          if (byAutomaton != query.MatchesPlain(folded.data(), folded.size())) __builtin_trap();
          if (packed.size() == name.size() &&
              automaton.MatchesAsciiName(reinterpret_cast<const uint8_t*>(packed.data()),
                                         packed.size()) != byAutomaton) {
            __builtin_trap();
          }
        }
      }
    }
  }
  return 0;
}
