// The NTFS image device against images made by mkntfs and changed through ntfs-3g: what the
// device enumerates must be what the mounted file system shows (inode = record number), and
// the journal must describe the changes made through the mount.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "drawfind/testing/memory_image.h"
#include "drawfind/volume/image_volume_device.h"
#include "drawfind/volume/ntfs_image.h"
#include "drawfind/volume/tests/device_test_util.h"
#include "drawfind/volume/tests/ntfs_scratch.h"
#include "shared/base/text.h"

namespace drawfind::test {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kScanBuffer = 0x80008;
constexpr uint32_t kJournalBuffer = 4096;
// A reason mask with every bit set, so no journal record is filtered out by its reasons.
constexpr uint32_t kAllReasons = 0xFFFFFFFF;

// Writes text in binary mode; the empty default still creates the file. The assertion fails the
// test when the stream is bad after writing, but it returns only from this helper.
void WriteFile(const fs::path& path, const std::string& text = std::string()) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  ASSERT_TRUE(out.good()) << path;
}

class ImageDeviceTest : public testing::Test {
 protected:
  void SetUp() override {
    // Every test makes, mounts and unmounts real NTFS images, so without these tools and rights
    // the test is skipped rather than failed.
    if (!CNtfsScratch::Available()) GTEST_SKIP() << "needs root, FUSE, mkntfs and ntfs-3g";
  }

  // A failure is recorded with its error number, but a null pointer is still returned, so callers
  // must check it.
  std::unique_ptr<CVolumeDevice> OpenDevice() {
    uint32_t error = 0;
    std::unique_ptr<CVolumeDevice> device =
        OpenImageVolumeDevice(base::Utf8ToUtf16(m_scratch.Image().string()), &error);
    EXPECT_TRUE(device) << "error " << error;
    return device;
  }

  // Enumerates the whole scratch image from a fresh device. The last call must fail with
  // end-of-file, which shows the loop ran to the end and did not stop on some other error.
  std::vector<CListedRecord> Enumerate() {
    std::unique_ptr<CVolumeDevice> device = OpenDevice();
    if (!device) return {};
    uint32_t error = 0;
    std::vector<CListedRecord> rows = EnumerateAll(*device, kScanBuffer, &error);
    EXPECT_EQ(error, kErrorHandleEof);
    return rows;
  }

  // Every entry the mount shows is enumerated once, under its record number, with its name,
  // parent and kind; what the mount hides are the metadata files, all named "$...".
  void ExpectEnumerationMatches(const std::vector<CMountedEntry>& mounted,
                                const std::vector<CListedRecord>& listed) {
    // Indexes rows by record number for the lookups below. Record numbers must strictly increase,
    // so a record listed twice also fails.
    std::map<uint64_t, const CListedRecord*> byRecord;
    for (size_t i = 0; i < listed.size(); ++i) {
      if (i > 0) {
        EXPECT_LT(listed[i - 1].record, listed[i].record) << "record number order";
      }
      EXPECT_NE(listed[i].record, kRootRecordNumber) << "the root is not enumerated";
      byRecord[listed[i].record] = &listed[i];
    }
    // Records numbers the mount reached, so the last loop can tell which rows only the device
    // lists.
    std::set<uint64_t> seen;
    for (const CMountedEntry& entry : mounted) {
      seen.insert(entry.inode);
      auto found = byRecord.find(entry.inode);
      if (found == byRecord.end()) {
        ADD_FAILURE() << "not enumerated: " << entry.name;
        continue;
      }
      // A file with several names is listed once under one of them; when the mount shows another
      // of its names, parent and kind are not compared.
      if (found->second->name != entry.name) continue;  // another link of a hard-linked file
      EXPECT_EQ(found->second->parent, entry.parentInode) << entry.name;
      EXPECT_EQ(found->second->IsFolder(), entry.folder) << entry.name;
    }
    for (const CListedRecord& row : listed) {
      if (!seen.count(row.record)) {
        // Anything listed that the mount never showed must have a name starting with '$'.
        EXPECT_EQ(row.name[0], '$') << "listed but not mounted: " << row.name;
      }
    }
  }

  CNtfsScratch m_scratch;
};

