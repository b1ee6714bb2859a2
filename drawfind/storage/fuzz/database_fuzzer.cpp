// The database loader over arbitrary bytes, with every volume slot open: whatever it accepts
// must describe a tree that walks to volume roots, save again without losing a record, and
// load back to the same paths. The same bytes also go through the extension table loader and
// the reader of the staging pair's mark (a mark it accepts must be written back byte for byte).
#include <cstdint>
#include <memory>
#include <string>

#include "drawfind/storage/database_file.h"
#include "drawfind/storage/ext_file.h"
#include "drawfind/storage/pair_mark.h"
#include "drawfind/testing/database_view.h"
#include "drawfind/testing/fake_volume.h"

namespace drawfind {
namespace {

class CAnswerNo : public CExpiryPrompt {
 public:
  bool AskYesNo(const std::u16string&, const std::u16string&) override { return false; }
};

std::unique_ptr<CDatabase> OpenAll(CUserInterface* ui) {
  auto database = std::make_unique<CDatabase>(ui);
  for (char16_t letter = u'A'; letter <= u'Z'; ++letter) {
    database->OpenVolume(letter, std::make_unique<test::CFakeVolume>());
  }
  database->exts().BuildFromScratch();
  // A few extensions beyond the built-in ones, so that stored ids 4..9 exist.
  for (const char16_t* text : {u"dwg", u"dxf", u"txt", u"pdf", u"bak", u"zz"}) {
    std::u16string ext = text;
    database->exts().FindOrAdd(ext.data(), static_cast<uint32_t>(ext.size()));
  }
  return database;
}

}  // namespace
}  // namespace drawfind

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace drawfind;
  CSilentInterface ui;
  {
    CPrivateHeap heap(&ui);
    CExtTable table(&heap);
    LoadExtImage(data, size, table);
  }
  CContentStamp database, ext;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (ReadPairMark(text, &database, &ext) && MakePairMark(database, ext) != text) __builtin_trap();
  std::unique_ptr<CDatabase> first = OpenAll(&ui);
  CAnswerNo no;
  if (LoadDatabaseImage(data, size, *first, &no) != LoadOutcome::kLoaded) return 0;
  std::vector<std::string> paths = test::DatabasePaths(*first);

  CWriteMgr image(&first->heap());
  CSaveCounts counts;
  if (!BuildDatabaseImage(*first, {2026, 1, 1, 0}, &image, &counts)) __builtin_trap();
  if (counts.omittedFolders || counts.omittedFiles) __builtin_trap();
  std::string bytes = image.Bytes();
  std::unique_ptr<CDatabase> second = OpenAll(&ui);
  if (LoadDatabaseImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), *second,
                        nullptr) != LoadOutcome::kLoaded ||
      test::DatabasePaths(*second) != paths) {
    __builtin_trap();
  }
  return 0;
}
