/*
 * Parses fault rules, either from a mode word and its argument or from a control file of such
 * lines, and picks the rule that applies to a request. ParseFaultRules cuts the text into trimmed
 * lines and each line into mode and argument, then hands them to ParseFaultRule. FindFaultRule
 * scans the rules in order and returns the first match, so order alone decides between overlapping
 * prefixes.
 */
#include "tools/gallery_service/fault_rules.h"

namespace galleryservice {

namespace {

struct ModeName {
  std::string_view name;
  FaultMode mode;
};
constexpr ModeName kModeNames[] = {
    {"fail", FaultMode::kFail},   {"unavailable", FaultMode::kUnavailable},
    {"reject", FaultMode::kReject}, {"reset", FaultMode::kReset},
    {"cut", FaultMode::kCut},     {"slow", FaultMode::kSlow},
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Besides spaces and tabs at both ends, a trailing CR is dropped so that files with CRLF line ends
// parse too.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Digits only and at most twelve of them, so the value stays below 10^12 and cannot overflow;
// "2048" gives 2048, while "0", "+5" and "1e3" are refused.
bool ParseRate(std::string_view text, int64_t* rate) {
  if (text.empty() || text.size() > 12) return false;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  *rate = value;
  return value > 0;
}

}  // namespace

// `rule` is written only when the whole argument is valid; on any failure it keeps its old value.
bool ParseFaultRule(std::string_view mode, std::string_view argument, FaultRule* rule) {
  FaultRule parsed;
  bool known = false;
  for (const ModeName& entry : kModeNames) {
    if (entry.name == mode) {
      parsed.mode = entry.mode;
      known = true;
    }
  }
  if (!known) return false;
  size_t equals = argument.find('=');
  std::string_view prefix = argument.substr(0, equals);
  // The prefix ends at the first '=', so it can never contain one, while the value after it may;
  // it must start with '/' and hold no control character, space or DEL.
  if (prefix.empty() || prefix.front() != '/') return false;
  for (char c : prefix) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  }
  parsed.prefix = prefix;
  bool hasValue = equals != std::string_view::npos;
  std::string_view value = hasValue ? argument.substr(equals + 1) : std::string_view();
  // "slow /a" has an empty value and fails in ParseRate, so every slow rule carries a positive
  // rate.
  if (parsed.mode == FaultMode::kSlow) {
    if (!ParseRate(value, &parsed.bytesPerSecond)) return false;
  } else if (hasValue) {
    if (value.empty()) return false;
    parsed.forOneAgent = true;
    // "fail /x=-" applies only to requests without a User-Agent; any other value must equal the
    // whole header value.
    parsed.agentAbsent = value == "-";
    if (!parsed.agentAbsent) parsed.agent = value;
  } else if (parsed.mode == FaultMode::kReject) {
    return false;  // rejecting every agent is what "fail" is for
  }
  *rule = std::move(parsed);
  return true;
}

std::vector<FaultRule> ParseFaultRules(std::string_view text, int* badLines) {
  // A leading UTF-8 byte order mark is skipped so that the first rule is not lost.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<FaultRule> rules;
  int bad = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = Trimmed(text.substr(0, end));
    // A last line with no newline is taken whole.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == '#') continue;
    // The mode is the text up to the first blank and the argument is the trimmed rest, so "cut
    // /files=Tester" gives "cut" and "/files=Tester".
    size_t blank = 0;
    while (blank < line.size() && !IsBlank(line[blank])) ++blank;
    FaultRule rule;
    if (ParseFaultRule(line.substr(0, blank), Trimmed(line.substr(blank)), &rule)) {
      rules.push_back(std::move(rule));
    } else {
      ++bad;
    }
  }
  if (badLines) *badLines = bad;
  return rules;
}

const FaultRule* FindFaultRule(const std::vector<FaultRule>& rules, std::string_view path,
                               const std::string* agent) {
  for (const FaultRule& rule : rules) {
    // A plain byte prefix: "/a" also matches "/ab". Agents are compared exactly and
    // case-sensitively.
    if (path.substr(0, rule.prefix.size()) != rule.prefix) continue;
    if (rule.forOneAgent) {
      bool matches = rule.agentAbsent ? agent == nullptr : agent && *agent == rule.agent;
      if (!matches) continue;
    }
    return &rule;
  }
  return nullptr;
}

}  // namespace galleryservice