TEST_F(ImageDeviceTest, EnumerationMatchesTheMountedTree) {
  ASSERT_TRUE(m_scratch.Create(16));
  ASSERT_TRUE(m_scratch.Mount());
  const fs::path root = m_scratch.Root();
  struct stat rootInfo;
  ASSERT_EQ(stat(root.c_str(), &rootInfo), 0);
  // The root's inode must equal the root record number, which every inode-to-record comparison
  // below relies on.
  EXPECT_EQ(rootInfo.st_ino, kRootRecordNumber);
  fs::create_directories(root / "中文目录" / "sub.dir");
  // $RECYCLE.BIN starts with '$' but is shown by the mount, so it must be matched like any other
  // entry.
  fs::create_directories(root / "$RECYCLE.BIN");
  for (const char* name : {"图纸 平面.dwg", "a.b.c.dwg", ".profile", "!tmp", "#x", "%y", "noext",
                           "with space.x y", "PLAN.DWG", "trailing."}) {
    WriteFile(root / name, "x");
  }
  WriteFile(root / "中文目录" / "说明.txt", "text");
  // The first character lies outside the Basic Multilingual Plane, so the name holds a UTF-16
  // surrogate pair.
  WriteFile(root / "中文目录" / "sub.dir" / "𠀀surrogate.dwg");
  WriteFile(root / "$RECYCLE.BIN" / "$I1234.dwg");
  fs::path deep = root;
  // Forty nested folders with a file at the bottom give a long parent chain.
  for (int level = 0; level < 40; ++level) deep /= "level" + std::to_string(level);
  fs::create_directories(deep);
  WriteFile(deep / "bottom.dwg", "deep");
  // Deleted entries leave records that are no longer in use.
  fs::create_directories(root / "gone_folder");
  for (int i = 0; i < 20; ++i) WriteFile(root / "gone_folder" / ("gone_" + std::to_string(i)));
  // The folder and its twenty files are removed, leaving their records not in use; no listed name
  // may contain "gone".
  fs::remove_all(root / "gone_folder");
  std::vector<CMountedEntry> mounted = WalkMount(root);
  ASSERT_TRUE(m_scratch.Unmount());

  std::vector<CListedRecord> listed = Enumerate();
  ExpectEnumerationMatches(mounted, listed);
  for (const CListedRecord& row : listed) EXPECT_EQ(row.name.find("gone"), std::string::npos);
  // 57 = 4 for 中文目录 (the folder, sub.dir, 说明.txt and the surrogate file) + 2 for $RECYCLE.BIN and
  // its file + 10 root files + 40 level folders + bottom.dwg.
  EXPECT_EQ(mounted.size(), 57u);
}

TEST_F(ImageDeviceTest, SectorClusterAndRecordSizes) {
  // Each mkntfs option string paired with the cluster and record size the device must report. In
  // this table, 512- and 1024-byte sectors give 1024-byte records, and 4096-byte sectors give
  // 4096-byte records.
  struct Geometry {
    const char* options;
    uint32_t cluster;
    uint32_t record;
  } geometries[] = {{"-s 512 -c 512", 512, 1024},
                    {"-s 512 -c 65536", 65536, 1024},
                    {"-s 1024 -c 2048", 2048, 1024},
                    {"-s 4096 -c 4096", 4096, 4096},
                    {"-s 4096 -c 16384", 16384, 4096}};
  for (const Geometry& geometry : geometries) {
    SCOPED_TRACE(geometry.options);
    // Each pass uses its own scratch, which is removed when it leaves scope at the end of the
    // pass.
    CNtfsScratch scratch;
    ASSERT_TRUE(scratch.Create(16, geometry.options));
    ASSERT_TRUE(scratch.Mount());
    fs::create_directories(scratch.Root() / "目录");
    WriteFile(scratch.Root() / "目录" / "图纸.dwg", "x");
    WriteFile(scratch.Root() / "plan.dwg", "y");
    std::vector<CMountedEntry> mounted = WalkMount(scratch.Root());
    ASSERT_TRUE(scratch.Unmount());
    uint32_t error = 0;
    std::unique_ptr<CVolumeDevice> device =
        OpenImageVolumeDevice(base::Utf8ToUtf16(scratch.Image().string()), &error);
    ASSERT_TRUE(device) << error;
    NTFS_VOLUME_DATA_BUFFER volume;
    uint32_t returned = 0;
    ASSERT_TRUE(device->Control(kFsctlGetNtfsVolumeData, nullptr, 0, &volume, sizeof(volume),
                                &returned, &error));
    EXPECT_EQ(volume.BytesPerCluster, geometry.cluster);
    EXPECT_EQ(volume.BytesPerFileRecordSegment, geometry.record);
    // The output is a fixed header followed by one whole record, so a successful read returns
    // exactly header plus record size.
    std::vector<uint8_t> out(kFileRecordOutputHeader + geometry.record);
    // The last entry the walk returned is read by its inode, which the device takes as its record
    // number.
    NTFS_FILE_RECORD_INPUT_BUFFER in = {static_cast<int64_t>(mounted.back().inode)};
    ASSERT_TRUE(device->Control(kFsctlGetNtfsFileRecord, &in, sizeof(in), out.data(),
                                static_cast<uint32_t>(out.size()), &returned, &error));
    EXPECT_EQ(returned, out.size());
    std::vector<CListedRecord> listed = EnumerateAll(*device, kScanBuffer, &error);
    ExpectEnumerationMatches(mounted, listed);
  }
}

