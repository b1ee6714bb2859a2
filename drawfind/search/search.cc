/*
 * Runs filename searches over the database's folder and file name lists and keeps matching records
 * as results. It then narrows those results by the size, time and attribute filter. Search
 * normalizes the name and extension text, takes the directory and extension filters, and compiles
 * a CQuery. It skips the run when that query equals the last one of the same case mode; otherwise
 * RunMatcher picks a matcher and walks every record of each list under that list's lock. Results
 * list folders first, then files. ApplyResultFilter clears the database's ready flag until
 * LeaveFilteredState, and Search refuses to run meanwhile.
 */
#include "drawfind/search/search.h"

#include <algorithm>

#include "drawfind/database/packed_name.h"
#include "drawfind/search/file_details.h"

namespace drawfind {

const char16_t kSearchHint[] =
    u"请输入文件名。支持通配符？*, 分别代表一个多个字符（如*.doc列出所有word文件)。 ";

namespace {
// The last dot of a name is searched for only within its first kMaxDotSearch units, and the name
// text is cut to kMaxNameUnits units.
constexpr size_t kMaxDotSearch = 512;
constexpr size_t kMaxNameUnits = 1024;
constexpr uint32_t kPrefetchAhead = 16;
}  // namespace

CSearch::CSearch(CDatabase* database, CSearchView* view)
    : database_(database),
      view_(view),
      folderResults_(&database->heap()),
      fileResults_(&database->heap()) {}

// volumeRows counts the leading rows that stand for whole volumes. It is clamped to the row count,
// so TakeDirectoryFilter never reads past the vector.
void CSearch::SetDirectoryRows(std::vector<DirectoryRow> rows, size_t volumeRows) {
  rows_ = std::move(rows);
  volumeRows_ = std::min(volumeRows, rows_.size());
}

// Rows below the folder count are folders, and the rest are files. With 3 folders and 2 files, row
// 4 is file 1 and row 5 returns null.
uint8_t* CSearch::ResultAt(size_t row, bool* isFolder) const {
  size_t folders = folderResults_.Count();
  *isFolder = row < folders;
  if (row < folders) return folderResults_.At(row);
  return row - folders < fileResults_.Count() ? fileResults_.At(row - folders) : nullptr;
}

void CSearch::ShowCount() {
  view_->ShowStatus(DecimalText(static_cast<long long>(ResultCount())) + u" 个结果!");
  view_->SetItemCount(ResultCount());
}

bool CSearch::TakeDirectoryFilter() {
  directoryFilter_.clear();
  // The filter is off only when there is at least one volume row and every volume row is checked
  // with subfolders. With zero volume rows the filter is on.
  bool allVolumes = volumeRows_ > 0;
  for (size_t i = 0; i < volumeRows_; ++i) {
    allVolumes = allVolumes && rows_[i].checked && rows_[i].includeSubfolders;
  }
  directoryFilterOn_ = !allVolumes;
  if (allVolumes) return true;
  bool anyChecked = false;
  // A checked row whose key is missing from the map still counts as checked, but it stores a null
  // folder, which PassesDirectoryFilter skips.
  std::lock_guard<std::recursive_mutex> hold(database_->folders().lock());
  for (const DirectoryRow& row : rows_) {
    if (!row.checked) continue;
    anyChecked = true;
    MapEntry* entry = database_->map().Find(row.key);
    directoryFilter_.push_back(
        {entry ? database_->Folder(entry->value) : nullptr, row.includeSubfolders});
  }
  // False when no row is checked; Search then empties the results.
  return anyChecked;
}

bool CSearch::PassesDirectoryFilter(const uint8_t* parent) const {
  if (!directoryFilterOn_) return true;
  for (const DirectoryFilter& f : directoryFilter_) {
    if (!f.folder) continue;
    if (!f.includeSubfolders) {
      if (f.folder == parent) return true;
      continue;
    }
    const uint8_t* p = parent;
    // The walk up the parents stops at a null parent or after CDatabase::kMaxDepth steps.
    for (int depth = 0; p && depth < CDatabase::kMaxDepth; ++depth) {
      if (p == f.folder) return true;
      p = database_->FolderParent(p);
    }
  }
  return false;
}

bool CSearch::TakeExtensions(const std::u16string& text) {
  extensionCount_ = 0;
  bool anyToken = false;
  size_t i = 0;
  // Tokens are split on spaces only. Tokens unknown to the extension table, duplicates, and any
  // past kMaxExtensionIds are dropped, but anyToken still records that one was typed. Text naming
  // only unknown extensions therefore yields empty results, not an unfiltered search.
  while (i < text.size()) {
    while (i < text.size() && text[i] == u' ') ++i;
    size_t start = i;
    while (i < text.size() && text[i] != u' ') ++i;
    if (i == start) break;
    anyToken = true;
    std::u16string token = text.substr(start, i - start);
    int32_t id = database_->exts().Find(token.data(), static_cast<uint32_t>(token.size()));
    if (id < 0 || extensionCount_ == kMaxExtensionIds) continue;
    uint32_t* end = extensionIds_ + extensionCount_;
    if (std::find(extensionIds_, end, static_cast<uint32_t>(id)) == end) {
      extensionIds_[extensionCount_++] = static_cast<uint32_t>(id);
    }
  }
  return anyToken;
}

bool CSearch::PassesExtensions(const uint8_t* file) const {
  // No ids means no extension filter. Once there are ids, a file without an extension never
  // passes.
  if (extensionCount_ == 0) return true;
  uint32_t id = FileRecord::ExtensionId(file);
  if (id == kNoExtension) return false;
  for (size_t i = 0; i < extensionCount_; ++i) {
    if (extensionIds_[i] == id) return true;
  }
  return false;
}

void CSearch::EmptyResults() {
  folderResults_.Clear();
  fileResults_.Clear();
  lastQueries_[0].Clear();
  lastQueries_[1].Clear();
  ShowCount();
}

// Tried from the fixed part down to plain terms. The choice sets which Matches call Pass runs
// first and which minimum length it uses.
CSearch::Matcher CSearch::Choose(const CQuery& query) const {
  if (query.hasFixed()) return Matcher::kFixed;
  if (!query.stars().empty()) return Matcher::kStar;
  if (!query.mixed().empty()) return Matcher::kMixed;
  if (!query.plain().empty()) return query.ascii() ? Matcher::kPlainAscii : Matcher::kPlain;
  return Matcher::kNone;
}

bool CSearch::Search(const std::u16string& nameText, const std::u16string& extensionText,
                     bool forced) {
  if (!database_->ready) return false;
  bool anyDirectory = TakeDirectoryFilter();
  std::u16string name = nameText.substr(0, kMaxNameUnits);
  std::u16string extensions = extensionText;
  // An empty name becomes "*?". With no extensions either, the results and last queries are
  // cleared and the hint is shown instead of listing everything.
  if (name.empty()) name = u"*?";
  if (extensions.empty() && name == u"*?") {
    folderResults_.Clear();
    fileResults_.Clear();
    lastQueries_[0].Clear();
    lastQueries_[1].Clear();
    view_->SetItemCount(0);
    view_->ShowStatus(kSearchHint);
    view_->FocusNameBox();
    return true;
  }
  if (extensions.empty()) {
    // With no extension text, the text after the name's last dot becomes the extensions:
    // "report.doc" searches "report" with extension "doc". A trailing dot makes Search return
    // false. "*.doc" or ".doc" becomes "*?" with forced set, because the repeat test below
    // compares only the query, and "*.doc" after "*.txt" would otherwise be skipped.
    size_t dot = name.substr(0, kMaxDotSearch).rfind(u'.');
    if (dot != std::u16string::npos) {
      extensions = name.substr(dot + 1);
      name.resize(dot);
      if (extensions.empty()) return false;
      if (name.empty() || name == u"*") {
        name = u"*?";
        forced = true;
      }
    }
  }
  bool anyToken = TakeExtensions(extensions);
  // Index 0 holds the match-case query and index 1 the case-ignoring one; the last queries use the
  // same indexes.
  CQuery& query = queries_[matchCase ? 0 : 1];
  bool satisfiable = query.Compile(name, matchCase);
  // An unsatisfiable name, typed extensions none of which exist, or no checked directory each give
  // empty results. EmptyResults also clears the last queries, so the next search runs.
  if (!satisfiable || (anyToken && extensionCount_ == 0) || !anyDirectory) {
    EmptyResults();
    return true;
  }
  CQuery& last = lastQueries_[matchCase ? 0 : 1];
  // A repeat of the last compiled query is skipped unless forced; the extension text takes no part
  // in this test.
  if (!forced && query == last) return true;
  last = query;
  folderResults_.Reset();
  fileResults_.Reset();
  RunMatcher(query, Choose(query));
  ShowCount();
  return true;
}

void CSearch::RunMatcher(const CQuery& query, Matcher matcher) {
  if (matcher == Matcher::kNone) return;
  // The automaton may refuse the term set, and the general plain matcher then runs instead.
  if (matcher == Matcher::kPlainAscii && !automaton_.Build(query.plain(), matchCase)) {
    matcher = Matcher::kPlain;  // more terms than the automaton's set holds
  }
  pairFilter_.Build(query, !matchCase);
  // The file pass walks folder parent links when a directory filter is in force.
  std::unique_lock<std::recursive_mutex> folderLock(database_->folders().lock(), std::defer_lock);
  // The lock is held across both passes, and it is recursive, so the folder pass takes it again.
  if (directoryFilterOn_) folderLock.lock();
  // The folder pass is skipped once an extension filter is set.
  if (searchFolders && extensionCount_ == 0) {
    std::lock_guard<std::recursive_mutex> hold(database_->folders().lock());
    Pass<false>(query, matcher);
  }
  if (searchFiles) {
    std::lock_guard<std::recursive_mutex> hold(database_->files().lock());
    Pass<true>(query, matcher);
  }
}

template <bool kFiles>
void CSearch::Pass(const CQuery& query, Matcher matcher) {
  using Record = std::conditional_t<kFiles, FileRecord, FolderRecord>;
  CNameList& list = kFiles ? database_->files() : database_->folders();
  COutVector& out = kFiles ? fileResults_ : folderResults_;
  const bool fold = !matchCase;
  // Cheap rejections by packed length: a name has at most as many units as packed bytes.
  size_t minimum = 0;
  switch (matcher) {
    case Matcher::kFixed:
      minimum = query.fixed().size();
      break;
    case Matcher::kStar:
      minimum = query.stars().front().Literals();
      break;
    case Matcher::kMixed:
      minimum = query.mixed().front().Literals();
      break;
    case Matcher::kPlain:
      minimum = EncodeName(query.plain().front()).size();
      break;
    case Matcher::kPlainAscii:
      minimum = query.plain().front().size();
      break;
    case Matcher::kNone:
      return;
  }
  char16_t decoded[kMaxPackedName];
  const auto& blocks = list.blocks();
  for (uint32_t b = 0; b < blocks.BlockCount(); ++b) {
    auto* block = blocks.BlockAt(b);
    for (uint32_t s = block->first; s < block->end; ++s) {
      uint8_t* record = block->slots[s];
      // Records a little ahead are fetched early, so that records out of list order (added by
      // the journal) do not stall the pass one at a time.
      if (s + kPrefetchAhead < block->end) __builtin_prefetch(block->slots[s + kPrefetchAhead]);
      uint32_t length = Record::NameLength(record);
      if (length < minimum) continue;
      if constexpr (kFiles) {
        if (!PassesExtensions(record)) continue;
      }
      const uint8_t* packed = Record::Name(record);
      // Non-ASCII terms occur only in non-ASCII names; ASCII terms (more than the automaton
      // holds) may occur in any.
      if (matcher == Matcher::kPlain && !query.ascii() && !Record::NonAscii(record)) continue;
      // For the fixed matcher, an ASCII name goes on only if its packed length equals the fixed
      // text's length; non-ASCII names always go on to the full test.
      if (matcher == Matcher::kFixed && !Record::NonAscii(record) &&
          length != query.fixed().size()) {
        continue;
      }
      // The pair filter rejects on the packed bytes, before any decoding.
      if (pairFilter_.on() && !pairFilter_.MayMatch(packed, length)) continue;
      bool passes;
      if (matcher == Matcher::kPlainAscii) {
        passes = automaton_.Matches(packed, length);
      } else {
        // The name is decoded into the stack buffer once, folded when case is ignored. Each
        // matcher checks its own part of the query first and the remaining parts after it.
        size_t units =
            fold ? DecodeNameFolded(packed, length, decoded) : DecodeName(packed, length, decoded);
        switch (matcher) {
          case Matcher::kFixed:
            passes = query.MatchesFixed(decoded, units) && query.MatchesPlain(decoded, units) &&
                     query.MatchesStars(decoded, units) && query.MatchesMixed(decoded, units);
            break;
          case Matcher::kStar:
            passes = query.MatchesStars(decoded, units) && query.MatchesPlain(decoded, units) &&
                     query.MatchesMixed(decoded, units);
            break;
          case Matcher::kMixed:
            passes = query.MatchesMixed(decoded, units) && query.MatchesPlain(decoded, units);
            break;
          default:
            passes = query.MatchesPlain(decoded, units);
            break;
        }
      }
      if (!passes) continue;
      const uint8_t* parent = database_->Folder(Record::Parent(record));
      // The directory test comes last, so it runs only for names that matched.
      if (!PassesDirectoryFilter(parent)) continue;
      out.PushBack(record);
    }
  }
}

bool CSearch::ApplyResultFilter(const CFilterSettings& settings, FilterMessage* message) {
  *message = FilterMessage();
  // Runs when the database is ready or the results are already filtered, so a second filter
  // narrows the filtered results further.
  if (!database_->ready && !resultsFiltered_) return false;
  FilterLimits limits;
  *message = ValidateFilterSettings(settings, fileResults_.Count(), &limits);
  // With a validation message or no enabled group, the results stay as they are and the caller
  // shows message->text.
  if (message->text || !settings.AnyGroupOn()) return false;
  std::lock_guard<std::recursive_mutex> hold(database_->lock());
  resultsFiltered_ = true;
  // Search refuses to run until LeaveFilteredState sets ready again.
  database_->ready = false;
  if (settings.sizeOn) {
    // With a size group on, every folder result is dropped.
    folderResults_.Reset();
  } else {
    FilterResults<false>(folderResults_, settings, limits);
  }
  FilterResults<true>(fileResults_, settings, limits);
  ShowCount();
  return true;
}

void CSearch::LeaveFilteredState() {
  if (!resultsFiltered_) return;
  resultsFiltered_ = false;
  database_->ready = true;
}

template <bool kFiles>
void CSearch::FilterResults(COutVector& results, const CFilterSettings& settings,
                            const FilterLimits& limits) {
  size_t kept = 0;
  for (size_t i = 0; i < results.Count(); ++i) {
    uint8_t* record = results.At(i);
    // A folder is its own record for the slot; a file uses its parent's key slot and its own
    // record number. A file whose parent is null keeps default details, which are still tested.
    const uint8_t* folder = kFiles ? database_->FileParent(record) : record;
    uint32_t recordNumber =
        kFiles ? FileRecord::RecordNumber(record) : FolderRecord::Key(record) & kRecordNumberMask;
    FileDetails details;
    if (folder) {
      ReadFileDetails(database_, KeySlot(FolderRecord::Key(folder)), recordNumber, settings.sizeOn,
                      &details);
    }
    // Kept records are compacted in place in their order, and Truncate drops the tail.
    if (PassesResultFilter(settings, limits, details)) results.Set(kept++, record);
  }
  results.Truncate(kept);
}

bool CSearch::QueryMatchesName(const char16_t* name, size_t length) const {
  const CQuery& query = queries_[matchCase ? 0 : 1];
  std::u16string text(name, length);
  if (!matchCase) {
    // Folded to match the case-ignoring query, which is compiled for folded text.
    for (char16_t& c : text) c = FoldUnit(c);
  }
  return query.MatchesAll(text.data(), text.size());
}

}  // namespace drawfind
