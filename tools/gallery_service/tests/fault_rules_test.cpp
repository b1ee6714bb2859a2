/*
 * Checks that ParseFaultRules keeps the valid lines of a control file in order and counts the
 * invalid ones, and that FindFaultRule returns the first rule, in file order, whose path prefix
 * and agent fit the request.
 */
#include "tools/gallery_service/fault_rules.h"

#include <gtest/gtest.h>

namespace galleryservice {
namespace {

TEST(FaultRulesTest, ControlFileRulesApplyInOrderToTheirPathsAndAgents) {
  int bad = 0;
  const std::vector<FaultRule> rules = ParseFaultRules(
      "\xEF\xBB\xBF# comment\r\n"
      "reject /oss/=Raw HTML Reader\r\n"
      "fail /oss/=-\n"
      "slow /packages/=50000\n"
      "  cut   /packages/\n"
      "unavailable /\n"
      "\n"
      "reject /x\n"        // reject needs an agent
      "slow /x=0\n"        // and slow a rate
      "slow /x=fast\n"
      "wobble /x\n"
      "fail x\n"
      "fail /a b\n",
      &bad);
  // The six lines after the empty one are each bad. The comment line and the empty line are
  // skipped without being counted.
  EXPECT_EQ(bad, 6);
  ASSERT_EQ(rules.size(), 5u);
  // Index 2 is the slow line, so the good lines keep their file order.
  EXPECT_EQ(rules[2].bytesPerSecond, 50000);

  const std::string rawHtml = "Raw HTML Reader", curl = "TESSEL;charset=utf-8";
  struct Case {
    std::string path;
    const std::string* agent;
    int rule;  // index into rules, -1 none
  };
  // The Raw HTML Reader agent fits rule 0. No agent fits the "=-" rule 1. The curl agent fits
  // neither /oss/ rule and falls through to "unavailable /". For /packages/, slow is listed before
  // cut and so wins.
  const Case cases[] = {
      {"/oss/gallery_download_url", &rawHtml, 0},
      {"/oss/gallery_download_url", nullptr, 1},
      {"/oss/gallery_download_url", &curl, 4},
      {"/packages/a.zip", &curl, 2},
      {"/blocks/a", nullptr, 4},
  };
  for (const Case& c : cases) {
    const FaultRule* found = FindFaultRule(rules, c.path, c.agent);
    EXPECT_EQ(found ? found - rules.data() : -1, c.rule) << c.path;
  }
  // Without "unavailable /", nothing covers /gallery/.
  EXPECT_EQ(FindFaultRule(std::vector<FaultRule>(rules.begin(), rules.begin() + 2), "/gallery/", nullptr),
            nullptr);
}

}  // namespace
}  // namespace galleryservice