TEST_F(ImageDeviceTest, SmallBuffersGiveTheSameEnumeration) {
  ASSERT_TRUE(m_scratch.Create(8));
  ASSERT_TRUE(m_scratch.Mount());
  for (int i = 0; i < 50; ++i) WriteFile(m_scratch.Root() / ("file_" + std::to_string(i) + ".dwg"));
  ASSERT_TRUE(m_scratch.Unmount());
  std::vector<CListedRecord> large = Enumerate();
  std::unique_ptr<CVolumeDevice> device = OpenDevice();
  ASSERT_TRUE(device);
  // 8 bytes of head plus room for one record of a short name at a time.
  uint32_t error = 0;
  std::vector<CListedRecord> small = EnumerateAll(*device, 8 + UsnRecordLength(2 * 16), &error);
  EXPECT_EQ(error, kErrorHandleEof);
  // Same count and the same names in the same order as the large-buffer run, so resuming between
  // calls neither skips nor repeats records.
  ASSERT_EQ(small.size(), large.size());
  for (size_t i = 0; i < small.size(); ++i) EXPECT_EQ(small[i].name, large[i].name);
}

TEST_F(ImageDeviceTest, FragmentedMasterFileTableListsEveryFile) {
  ASSERT_TRUE(m_scratch.Create(16));
  ASSERT_TRUE(m_scratch.Mount());
  const fs::path root = m_scratch.Root();
  // Fill the volume, free every other piece, then grow the table into the holes.
  fs::create_directories(root / "fill");
  // 44 files of 256 KiB (11 MiB) nearly fill the 16 MB image. Deleting the 22 even-numbered ones
  // leaves 256 KiB holes between kept files.
  for (int i = 0; i < 44; ++i)
    WriteFile(root / "fill" / std::to_string(i), std::string(262144, 'f'));
  for (int i = 0; i < 44; i += 2) fs::remove(root / "fill" / std::to_string(i));
  fs::create_directories(root / "many");
  // 2500 new records force the table to grow, and it can only grow into those holes.
  for (int i = 0; i < 2500; ++i) WriteFile(root / "many" / ("file_" + std::to_string(i) + ".txt"));
  std::vector<CMountedEntry> mounted = WalkMount(root);
  ASSERT_TRUE(m_scratch.Unmount());

  // Reads record 0 directly and decodes the mapping pairs of its $DATA to count the table's
  // extents. More than five runs shows the layout is really fragmented before the enumeration is
  // compared.
  CNtfsImage image;
  uint32_t error = 0;
  ASSERT_TRUE(image.Open(OpenFileByteSource(base::Utf8ToUtf16(m_scratch.Image().string()), &error),
                         &error));
  std::vector<uint8_t> record;
  ASSERT_TRUE(image.ReadRecord(0, &record));
  CAttributeWalker walker(record);
  CAttribute attribute;
  std::vector<CRun> runs;
  while (walker.Next(&attribute)) {
    if (attribute.type == kAttributeData) {
      ASSERT_TRUE(DecodeRuns(attribute.pairs, attribute.pairsLength, 0,
                             image.Geometry().totalClusters, &runs));
    }
  }
  EXPECT_GT(runs.size(), 5u) << "the scenario no longer fragments the table";
  ExpectEnumerationMatches(mounted, Enumerate());
}

TEST_F(ImageDeviceTest, FileWithAttributeListIsListedOnceUnderOneOfItsNames) {
  ASSERT_TRUE(m_scratch.Create(16));
  ASSERT_TRUE(m_scratch.Mount());
  const fs::path root = m_scratch.Root();
  fs::create_directories(root / "links_a");
  fs::create_directories(root / "links_b");
  WriteFile(root / "base.dwg", "data");
  // Each expected (name, parent record) pair for the file; base.dwg sits in the root.
  std::set<std::pair<std::string, uint64_t>> links = {{"base.dwg", kRootRecordNumber}};
  for (int i = 0; i < 300; ++i) {
    // Odd i go to links_a and even i to links_b, 150 each.
    fs::path folder = root / (i % 2 ? "links_a" : "links_b");
    std::string name = "链接_" + std::to_string(i) + ".dwg";
    fs::create_hard_link(root / "base.dwg", folder / name);
    struct stat info;
    // A link's parent is its folder, so the folder's inode is stored as the parent record number.
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    links.insert({name, info.st_ino});
  }
  struct stat base;
  ASSERT_EQ(stat((root / "base.dwg").c_str(), &base), 0);
  std::vector<CMountedEntry> mounted = WalkMount(root);
  ASSERT_TRUE(m_scratch.Unmount());

  std::unique_ptr<CVolumeDevice> device = OpenDevice();
  ASSERT_TRUE(device);
  // The names no longer fit in one record: the file record carries an attribute list.
  NTFS_FILE_RECORD_INPUT_BUFFER in = {static_cast<int64_t>(base.st_ino)};
  // Room for the header and a record of up to 4096 bytes. returned counts the header, so the
  // record is the bytes from the header's end up to returned.
  std::vector<uint8_t> out(kFileRecordOutputHeader + 4096);
  uint32_t returned = 0, error = 0;
  ASSERT_TRUE(device->Control(kFsctlGetNtfsFileRecord, &in, sizeof(in), out.data(),
                              static_cast<uint32_t>(out.size()), &returned, &error));
  std::vector<uint8_t> record(out.begin() + kFileRecordOutputHeader, out.begin() + returned);
  CAttributeWalker walker(record);
  CAttribute attribute;
  bool hasList = false;
  while (walker.Next(&attribute)) hasList |= attribute.type == kAttributeList;
  EXPECT_TRUE(hasList);

  std::vector<CListedRecord> listed = Enumerate();
  int times = 0;
  // The file must appear exactly once, under a (name, parent) pair that is one of its real links.
  for (const CListedRecord& row : listed) {
    if (row.record != base.st_ino) continue;
    ++times;
    EXPECT_TRUE(links.count({row.name, row.parent})) << row.name;
  }
  EXPECT_EQ(times, 1);
  ExpectEnumerationMatches(mounted, listed);
}

