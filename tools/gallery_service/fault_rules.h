// Misbehaviour on request, for the tests of the gallery's HTTP client: a path prefix, what
// happens to requests under it, and optionally the one User-Agent it applies to (each of the
// client's transports sends its own agent, so one transport can be made to fail alone).
//
// A rule is written "MODE PREFIX[=VALUE]", on the command line as "--MODE PREFIX[=VALUE]" and
// in the control file as one line:
//   fail PREFIX[=AGENT]          answer 500
//   unavailable PREFIX[=AGENT]   answer 503
//   reject PREFIX=AGENT          answer 403 to requests from that agent
//   reset PREFIX[=AGENT]         close the connection after the request head, no answer
//   cut PREFIX[=AGENT]           announce the full length, send half the body, close
//   slow PREFIX=BYTES_PER_SECOND send the answer at that pace
// AGENT is the whole User-Agent value; "-" stands for requests without one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace galleryservice {

enum class FaultMode { kFail, kUnavailable, kReject, kReset, kCut, kSlow };

struct FaultRule {
  std::string prefix;          // of the decoded path, UTF-8
  FaultMode mode = FaultMode::kFail;
  int64_t bytesPerSecond = 0;  // kSlow only
  bool forOneAgent = false;
  bool agentAbsent = false;    // with forOneAgent: requests without a User-Agent
  std::string agent;           // with forOneAgent: the exact User-Agent
};

// One rule from its mode name and its "PREFIX[=VALUE]" argument.
bool ParseFaultRule(std::string_view mode, std::string_view argument, FaultRule* rule);

// The control file: one rule a line; blank lines and lines starting with "#" are comments.
// Lines that are not rules are skipped and counted in `badLines` when given.
std::vector<FaultRule> ParseFaultRules(std::string_view text, int* badLines = nullptr);

// The first rule that applies to a request for `path` (decoded, UTF-8) from `agent` (null
// when the request has no User-Agent); null when none does.
const FaultRule* FindFaultRule(const std::vector<FaultRule>& rules, std::string_view path,
                               const std::string* agent);

}  // namespace galleryservice
