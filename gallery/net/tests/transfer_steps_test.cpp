/*
 * Tests the transfer steps that transports share. CDownloadSink takes a target with Begin, bytes
 * with a time on Write, and the announced length on Finish. SendMultipartBody hands the head, the
 * file in blocks and the tail to a writer callback. Progress goes to a recorder so each post can
 * be compared in order.
 */
#include "gallery/net/transfer_steps.h"

#include <gtest/gtest.h>

#include "gallery/net/http_wire.h"
#include "gallery/net/tests/net_test_support.h"

namespace gallery {
namespace {

using nettest::CProgressRecorder;
using nettest::CScratchFolder;
using nettest::ReadText;
using nettest::WriteText;

TEST(DownloadSinkTest, PostsAtMostEvery400MsAndOnceAtTheEnd) {
  CScratchFolder folder;
  CProgressRecorder progress;
  // Taking 1000 as the starting time, only writes more than 400 after the last post report: 1401
  // with 12 bytes, then 1802 with 20. Finish posts the 20 again, and the code 3 arrives as 3 <<
  // 16.
  CDownloadSink sink(&progress, 3, 1000);
  ASSERT_TRUE(sink.Begin(folder.Wide("t")));
  for (uint64_t now : {1100, 1400, 1401, 1700, 1802}) ASSERT_TRUE(sink.Write("abcd", 4, now));
  ASSERT_TRUE(sink.Finish(20));
  using Post = std::pair<uint64_t, int64_t>;
  EXPECT_EQ(progress.posts, (std::vector<Post>{{3u << 16, 12}, {3u << 16, 20}, {3u << 16, 20}}));
  EXPECT_EQ(ReadText(folder.Path("t")), "abcdabcdabcdabcdabcd");
}

TEST(DownloadSinkTest, ShortOrUnannouncedLengths) {
  struct Case {
    int64_t announced;
    bool finished;
  };
  // An announced length of -1, or exactly the 8 bytes written, commits the file. 9 or 7 fails and
  // the old contents remain, so written bytes replace the target only when Finish succeeds.
  for (const Case& c : {Case{-1, true}, Case{8, true}, Case{9, false}, Case{7, false}}) {
    CScratchFolder folder;
    WriteText(folder.Path("t"), "old");
    CProgressRecorder progress;
    CDownloadSink sink(&progress, 0, 0);
    ASSERT_TRUE(sink.Begin(folder.Wide("t")));
    ASSERT_TRUE(sink.Write("abcdefgh", 8, 0));
    EXPECT_EQ(sink.Finish(c.announced), c.finished) << c.announced;
    EXPECT_EQ(ReadText(folder.Path("t")), c.finished ? "abcdefgh" : "old") << c.announced;
  }
  CScratchFolder folder;
  CDownloadSink nothing(nullptr, 0, 0);
  // Begin fails when the target's folder does not exist; a null receiver is accepted.
  EXPECT_FALSE(nothing.Begin(folder.Wide("missing/t")));
}

TEST(MultipartBodyTest, HeadFileBlocksAndTailWithProgress) {
  CScratchFolder folder;
  std::string data(kUploadBlock * 2 + 10, 'd');
  WriteText(folder.Path("f.zip"), data);
  base::CFile file;
  ASSERT_TRUE(file.OpenForReading(folder.Wide("f.zip")));
  std::string head = MultipartHead(u"", u"f.zip");
  std::string sent;
  std::vector<uint32_t> pieces;
  CProgressRecorder progress;
  ASSERT_TRUE(SendMultipartBody(head, file, data.size(), [&](const void* bytes, uint32_t size) {
    sent.append(static_cast<const char*>(bytes), size);
    pieces.push_back(size);
    return true;
  }, &progress));
  EXPECT_TRUE(sent == head + data + MultipartTail());
  EXPECT_EQ(sent.size(), MultipartLength(head, data.size()));
  EXPECT_EQ(pieces, (std::vector<uint32_t>{uint32_t(head.size()), kUploadBlock, kUploadBlock, 10,
                                           uint32_t(MultipartTail().size())}));
  std::vector<int64_t> values;
  for (const auto& post : progress.posts) values.push_back(post.second);
  // Only file blocks post, and they count file bytes alone. One block of two blocks plus 10 is
  // just under half, so 49 - 15 = 34; then 99 - 15 = 84, and the whole file gives 85.
  EXPECT_EQ(values, (std::vector<int64_t>{34, 84, 85}));

  // The first refused write ends the body.
  base::CFile again;
  ASSERT_TRUE(again.OpenForReading(folder.Wide("f.zip")));
  int writes = 0;
  EXPECT_FALSE(SendMultipartBody(head, again, data.size(), [&](const void*, uint32_t) {
    return ++writes < 2;
  }, nullptr));
  // The writer accepts the head and refuses the first block, and no write follows the refusal.
  EXPECT_EQ(writes, 2);
}

}  // namespace
}  // namespace gallery