// Undoes and redoes the update-sequence protection of a 1024-byte file record.
void Unprotect(uint8_t* record) {
  // Strides 1 and 2 address the last two bytes of the two 512-byte sectors. Each gets back the
  // bytes saved in the update-sequence array at usaOffset + 2 and + 4; the array's first entry is
  // the check value. The array offset is read from byte 4.
  uint16_t usaOffset;
  std::memcpy(&usaOffset, record + 4, 2);
  for (int stride = 1; stride <= 2; ++stride) {
    std::memcpy(record + stride * 512 - 2, record + usaOffset + 2 * stride, 2);
  }
}

void Protect(uint8_t* record) {
  // Bumps the check value at the array's start (0 becomes 1), saves each sector's real last two
  // bytes into entries 1 and 2, and stamps the check value over them.
  uint16_t usaOffset, check;
  std::memcpy(&usaOffset, record + 4, 2);
  std::memcpy(&check, record + usaOffset, 2);
  ++check;
  std::memcpy(record + usaOffset, &check, 2);
  for (int stride = 1; stride <= 2; ++stride) {
    std::memcpy(record + usaOffset + 2 * stride, record + stride * 512 - 2, 2);
    std::memcpy(record + stride * 512 - 2, &check, 2);
  }
}

// One mapping pair in its shortest form, and the terminator.
std::vector<uint8_t> OneRun(uint64_t length, uint64_t lcn) {
  std::vector<uint8_t> lengthBytes, lcnBytes;
  // The length is stored in as few little-endian bytes as it needs, e.g. 8 as {0x08}; a zero lcn
  // gives no offset bytes at all.
  for (uint64_t v = length; v != 0; v >>= 8) lengthBytes.push_back(static_cast<uint8_t>(v));
  // The offset is signed: keep a clear top bit.
  for (uint64_t v = lcn; v != 0 || (!lcnBytes.empty() && (lcnBytes.back() & 0x80)); v >>= 8) {
    lcnBytes.push_back(static_cast<uint8_t>(v));
  }
  // The low nibble counts length bytes and the high nibble offset bytes. OneRun(8, 0x80) gives
  // lengthBytes {0x08} and lcnBytes {0x80, 0x00}, where the extra zero keeps the offset positive.
  // The header is then 0x21 and pairs is {0x21, 0x08, 0x80, 0x00, 0x00}.
  std::vector<uint8_t> pairs = {static_cast<uint8_t>(lengthBytes.size() | (lcnBytes.size() << 4))};
  pairs.insert(pairs.end(), lengthBytes.begin(), lengthBytes.end());
  pairs.insert(pairs.end(), lcnBytes.begin(), lcnBytes.end());
  pairs.push_back(0);
  return pairs;
}

template <class T>
void Put(std::vector<uint8_t>* bytes, size_t at, T value) {
  // Grows the vector with zero bytes when it is too short, so the attribute list below can be
  // built entry by entry; the value is copied in host byte order.
  if (bytes->size() < at + sizeof(T)) bytes->resize(at + sizeof(T));
  std::memcpy(bytes->data() + at, &value, sizeof(T));
}

