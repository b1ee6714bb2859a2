/*
 * Runs filename searches over the database's folder and file name lists and keeps matching records
 * as results, folders first, then files. It then narrows those results by the size, time and
 * attribute filter. Search normalizes the name and extension text, takes the directory and
 * extension filters, compiles a CQuery, and publishes it with its mode flags under a separate
 * mutex. QueryMatchesName and ChangeConcernsQuery read only that published copy. A run is skipped
 * when both the query and the extension text equal the last ones of the same case mode.
 * ApplyResultFilter clears the database's ready flag until LeaveFilteredState, and Search refuses
 * to run meanwhile.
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
    : m_database(database),
      m_view(view),
      m_folderResults(&database->heap()),
      m_fileResults(&database->heap()) {}

// volumeRows counts the leading rows that stand for whole volumes. It is clamped to the row count,
// so TakeDirectoryFilter never reads past the vector.
void CSearch::SetDirectoryRows(std::vector<DirectoryRow> rows, size_t volumeRows) {
  m_rows = std::move(rows);
  m_volumeRows = std::min(volumeRows, m_rows.size());
}

// Rows below the folder count are folders, and the rest are files. With 3 folders and 2 files, row
// 4 is file 1 and row 5 returns null.
uint8_t* CSearch::ResultAt(size_t row, bool* isFolder) const {
  size_t folders = m_folderResults.Count();
  *isFolder = row < folders;
  if (row < folders) return m_folderResults.At(row);
  return row - folders < m_fileResults.Count() ? m_fileResults.At(row - folders) : nullptr;
}

void CSearch::ShowCount() {
  m_view->ShowStatus(DecimalText(static_cast<long long>(ResultCount())) + u" 个结果!");
  m_view->SetItemCount(ResultCount());
}

bool CSearch::TakeDirectoryFilter() {
  m_directoryFilter.clear();
  // The filter is off only when there is at least one volume row and every volume row is checked
  // with subfolders. With zero volume rows the filter is on.
  bool allVolumes = m_volumeRows > 0;
  for (size_t i = 0; i < m_volumeRows; ++i) {
    allVolumes = allVolumes && m_rows[i].checked && m_rows[i].includeSubfolders;
  }
  m_directoryFilterOn = !allVolumes;
  if (allVolumes) return true;
  bool anyChecked = false;
  // A checked row whose key is missing from the map still counts as checked, but it stores a null
  // folder, which PassesDirectoryFilter skips.
  std::lock_guard<std::recursive_mutex> hold(m_database->folders().lock());
  for (const DirectoryRow& row : m_rows) {
    if (!row.checked) continue;
    anyChecked = true;
    MapEntry* entry = m_database->map().Find(row.key);
    m_directoryFilter.push_back(
        {entry ? m_database->Folder(entry->value) : nullptr, row.includeSubfolders});
  }
  // False when no row is checked; Search then empties the results.
  return anyChecked;
}

bool CSearch::PassesDirectoryFilter(const uint8_t* parent) const {
  if (!m_directoryFilterOn) return true;
  for (const DirectoryFilter& f : m_directoryFilter) {
    if (!f.folder) continue;
    if (!f.includeSubfolders) {
      if (f.folder == parent) return true;
      continue;
    }
    const uint8_t* p = parent;
    // The walk up the parents stops at a null parent or after CDatabase::kMaxDepth steps.
    for (int depth = 0; p && depth < CDatabase::kMaxDepth; ++depth) {
      if (p == f.folder) return true;
      p = m_database->FolderParent(p);
    }
  }
  return false;
}

bool CSearch::TakeExtensions(const std::u16string& text) {
  m_extensionCount = 0;
  bool anyToken = false;
  // Journal readers add extensions (and move the table's arrays) under the file list lock.
  std::lock_guard<std::recursive_mutex> hold(m_database->files().lock());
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
    int32_t id = m_database->exts().Find(token.data(), static_cast<uint32_t>(token.size()));
    if (id < 0 || m_extensionCount == kMaxExtensionIds) continue;
    uint32_t* end = m_extensionIds + m_extensionCount;
    if (std::find(m_extensionIds, end, static_cast<uint32_t>(id)) == end) {
      m_extensionIds[m_extensionCount++] = static_cast<uint32_t>(id);
    }
  }
  return anyToken;
}

bool CSearch::PassesExtensions(const uint8_t* file) const {
  // No ids means no extension filter. Once there are ids, a file without an extension never
  // passes.
  if (m_extensionCount == 0) return true;
  uint32_t id = FileRecord::ExtensionId(file);
  if (id == kNoExtension) return false;
  for (size_t i = 0; i < m_extensionCount; ++i) {
    if (m_extensionIds[i] == id) return true;
  }
  return false;
}

void CSearch::EmptyResults() {
  m_folderResults.Clear();
  m_fileResults.Clear();
  // Both case modes lose their last query and extension text, so the next search in either mode
  // runs.
  for (int mode = 0; mode < 2; ++mode) {
    m_lastQueries[mode].Clear();
    m_lastExtensions[mode].clear();
  }
  ShowCount();
}

void CSearch::Publish(const CQuery& query) {
  // Holds only the compiled query and the three flags that ChangeConcernsQuery and
  // QueryMatchesName need.
  std::lock_guard<std::mutex> hold(m_publishedLock);
  m_published.query = query;
  m_published.matchCase = matchCase;
  m_published.searchFolders = searchFolders;
  m_published.searchFiles = searchFiles;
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
  if (!m_database->ready) return false;
  bool anyDirectory = TakeDirectoryFilter();
  std::u16string name = nameText.substr(0, kMaxNameUnits);
  std::u16string extensions = extensionText;
  // An empty name becomes "*?". With no extensions either, the results, last queries and last
  // extensions are cleared, and the hint is shown instead of listing everything.
  if (name.empty()) name = u"*?";
  if (extensions.empty() && name == u"*?") {
    m_folderResults.Clear();
    m_fileResults.Clear();
    for (int mode = 0; mode < 2; ++mode) {
      m_lastQueries[mode].Clear();
      m_lastExtensions[mode].clear();
    }
    m_view->SetItemCount(0);
    m_view->ShowStatus(kSearchHint);
    m_view->FocusNameBox();
    return true;
  }
  if (extensions.empty()) {
    // With no extension text, the text after the name's last dot becomes the extensions:
    // "report.doc" searches "report" with extension "doc". A trailing dot makes Search return
    // false. "*.doc" or ".doc" becomes "*?" with forced set, so the search runs even when the
    // query and extensions repeat.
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
  // Index 0 holds the match-case query, last query and last extensions, and index 1 the
  // case-ignoring ones.
  const int mode = matchCase ? 0 : 1;
  CQuery& query = m_queries[mode];
  bool satisfiable = query.Compile(name, matchCase);
  // Published before the emptiness checks, so a name change is tested against the newest text even
  // when that text yields no results.
  Publish(query);
  // An unsatisfiable name, typed extensions none of which exist, or no checked directory each give
  // empty results. EmptyResults also clears the last queries, so the next search runs.
  if (!satisfiable || (anyToken && m_extensionCount == 0) || !anyDirectory) {
    EmptyResults();
    return true;
  }
  CQuery& last = m_lastQueries[mode];
  // Both the compiled query and the extension text must repeat for the run to be skipped: "*.doc"
  // then "*.txt" compile the same query but differ in extensions.
  if (!forced && query == last && extensions == m_lastExtensions[mode]) return true;
  last = query;
  m_lastExtensions[mode] = extensions;
  m_folderResults.Reset();
  m_fileResults.Reset();
  RunMatcher(query, Choose(query));
  ShowCount();
  return true;
}

void CSearch::RunMatcher(const CQuery& query, Matcher matcher) {
  if (matcher == Matcher::kNone) return;
  // The automaton may refuse the term set, and the general plain matcher then runs instead.
  if (matcher == Matcher::kPlainAscii && !m_automaton.Build(query.plain(), matchCase)) {
    matcher = Matcher::kPlain;  // more terms than the automaton's set holds
  }
  m_pairFilter.Build(query, !matchCase);
  // The file pass walks folder parent links when a directory filter is in force.
  std::unique_lock<std::recursive_mutex> folderLock(m_database->folders().lock(), std::defer_lock);
  // The lock is held across both passes, and it is recursive, so the folder pass takes it again.
  if (m_directoryFilterOn) folderLock.lock();
  // The folder pass is skipped once an extension filter is set.
  if (searchFolders && m_extensionCount == 0) {
    std::lock_guard<std::recursive_mutex> hold(m_database->folders().lock());
    PassOf<false>(query, matcher);
  }
  if (searchFiles) {
    std::lock_guard<std::recursive_mutex> hold(m_database->files().lock());
    PassOf<true>(query, matcher);
  }
}

// One pass compiled per matcher, so that the loop over the records carries no test of which.
template <bool kFiles>
void CSearch::PassOf(const CQuery& query, Matcher matcher) {
  switch (matcher) {
    case Matcher::kFixed:
      return Pass<kFiles, Matcher::kFixed>(query);
    case Matcher::kStar:
      return Pass<kFiles, Matcher::kStar>(query);
    case Matcher::kMixed:
      return Pass<kFiles, Matcher::kMixed>(query);
    case Matcher::kPlain:
      return Pass<kFiles, Matcher::kPlain>(query);
    case Matcher::kPlainAscii:
      return Pass<kFiles, Matcher::kPlainAscii>(query);
    // kNone runs no pass, leaving the results empty.
    case Matcher::kNone:
      return;
  }
}

template <bool kFiles, CSearch::Matcher kMatcher>
void CSearch::Pass(const CQuery& query) {
  using Record = std::conditional_t<kFiles, FileRecord, FolderRecord>;
  CNameList& list = kFiles ? m_database->files() : m_database->folders();
  COutVector& out = kFiles ? m_fileResults : m_folderResults;
  const bool fold = !matchCase;
  // Cheap rejections by packed length: a name has at most as many units as packed bytes.
  size_t minimum = 0;
  // minimum is the shortest packed length a match could have, taken from the first term of the
  // chosen kind.
  if constexpr (kMatcher == Matcher::kFixed) minimum = query.fixed().size();
  if constexpr (kMatcher == Matcher::kStar) minimum = query.stars().front().Literals();
  if constexpr (kMatcher == Matcher::kMixed) minimum = query.mixed().front().Literals();
  if constexpr (kMatcher == Matcher::kPlain) minimum = EncodeName(query.plain().front()).size();
  if constexpr (kMatcher == Matcher::kPlainAscii) minimum = query.plain().front().size();
  const bool asciiQuery = query.ascii();
  const size_t fixedLength = query.fixed().size();
  char16_t decoded[kMaxPackedName];
  // False in the folder pass, so folder records never reach PassesExtensions.
  const bool filterExtensions = kFiles && m_extensionCount > 0;
  // Local copies, kept in registers: the results written in the loop could alias members.
  const CPairFilter pairFilter = m_pairFilter;
  const bool pairFilterOn = pairFilter.on();
  const bool directoryFilterOn = m_directoryFilterOn;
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
      if (filterExtensions && !PassesExtensions(record)) continue;
      const uint8_t* packed = Record::Name(record);
      // Non-ASCII terms occur only in non-ASCII names; ASCII terms (more than the automaton
      // holds) may occur in any.
      if constexpr (kMatcher == Matcher::kPlain) {
        // For kPlain with any non-ASCII term, pure-ASCII names are skipped.
        if (!asciiQuery && !Record::NonAscii(record)) continue;
      }
      if constexpr (kMatcher == Matcher::kFixed) {
        // For the fixed matcher, an ASCII name goes on only if its packed length equals the fixed
        // text's length; non-ASCII names always go on to the full test.
        if (!Record::NonAscii(record) && length != fixedLength) continue;
      }
      // The pair filter rejects on the packed bytes, before any decoding.
      if (pairFilterOn && !pairFilter.MayMatch(packed, length)) continue;
      bool passes;
      if constexpr (kMatcher == Matcher::kPlainAscii) {
        // Names without non-ASCII units go to MatchesAsciiName, and the rest go to Matches, both
        // on the packed bytes without decoding.
        passes = Record::NonAscii(record) ? m_automaton.Matches(packed, length)
                                          : m_automaton.MatchesAsciiName(packed, length);
      } else {
        // The name is decoded into the stack buffer once, folded when case is ignored. Each
        // matcher checks its own part of the query first and the remaining parts after it.
        size_t units =
            fold ? DecodeNameFolded(packed, length, decoded) : DecodeName(packed, length, decoded);
        if constexpr (kMatcher == Matcher::kFixed) {
          passes = query.MatchesFixed(decoded, units) && query.MatchesPlain(decoded, units) &&
                   query.MatchesStars(decoded, units) && query.MatchesMixed(decoded, units);
        } else if constexpr (kMatcher == Matcher::kStar) {
          passes = query.MatchesStars(decoded, units) && query.MatchesPlain(decoded, units) &&
                   query.MatchesMixed(decoded, units);
        } else if constexpr (kMatcher == Matcher::kMixed) {
          passes = query.MatchesMixed(decoded, units) && query.MatchesPlain(decoded, units);
        } else {
          passes = query.MatchesPlain(decoded, units);
        }
      }
      if (!passes) continue;
      // Parent links are read under the folder list lock, which the search holds whenever a
      // directory filter is in force; without one they are not needed.
      if (directoryFilterOn && !PassesDirectoryFilter(m_database->Folder(Record::Parent(record)))) {
        continue;
      }
      out.PushBack(record);
    }
  }
}

bool CSearch::ApplyResultFilter(const CFilterSettings& settings, FilterMessage* message) {
  *message = FilterMessage();
  // Runs when the database is ready or the results are already filtered, so a second filter
  // narrows the filtered results further.
  if (!m_database->ready && !m_resultsFiltered) return false;
  FilterLimits limits;
  *message = ValidateFilterSettings(settings, m_fileResults.Count(), &limits);
  // With a validation message or no enabled group, the results stay as they are and the caller
  // shows message->text.
  if (message->text || !settings.AnyGroupOn()) return false;
  std::lock_guard<std::recursive_mutex> hold(m_database->lock());
  m_resultsFiltered = true;
  // Search refuses to run until LeaveFilteredState sets ready again.
  m_database->ready = false;
  if (settings.sizeOn) {
    // With a size group on, every folder result is dropped.
    m_folderResults.Reset();
  } else {
    FilterResults<false>(m_folderResults, settings, limits);
  }
  FilterResults<true>(m_fileResults, settings, limits);
  ShowCount();
  return true;
}

void CSearch::LeaveFilteredState() {
  if (!m_resultsFiltered) return;
  m_resultsFiltered = false;
  m_database->ready = true;
}

template <bool kFiles>
void CSearch::FilterResults(COutVector& results, const CFilterSettings& settings,
                            const FilterLimits& limits) {
  size_t kept = 0;
  for (size_t i = 0; i < results.Count(); ++i) {
    uint8_t* record = results.At(i);
    // A folder is its own record for the slot; a file uses its parent's key slot and its own
    // record number. A file whose parent is null keeps default details, which are still tested.
    const uint8_t* folder = kFiles ? m_database->FileParent(record) : record;
    uint32_t recordNumber =
        kFiles ? FileRecord::RecordNumber(record) : FolderRecord::Key(record) & kRecordNumberMask;
    FileDetails details;
    if (folder) {
      ReadFileDetails(m_database, KeySlot(FolderRecord::Key(folder)), recordNumber, settings.sizeOn,
                      &details);
    }
    // Kept records are compacted in place in their order, and Truncate drops the tail.
    if (PassesResultFilter(settings, limits, details)) results.Set(kept++, record);
  }
  results.Truncate(kept);
}

bool CSearch::QueryMatchesName(const char16_t* name, size_t length) const {
  // Reads only the published query and case mode, so the test never touches the query array that
  // Search compiles into.
  std::lock_guard<std::mutex> hold(m_publishedLock);
  std::u16string text(name, length);
  // Folded to match a query published for the case-ignoring mode.
  if (!m_published.matchCase) {
    for (char16_t& c : text) c = FoldUnit(c);
  }
  return m_published.query.MatchesAll(text.data(), text.size());
}

bool CSearch::ChangeConcernsQuery(bool folder, const char16_t* name, size_t length) const {
  {
    std::lock_guard<std::mutex> hold(m_publishedLock);
    // False at once when the published settings do not search this kind of item. The lock is
    // released before QueryMatchesName takes it again, since std::mutex is not recursive.
    if (folder ? !m_published.searchFolders : !m_published.searchFiles) return false;
  }
  return QueryMatchesName(name, length);
}

}  // namespace drawfind
