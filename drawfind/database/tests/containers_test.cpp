/*
 * Exercises the storage containers of the database: the paged bump pool, the private heap and its
 * error reporting, the block-based sorted name list, the record map, the extension table, the
 * quick sort and the extension splitter. The list fixture builds folder records in the pool,
 * inserts them through the comparator and then checks the order and block bookkeeping. The record
 * map and quick sort are checked against std::map and std::sort.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "drawfind/database/database.h"
#include "drawfind/database/ext_table.h"
#include "drawfind/database/memory_pool.h"
#include "drawfind/database/name_list.h"
#include "drawfind/database/packed_name.h"
#include "drawfind/database/quick_sort.h"
#include "drawfind/database/record_map.h"

namespace drawfind {
namespace {

// Keeps every status and error text, so a test can check both the number of messages and their
// wording.
class RecordingInterface : public CUserInterface {
 public:
  void ShowStatus(const std::u16string& text) override { statuses.push_back(text); }
  void ShowError(const std::u16string& text) override { errors.push_back(text); }
  std::vector<std::u16string> statuses, errors;
};

// The numbers show a reference carrying the page index in its upper 16 bits and the offset in its
// lower 16, with 4096-byte pages.
TEST(MemoryPool, BumpAllocatesInPagesWithStableReferences) {
  CSilentInterface ui;
  CPrivateHeap heap(&ui);
  CMemoryPool pool(&heap);
  uint32_t ref = 0;
  uint8_t* first = pool.Allocate(4000, &ref);
  EXPECT_EQ(ref, 0u);
  EXPECT_EQ(pool.Resolve(ref), first);
  pool.Allocate(90, &ref);
  EXPECT_EQ(ref, 4000u);
  // 6 bytes are left: a 7-byte record starts the second page.
  uint8_t* second = pool.Allocate(7, &ref);
  EXPECT_EQ(ref, 0x10000u);
  EXPECT_EQ(pool.Resolve(0x10000), second);
  EXPECT_EQ(second[0], 0) << "pages are zero-filled";
  EXPECT_EQ(pool.Resolve(kNullRef), nullptr);
  // ReferenceOf is the inverse of Resolve: a pointer 17 bytes into page 0 maps back to reference
  // 17.
  EXPECT_EQ(pool.ReferenceOf(first + 17), 17u);
  // A request larger than a page can never fit, so it fails with null rather than spanning pages.
  EXPECT_EQ(pool.Allocate(4097), nullptr);
  // The page array grows past its first 128 entries.
  for (int i = 0; i < 300; ++i) pool.Allocate(4096, &ref);
  EXPECT_EQ(ref, 301u << 16);
  EXPECT_TRUE(pool.Contains(ref));
  // Page 302 was never allocated, so Contains rejects it.
  EXPECT_FALSE(pool.Contains(302u << 16));
}

TEST(PrivateHeap, ReportsFailuresWithTheirMessages) {
  RecordingInterface ui;
  CPrivateHeap heap(&ui);
  void* block = heap.Allocate(16, true);
  ASSERT_NE(block, nullptr);
  static_cast<char*>(block)[0] = 'x';
  // Growing a block must keep its contents, here the first byte.
  block = heap.Reallocate(block, 16, 32);
  EXPECT_EQ(static_cast<char*>(block)[0], 'x');
  heap.Free(block);
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the address sanitizer aborts on impossible allocations";
#endif
#endif
  // A request of 2^62 bytes cannot be met: the heap returns null and reports exactly one error,
  // whose text starts with the seven-unit failure prefix.
  EXPECT_EQ(heap.Allocate(static_cast<size_t>(1) << 62), nullptr);
  ASSERT_EQ(ui.errors.size(), 1u);
  EXPECT_EQ(ui.errors[0].substr(0, 7), u"申请内存失败:");
}

// Folder records named by a number, for list tests.
class ListFixture : public ::testing::Test {
 protected:
  // Members initialise in declaration order, so the interface, heap, pool and comparator must stay
  // declared ahead of the members built from them.
  ListFixture() : m_heap(&m_ui), m_pool(&m_heap), m_list(&m_heap, &m_comparator) {}
  // Names are zero-padded to eight digits, so byte order matches numeric order, e.g. 999999 as
  // "00999999" sorts before 1000000 as "01000000"; the key tells records with equal names apart.
  uint8_t* MakeRecord(uint32_t value, uint32_t key) {
    char name[16];
    int n = std::snprintf(name, sizeof name, "%08u", value);
    uint8_t* r = m_pool.Allocate(FolderRecord::Size(n));
    FolderRecord::Write(r, key, 0, reinterpret_cast<uint8_t*>(name), n, false);
    return r;
  }
  static uint32_t Value(const uint8_t* r) {
    return std::stoul(std::string(reinterpret_cast<const char*>(FolderRecord::Name(r)),
                                  FolderRecord::NameLength(r)));
  }
  std::vector<uint32_t> Contents() {
    std::vector<uint32_t> out;
    m_list.ForEach([&](uint8_t* r) { out.push_back(Value(r)); });
    return out;
  }
  // Checks the block rules: first never past end, end within kBlockSlots, no empty block unless it
  // is the only one, and the block counts adding up to the list count.
  void CheckBlocks() {
    const auto& blocks = m_list.blocks();
    size_t total = 0;
    for (uint32_t b = 0; b < blocks.BlockCount(); ++b) {
      auto* k = blocks.BlockAt(b);
      ASSERT_LE(k->first, k->end);
      ASSERT_LE(k->end, CNameList::kBlockSlots);
      if (blocks.BlockCount() > 1) {
        ASSERT_GT(k->Count(), 0u) << "empty block " << b;
      }
      total += k->Count();
    }
    ASSERT_EQ(total, m_list.Count());
  }
  CSilentInterface m_ui;
  CPrivateHeap m_heap;
  CMemoryPool m_pool;
  CFolderComparator m_comparator;
  CNameList m_list;
};

TEST_F(ListFixture, SortedInsertKeepsOrderThroughEveryBlockRule) {
  // Patterns that drive inserts into full first, middle and last blocks, into the front and
  // the back of blocks, and past the end: each checked against a sorted reference.
  struct Case {
    const char* name;
    int appended;  // sorted even values appended first
    int inserts;
    int mode;  // 0 random, 1 always smallest, 2 always largest, 3 middle of the range
  } cases[] = {
      {"random into many full blocks", 4096 * 3, 9000, 0},
      {"front of the first block", 4096 * 2, 5000, 1},
      {"after every entry", 4096, 9000, 2},
      {"upper half of a middle block", 4096 * 3, 6000, 3},
      {"into an empty list", 0, 10000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CNameList list(&m_heap, &m_comparator);
    std::mt19937 rng(7);
    std::vector<uint32_t> expected;
    for (int i = 0; i < c.appended; ++i) {
      list.Append(MakeRecord(1000000 + 2 * i, i));
      expected.push_back(1000000 + 2 * i);
    }
    // The appended values run from 1000000 to 1000000 + 2*(appended-1), so low starts just below
    // the smallest and high just above the largest, and each mode 1 or mode 2 insert becomes the
    // new smallest or largest.
    uint32_t low = 999999, high = 1000000 + 2 * c.appended + 1;
    for (int i = 0; i < c.inserts; ++i) {
      // Mode 0 draws from the whole appended range, so it hits both existing even values, giving
      // duplicates, and odd gaps. Mode 3 cycles through the odd values 1014001 to 1014999, which
      // sit near positions 7000 to 7500 of 12288, in the upper half of the middle block.
      uint32_t v = c.mode == 0   ? 1000000 + rng() % (2 * c.appended + 2)
                   : c.mode == 1 ? low--
                   : c.mode == 2 ? high++
                                 : 1000000 + 2 * 7000 + 1 + 2 * (i % 500);
      list.Insert(MakeRecord(v, i));
      expected.push_back(v);
    }
    std::sort(expected.begin(), expected.end());
    std::vector<uint32_t> got;
    list.ForEach([&](uint8_t* r) { got.push_back(Value(r)); });
    EXPECT_EQ(got, expected);
    EXPECT_EQ(list.Count(), expected.size());
    const auto& blocks = list.blocks();
    // The inserts must never leave an empty block behind.
    for (uint32_t b = 0; b < blocks.BlockCount(); ++b) {
      EXPECT_GT(blocks.BlockAt(b)->Count(), 0u);
    }
  }
}

// 4096 appended entries fill one block exactly.
TEST_F(ListFixture, FullSingleBlockSplitsAtHalfThePosition) {
  for (int i = 0; i < 4096; ++i) m_list.Append(MakeRecord(2 * i + 10, i));
  // The new value 2011 falls between 2010 at index 1000 and 2012 at index 1001. The asserts show
  // the entries from 1001 on, 4096 - 1001 = 3095 of them, moving to a new block that starts at
  // slot 1001 / 2 = 500, while the old block keeps 1001 entries plus the new one, so its end is
  // 1002.
  m_list.Insert(MakeRecord(2 * 1000 + 11, 99999));  // goes to slot 1001
  ASSERT_EQ(m_list.blocks().BlockCount(), 2u);
  auto* moved = m_list.blocks().BlockAt(1);
  EXPECT_EQ(moved->first, 1001u / 2);
  EXPECT_EQ(moved->Count(), 4096u - 1001);
  EXPECT_EQ(m_list.blocks().BlockAt(0)->end, 1002u);
  CheckBlocks();
}

TEST_F(ListFixture, FullLastBlockPassesItsFirstEntryBack) {
  for (int i = 0; i < 4096 + 4096; ++i) m_list.Append(MakeRecord(2 * i + 10, i));
  // Make room at the back of the first block, then insert into the full last block.
  uint8_t* probe = MakeRecord(2 * 4095 + 10, 4095);
  ASSERT_TRUE(m_list.Remove(probe));
  // The insert lands in the full last block; the asserts show that block handing its first entry
  // back to the first block instead of splitting, so there are still two blocks and the first is
  // full again.
  m_list.Insert(MakeRecord(2 * 6000 + 11, 1));
  EXPECT_EQ(m_list.blocks().BlockCount(), 2u);
  EXPECT_EQ(m_list.blocks().BlockAt(0)->Count(), 4096u);
  auto got = Contents();
  EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
  CheckBlocks();
}

TEST_F(ListFixture, RemoveTakesTheEntryWithTheSameKeyAmongEqualNames) {
  // Dividing by three makes runs of three equal names. Name 1365 covers keys 4095 to 4097, and
  // that run straddles the end of the first 4096-entry block.
  for (int i = 0; i < 5000; ++i) m_list.Append(MakeRecord(i / 3, i));  // runs of equal names
  uint8_t* probe = MakeRecord(1365, 4097);  // equal run 4095..4097 crosses a block boundary
  EXPECT_TRUE(m_list.Remove(probe));
  // The entry with key 4097 is already gone, so a second removal finds nothing even though two
  // records named 1365 remain.
  EXPECT_FALSE(m_list.Remove(probe));
  bool keyLeft = false;
  m_list.ForEach([&](uint8_t* r) { keyLeft |= FolderRecord::Key(r) == 4097; });
  EXPECT_FALSE(keyLeft);
  EXPECT_EQ(m_list.Count(), 4999u);
  // Emptying a block takes it out; the last block always stays.
  for (int i = 0; i < 5000; ++i) m_list.Remove(MakeRecord(i / 3, i));
  EXPECT_EQ(m_list.Count(), 0u);
  // Removing everything leaves one block, which still accepts the next insert.
  EXPECT_EQ(m_list.blocks().BlockCount(), 1u);
  m_list.Insert(MakeRecord(5, 1));
  EXPECT_EQ(Contents(), std::vector<uint32_t>{5});
}

// Ascending appends of multiples of 4, then random insert-or-replace up to 40000, must match
// std::map for every key up to 40000, including keys never stored.
TEST(RecordMap, MatchesAReferenceMap) {
  CSilentInterface ui;
  CPrivateHeap heap(&ui);
  CRecordMap map(&heap);
  std::map<uint32_t, uint32_t> reference;
  for (uint32_t k = 0; k < 5000; ++k) {
    map.Append(k * 4, k);
    reference[k * 4] = k;
  }
  std::mt19937 rng(3);
  for (int i = 0; i < 20000; ++i) {
    uint32_t key = rng() % 40000;
    map.InsertOrReplace(key, i);
    reference[key] = i;
  }
  for (uint32_t key = 0; key < 40001; ++key) {
    MapEntry* e = map.Find(key);
    auto it = reference.find(key);
    ASSERT_EQ(e != nullptr, it != reference.end()) << key;
    if (e) {
      ASSERT_EQ(e->value, it->second);
    }
  }
  uint32_t last = 0;
  bool first = true;
  // ForEach must visit keys in strictly ascending order.
  map.ForEach([&](MapEntry& e) {
    EXPECT_TRUE(first || e.key > last);
    last = e.key;
    first = false;
  });
  size_t before = map.Count();
  // Removal lowers the count but keeps the entry with value kNullRef, and removing the same key
  // again leaves the count unchanged.
  map.Remove(8);
  EXPECT_EQ(map.Count(), before - 1);
  ASSERT_NE(map.Find(8), nullptr);
  EXPECT_EQ(map.Find(8)->value, kNullRef);
  map.Remove(8);
  EXPECT_EQ(map.Count(), before - 1);
}

// BuildFromScratch seeds four built-in extensions with ids 0 to 3, found whatever their case. A
// prefix or a longer text of a built-in gives -1, so lookup needs the whole text to match.
TEST(ExtTable, NarrowingFindAndFindOrAdd) {
  CSilentInterface ui;
  CPrivateHeap heap(&ui);
  CExtTable table(&heap);
  ASSERT_TRUE(table.BuildFromScratch());
  EXPECT_EQ(table.Count(), 4u);
  auto find = [&](std::u16string text) { return table.Find(text.data(), text.size()); };
  auto add = [&](std::u16string text) { return table.FindOrAdd(text.data(), text.size()); };
  struct Case {
    const char16_t* text;
    int32_t id;
  } builtins[] = {{u"cur", 0}, {u"EXE", 1}, {u"ico", 2}, {u"Lnk", 3}, {u"ex", -1}, {u"exes", -1}};
  for (const Case& c : builtins) EXPECT_EQ(find(c.text), c.id) << std::string(c.text, c.text + 3);
  EXPECT_EQ(table.Icon(1), kIconBuiltin);
  // FindOrAdd hands out the next free id. Texts differing only in case share one id, and Text
  // returns the lowercase form. "dw" gets its own id, and so does the empty text.
  EXPECT_EQ(add(u"DWG"), 4);
  EXPECT_EQ(add(u"dwg"), 4);
  EXPECT_EQ(add(u"dw"), 5);
  EXPECT_EQ(add(u"dxf"), 6);
  EXPECT_EQ(add(u""), 7);
  EXPECT_EQ(add(u"文档"), 8);
  EXPECT_EQ(find(u"dw"), 5);
  EXPECT_EQ(find(u"d"), -1);
  EXPECT_EQ(find(u""), 7);
  EXPECT_EQ(table.Icon(4), kIconUnfetched);
  EXPECT_EQ(table.Text(4), u"dwg");
  // The index stays in ascending code-unit order.
  std::vector<std::u16string> sorted;
  // SortedId walks the index, which must list the texts in ascending code-unit order.
  for (uint32_t i = 0; i < table.Count(); ++i) sorted.push_back(table.Text(table.SortedId(i)));
  EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
  // Growth past the first 512 ids keeps every id.
  for (int i = 0; i < 700; ++i)
    add(u"x" + std::u16string(1, char16_t(u'a' + i % 26)) +
        std::u16string(1, char16_t(u'a' + i / 26)));
  EXPECT_EQ(find(u"xaa"), 9);
  EXPECT_EQ(table.Count(), 9u + 700);
}

// Sizes around 32 and spreads of 1 and 3, which are almost all duplicates, are set against
// full-range random values; 0xFFFFFFFF marks the full range.
TEST(QuickSort, SortsLikeStdSort) {
  std::mt19937 rng(11);
  for (size_t n : {0, 1, 2, 31, 32, 33, 100, 1000, 50000}) {
    for (uint32_t spread : {1u, 3u, 1000u, 0xFFFFFFFFu}) {
      std::vector<uint32_t> values(n);
      for (auto& v : values) v = spread == 0xFFFFFFFFu ? rng() : rng() % spread;
      std::vector<uint32_t> expected = values;
      std::sort(expected.begin(), expected.end());
      QuickSort(values.data(), values.size(),
                [](uint32_t a, uint32_t b) { return (a > b) - (a < b); });
      ASSERT_EQ(values, expected) << n << " " << spread;
    }
  }
  std::vector<uint32_t> sorted(10000), reversed(10000);
  for (uint32_t i = 0; i < 10000; ++i) sorted[i] = i, reversed[i] = 10000 - i;
  // Input in strictly descending order must also come out sorted, from 1 up to 10000.
  QuickSort(reversed.data(), reversed.size(),
            [](uint32_t a, uint32_t b) { return (a > b) - (a < b); });
  EXPECT_EQ(reversed.front(), 1u);
  EXPECT_TRUE(std::is_sorted(reversed.begin(), reversed.end()));
}

// The extension follows the last dot. A name starting with a dot, or one whose text after the last
// dot holds a space, has none. "ends." has an empty extension, and the base always excludes the
// dot.
TEST(ExtensionSplit, FollowsTheLastDot) {
  struct Case {
    std::u16string name, base;
    bool hasExt;
    std::u16string ext;
  } cases[] = {
      {u".profile", u".profile", false, u""}, {u"a b.x y", u"a b.x y", false, u""},
      {u"plan.DWG", u"plan", true, u"DWG"},   {u"a.b.c", u"a.b", true, u"c"},
      {u"ends.", u"ends", true, u""},         {u"noext", u"noext", false, u""},
      {u"x. y", u"x. y", false, u""},         {u"图纸.dwg", u"图纸", true, u"dwg"},
  };
  for (const Case& c : cases) {
    NameSplit s = SplitExtension(c.name.data(), c.name.size());
    EXPECT_EQ(c.name.substr(0, s.baseLength), c.base);
    EXPECT_EQ(s.hasExtension, c.hasExt);
    if (s.hasExtension) {
      EXPECT_EQ(c.name.substr(s.extStart), c.ext);
    }
  }
}

}  // namespace
}  // namespace drawfind