// On a very fragmented volume the $MFT's own extents spill into extension records named by
// an attribute list in record 0. ntfs-3g does not make one on a small image, so the test moves
// the second half of the table's run into record 30 and lists it there.
TEST_F(ImageDeviceTest, MasterFileTableContinuedThroughItsAttributeList) {
  ASSERT_TRUE(m_scratch.Create(8));
  ASSERT_TRUE(m_scratch.Mount());
  WriteFile(m_scratch.Root() / "beyond.dwg", "x");
  ASSERT_TRUE(m_scratch.Unmount());
  std::string image;
  {
    // Copies the whole image into memory; the edits below change only this copy, not the scratch
    // file.
    std::ifstream in(m_scratch.Image(), std::ios::binary);
    image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  uint32_t error = 0;
  // The enumeration of the unedited image is what the edited one must reproduce.
  std::unique_ptr<CVolumeDevice> original = test::OpenMemoryImageVolume(image, &error);
  ASSERT_TRUE(original);
  std::vector<CListedRecord> expected = EnumerateAll(*original, kScanBuffer, &error);

  uint64_t mftLcn;
  std::memcpy(&mftLcn, image.data() + 0x30, 8);
  // The starting cluster is turned into a byte offset assuming 4096-byte clusters, with 1024-byte
  // records after it.
  uint8_t* base = reinterpret_cast<uint8_t*>(image.data()) + mftLcn * 4096;
  // Record 30 starts 30720 bytes in, which is cluster 7. kSplit = 8 keeps it inside the part that
  // record 0 still maps, so the reader can reach the extension before it knows where the moved
  // clusters are.
  uint8_t* extension = base + 30 * 1024;
  ASSERT_EQ(extension[0x16] & 1, 0) << "record 30 must be free";
  // Puts the real sector-end bytes back before editing; Protect re-applies protection once the
  // edits are done.
  Unprotect(base);
  std::vector<uint8_t> record(base, base + 1024);

  // Record 0: find the attributes, shorten $DATA to the first 8 clusters.
  constexpr uint32_t kSplit = 8;
  uint16_t first;
  // Offset of the first attribute in the record.
  std::memcpy(&first, record.data() + 0x14, 2);
  struct Listed {
    uint32_t type;
    uint16_t id;
    uint64_t vcn;
    uint64_t segment;
  };
  std::vector<Listed> listed;
  size_t afterStandard = 0;
  uint64_t clusters = 0, lcn = 0;
  // Walks attributes by their lengths up to the end marker and collects each one's type and id for
  // the list. Each entry gets VCN 0 in segment 0, the record itself.
  for (size_t at = first; at + 8 <= record.size();) {
    uint32_t type, length;
    std::memcpy(&type, record.data() + at, 4);
    std::memcpy(&length, record.data() + at + 4, 4);
    if (type == kAttributeEnd) break;
    uint16_t id;
    std::memcpy(&id, record.data() + at + 14, 2);
    listed.push_back({type, id, 0, 0});
    // The list is inserted right after $STANDARD_INFORMATION, so the end of that attribute is
    // remembered.
    if (type == kAttributeStandardInformation) afterStandard = at + length;
    if (type == kAttributeData) {
      uint16_t pairsAt;
      // Offset of the mapping pairs inside the non-resident $DATA header.
      std::memcpy(&pairsAt, record.data() + at + 0x20, 2);
      std::vector<CRun> runs;
      ASSERT_TRUE(DecodeRuns(record.data() + at + pairsAt, length - pairsAt, 0, 1u << 30, &runs));
      ASSERT_EQ(runs.size(), 1u);
      clusters = runs[0].length;
      lcn = runs[0].lcn;
      // With 4096-byte clusters, record 64 sits in cluster 16 (65536 / 4096). More than 16
      // clusters means that record exists and lies past cluster 8.
      ASSERT_GT(clusters, 16u) << "record 64 must lie in the moved half";
      // Rewrites the pairs as one run of 8 clusters at the same start, zeroing the old bytes, and
      // sets the last VCN field to 7. An extra list entry says that VCNs from 8 on are held in
      // segment 30.
      std::vector<uint8_t> pairs = OneRun(kSplit, lcn);
      ASSERT_LE(pairsAt + pairs.size(), length);
      std::memset(record.data() + at + pairsAt, 0, length - pairsAt);
      std::memcpy(record.data() + at + pairsAt, pairs.data(), pairs.size());
      Put<uint64_t>(&record, at + 0x18, kSplit - 1);
      listed.push_back({kAttributeData, 0, kSplit, 30});
    }
    at += length;
  }
  ASSERT_NE(afterStandard, 0u);

  // The attribute list, resident, right after $STANDARD_INFORMATION.
  std::vector<uint8_t> list(0x18);
  // Header of a resident attribute with its value at 0x18. Length and value length are filled in
  // after the entries, once Put has grown the vector.
  Put<uint32_t>(&list, 0, kAttributeList);
  Put<uint16_t>(&list, 0x0A, 0x18);
  Put<uint16_t>(&list, 0x0E, 0x40);
  for (size_t i = 0; i < listed.size(); ++i) {
    // Each entry takes 0x20 bytes, so n entries make a list of 0x18 + n * 0x20 bytes; for example,
    // 5 entries give 184 bytes, a multiple of 8.
    size_t at = 0x18 + i * 0x20;
    Put<uint32_t>(&list, at, listed[i].type);
    Put<uint16_t>(&list, at + 4, 0x20);
    list[at + 7] = 0x1A;
    Put<uint64_t>(&list, at + 8, listed[i].vcn);
    // Segment reference: the record number in the low 48 bits and sequence number 1 above them.
    Put<uint64_t>(&list, at + 0x10, listed[i].segment | (1ull << 48));
    Put<uint16_t>(&list, at + 0x18, listed[i].id);
    Put<uint16_t>(&list, at + 0x1E, 0);
  }
  Put<uint32_t>(&list, 4, static_cast<uint32_t>(list.size()));
  Put<uint32_t>(&list, 0x10, static_cast<uint32_t>(list.size() - 0x18));
  Put<uint16_t>(&list, 0x14, 0x18);
  uint32_t used;
  // Bytes in use, read before the insert so it can be raised by the list's size.
  std::memcpy(&used, record.data() + 0x18, 4);
  // Inserting shifts every later attribute down. resize cuts the record back to 1024 bytes, which
  // drops only unused tail bytes when the assertion below holds.
  record.insert(record.begin() + static_cast<ptrdiff_t>(afterStandard), list.begin(), list.end());
  record.resize(1024);
  Put<uint32_t>(&record, 0x18, used + static_cast<uint32_t>(list.size()));
  ASSERT_LE(used + list.size(), 1024u - 8);
  std::memcpy(base, record.data(), 1024);
  // The edited record goes back into the in-memory image with its sector protection restored.
  Protect(base);

  // Record 30: an extension record of record 0 holding $DATA from cluster 8 on.
  std::vector<uint8_t> more(1024, 0);
  // A 1024-byte record: update-sequence array at 0x30 with 3 entries (the check value plus one per
  // 512-byte sector, ending at 0x36), sequence number 1, first attribute at 0x38, in-use flag,
  // 1024 bytes allocated, base record 0 with sequence 1 at 0x20, and its own number 30 at 0x2C.
  std::memcpy(more.data(), "FILE", 4);
  Put<uint16_t>(&more, 4, 0x30);
  Put<uint16_t>(&more, 6, 3);
  Put<uint16_t>(&more, 0x10, 1);
  Put<uint16_t>(&more, 0x14, 0x38);
  Put<uint16_t>(&more, 0x16, 1);
  Put<uint32_t>(&more, 0x1C, 1024);
  Put<uint64_t>(&more, 0x20, 1ull << 48);
  Put<uint32_t>(&more, 0x2C, 30);
  // The second half: clusters - 8 clusters starting 8 clusters past the first.
  std::vector<uint8_t> pairs =
      OneRun(static_cast<uint32_t>(clusters - kSplit), static_cast<uint32_t>(lcn + kSplit));
  // A 0x40-byte non-resident header plus the pairs, rounded up to 8; 5 bytes of pairs give (0x40 +
  // 5 + 7) & ~7 = 0x48.
  const uint32_t dataLength = (0x40 + static_cast<uint32_t>(pairs.size()) + 7) & ~7u;
  Put<uint32_t>(&more, 0x38, kAttributeData);
  Put<uint32_t>(&more, 0x38 + 4, dataLength);
  // Non-resident, covering VCN 8 through clusters - 1, with its pairs at 0x40.
  more[0x38 + 8] = 1;
  Put<uint16_t>(&more, 0x38 + 0x0A, 0x40);
  Put<uint64_t>(&more, 0x38 + 0x10, kSplit);
  Put<uint64_t>(&more, 0x38 + 0x18, clusters - 1);
  Put<uint16_t>(&more, 0x38 + 0x20, 0x40);
  std::memcpy(more.data() + 0x38 + 0x40, pairs.data(), pairs.size());
  // End marker after the attribute, and a bytes-in-use count that includes it.
  Put<uint32_t>(&more, 0x38 + dataLength, kAttributeEnd);
  Put<uint32_t>(&more, 0x18, 0x38 + dataLength + 8);
  std::memcpy(extension, more.data(), 1024);
  Protect(extension);

  // The edited image must list the same records, in the same order and with the same names, as the
  // unedited one.
  std::unique_ptr<CVolumeDevice> device = test::OpenMemoryImageVolume(image, &error);
  ASSERT_TRUE(device) << error;
  std::vector<CListedRecord> rows = EnumerateAll(*device, kScanBuffer, &error);
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].record, expected[i].record);
    EXPECT_EQ(rows[i].name, expected[i].name);
  }
  // The user file is at record 64 or later, in clusters that only the extension record maps, so
  // finding it shows the attribute list was followed.
  EXPECT_EQ(rows.back().name, "beyond.dwg");
  EXPECT_GE(rows.back().record, 64u);
}

// What the directory database does with journal records (the change journal monitor's
// decision table), applied to the enumeration as a map of record -> (name, parent).
using CTree = std::map<uint64_t, std::pair<std::string, uint64_t>>;

CTree TreeOf(const std::vector<CListedRecord>& rows) {
  CTree tree;
  // A record that appears in several rows keeps its last row.
  for (const CListedRecord& row : rows) tree[row.record] = {row.name, row.parent};
  return tree;
}

// The reasons select the first case that matches. Create+close without delete adds the record,
// whose parent must be the root or already known. Create+delete+close is a file born and gone, and
// it is ignored. NewName+close puts the record at its new name and parent. OldName without create
// removes it, and so does delete+close without create. Any other combination, such as a lone
// create or a lone newName, leaves the tree unchanged.
void Apply(const CListedRecord& row, CTree* tree) {
  const uint32_t create = kUsnReasonFileCreate, remove = kUsnReasonFileDelete,
                 oldName = kUsnReasonRenameOldName, newName = kUsnReasonRenameNewName,
                 close = kUsnReasonClose;
  uint32_t r = row.reason;
  bool has = tree->count(row.record) != 0;
  // A rename arrives as oldName, erased here, then newName|close, re-added, so moved or renamed
  // records end up under their new name and parent.
  if ((r & create) && (r & close) && !(r & remove)) {
    EXPECT_FALSE(has) << "created twice: " << row.name;
    EXPECT_TRUE(row.parent == kRootRecordNumber || tree->count(row.parent)) << "parent first";
    (*tree)[row.record] = {row.name, row.parent};
  } else if ((r & create) && (r & remove) && (r & close)) {
  } else if ((r & newName) && (r & close)) {
    EXPECT_TRUE(row.parent == kRootRecordNumber || tree->count(row.parent)) << "parent first";
    (*tree)[row.record] = {row.name, row.parent};
  } else if ((r & oldName) && !(r & create)) {
    EXPECT_TRUE(has) << row.name;
    tree->erase(row.record);
  } else if ((r & remove) && (r & close) && !(r & create)) {
    EXPECT_TRUE(has) << row.name;
    tree->erase(row.record);
  }
}

TEST_F(ImageDeviceTest, JournalDescribesChangesMadeThroughTheMount) {
  ASSERT_TRUE(m_scratch.Create(16));
  ASSERT_TRUE(m_scratch.Mount());
  const fs::path root = m_scratch.Root();
  fs::create_directories(root / "A" / "inner");
  fs::create_directories(root / "B");
  WriteFile(root / "A" / "keep.dwg");
  WriteFile(root / "A" / "old.dwg");
  WriteFile(root / "A" / "inner" / "x.dwg");
  WriteFile(root / "B" / "del.dwg");
  WriteFile(root / "top.txt");
  ASSERT_TRUE(m_scratch.Unmount());

  // The journal is created through the device while the image is unmounted; a new journal is
  // empty, so its first and next USN are both 0.
  uint64_t journalId = 0;
  std::vector<CListedRecord> before;
  {
    std::unique_ptr<CVolumeDevice> device = OpenDevice();
    ASSERT_TRUE(device);
    uint32_t error = 0;
    ASSERT_TRUE(CreateJournal(*device, 0x800000, 0x100000, &error)) << error;
    USN_JOURNAL_DATA data;
    ASSERT_TRUE(QueryJournal(*device, &data, &error)) << error;
    EXPECT_EQ(data.FirstUsn, 0);
    EXPECT_EQ(data.NextUsn, 0);
    EXPECT_EQ(data.MaximumSize, 0x800000u);
    journalId = data.UsnJournalID;
    // The tree before the changes, which replaying the journal must turn into the tree after them.
    before = EnumerateAll(*device, kScanBuffer, &error);
  }

  ASSERT_TRUE(m_scratch.Mount());
  // Changes made through the mount: a new folder holding a new file, a delete, a rename in place,
  // a move into another folder, a folder rename and a folder removal.
  fs::create_directories(root / "新目录");
  WriteFile(root / "新目录" / "new.dwg", "n");
  fs::remove(root / "B" / "del.dwg");
  fs::rename(root / "A" / "old.dwg", root / "A" / "renamed.dwg");
  fs::rename(root / "top.txt", root / "新目录" / "top.txt");
  fs::rename(root / "A" / "inner", root / "A" / "inner2");
  fs::remove(root / "B");
  ASSERT_TRUE(m_scratch.Unmount());

  // A second device (as a later run of the program) finds the journal in the sidecar.
  std::unique_ptr<CVolumeDevice> device = OpenDevice();
  ASSERT_TRUE(device);
  uint32_t error = 0;
  USN_JOURNAL_DATA data;
  ASSERT_TRUE(QueryJournal(*device, &data, &error)) << error;
  EXPECT_EQ(data.UsnJournalID, journalId);
  int64_t next = 0;
  std::vector<CListedRecord> records =
      ReadJournal(*device, journalId, data.FirstUsn, kAllReasons, kJournalBuffer, &next);
  EXPECT_EQ(next, data.NextUsn);

  // USNs are the records' positions in the journal.
  int64_t usn = data.FirstUsn;
  for (const CListedRecord& row : records) {
    EXPECT_EQ(row.usn, usn);
    // Length comes from UTF-16 size: 新目录 counts 3 units, i.e. 6 bytes, even though its UTF-8 form
    // is 9 bytes.
    usn += UsnRecordLength(static_cast<uint32_t>(base::Utf8ToUtf16(row.name).size() * 2));
  }
  EXPECT_EQ(usn, data.NextUsn);

  std::multiset<std::pair<std::string, uint32_t>> got;
  for (const CListedRecord& row : records) got.insert({row.name, row.reason});
  const uint32_t create = kUsnReasonFileCreate, close = kUsnReasonClose;
  const uint32_t oldName = kUsnReasonRenameOldName, newName = kUsnReasonRenameNewName;
  // Fifteen records, compared without regard to order. Creates and new names appear once without
  // close and once with it, deletes appear only with close, and old names appear alone.
  std::multiset<std::pair<std::string, uint32_t>> expected = {
      {"新目录", create},
      {"新目录", create | close},
      {"new.dwg", create},
      {"new.dwg", create | close},
      {"del.dwg", kUsnReasonFileDelete | close},
      {"B", kUsnReasonFileDelete | close},
      {"old.dwg", oldName},
      {"renamed.dwg", newName},
      {"renamed.dwg", newName | close},
      {"top.txt", oldName},
      {"top.txt", newName},
      {"top.txt", newName | close},
      {"inner", oldName},
      {"inner2", newName},
      {"inner2", newName | close}};
  EXPECT_EQ(got, expected);

  // Applied in order, the records turn the old enumeration into the new one.
  CTree tree = TreeOf(before);
  for (const CListedRecord& row : records) Apply(row, &tree);
  EXPECT_EQ(tree, TreeOf(EnumerateAll(*device, kScanBuffer, &error)));

  // The database's own request: four reasons, whole buffer of 4096 bytes, only what it wants.
  std::vector<CListedRecord> wanted =
      ReadJournal(*device, journalId, data.FirstUsn, 0x3300, kJournalBuffer, &next);
  EXPECT_EQ(wanted.size(), records.size());
  std::vector<CListedRecord> closes =
      ReadJournal(*device, journalId, data.FirstUsn, kUsnReasonClose, kJournalBuffer, &next);
  // Seven expected records include close. next must still reach the journal's end even though the
  // later records were filtered out.
  EXPECT_EQ(closes.size(), 7u);
  EXPECT_EQ(next, data.NextUsn);
  // One record per call still reads the same sequence.
  std::vector<CListedRecord> oneByOne = ReadJournal(*device, journalId, data.FirstUsn, kAllReasons,
                                                    8 + UsnRecordLength(2 * 11), &next);
  // The buffer is sized for a record with an 11-unit name, the longest here (renamed.dwg); the
  // same USNs must come back.
  ASSERT_EQ(oneByOne.size(), records.size());
  for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(oneByOne[i].usn, records[i].usn);
  // Looking again without a change adds nothing; from the end there is nothing to read.
  ASSERT_TRUE(QueryJournal(*device, &data, &error));
  EXPECT_EQ(data.NextUsn, usn);
  EXPECT_TRUE(
      ReadJournal(*device, journalId, data.NextUsn, kAllReasons, kJournalBuffer, &next).empty());
  EXPECT_EQ(next, data.NextUsn);
}

TEST_F(ImageDeviceTest, OverfullJournalDropsItsOldestRecords) {
  // An 8 MB image with a journal capped at 4096 bytes (delta 1024), then 100 new files, more
  // records than the cap can keep.
  ASSERT_TRUE(m_scratch.Create(8));
  {
    std::unique_ptr<CVolumeDevice> device = OpenDevice();
    ASSERT_TRUE(device);
    uint32_t error = 0;
    ASSERT_TRUE(CreateJournal(*device, 4096, 1024, &error));
  }
  ASSERT_TRUE(m_scratch.Mount());
  for (int i = 0; i < 100; ++i) WriteFile(m_scratch.Root() / ("file_" + std::to_string(i)));
  ASSERT_TRUE(m_scratch.Unmount());
  std::unique_ptr<CVolumeDevice> device = OpenDevice();
  ASSERT_TRUE(device);
  uint32_t error = 0;
  USN_JOURNAL_DATA data;
  ASSERT_TRUE(QueryJournal(*device, &data, &error));
  // Old records were dropped: the first kept USN is past 0, and what remains spans at most the
  // cap.
  EXPECT_GT(data.FirstUsn, 0);
  EXPECT_LE(data.NextUsn - data.FirstUsn, 4096);
  // Reading from start USN 8 must fail with the entry-deleted error, because dropped records
  // cannot be read.
  READ_USN_JOURNAL_DATA request = {8, kAllReasons, 0, 0, 0, data.UsnJournalID};
  std::vector<uint8_t> out(kJournalBuffer);
  uint32_t returned = 0;
  EXPECT_FALSE(device->Control(kFsctlReadUsnJournal, &request, sizeof(request), out.data(),
                               kJournalBuffer, &returned, &error));
  EXPECT_EQ(error, kErrorJournalEntryDeleted);
  int64_t next = 0;
  std::vector<CListedRecord> kept =
      ReadJournal(*device, data.UsnJournalID, data.FirstUsn, kAllReasons, kJournalBuffer, &next);
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(kept.front().usn, data.FirstUsn);
  // The newest record, that of the last file written, is still kept.
  EXPECT_EQ(kept.back().name, "file_99");
  // Start USN 0 reads from the oldest record still kept.
  std::vector<CListedRecord> fromZero =
      ReadJournal(*device, data.UsnJournalID, 0, kAllReasons, kJournalBuffer, &next);
  ASSERT_EQ(fromZero.size(), kept.size());
  EXPECT_EQ(fromZero.front().usn, data.FirstUsn);
}

}  // namespace
}  // namespace drawfind::test
