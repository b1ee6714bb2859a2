// The search driver: compiles the name box into a query, runs the matcher its content selects
// over the folder and file lists, and fills the two result vectors shown as one list (folder
// results first, then file results).
//
// Threads: searches, the result vectors and the switches belong to the window's thread. Journal
// readers change the lists on their own threads, so every pass holds its list lock, and they
// ask whether a change concerns the query through ChangeConcernsQuery, which reads a copy of
// the query under a lock of its own.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "drawfind/database/database.h"
#include "drawfind/search/ascii_automaton.h"
#include "drawfind/search/out_vector.h"
#include "drawfind/search/pair_filter.h"
#include "drawfind/search/query.h"
#include "drawfind/search/result_filter.h"

namespace drawfind {

// What the search tells the window.
class CSearchView {
 public:
  virtual ~CSearchView() = default;
  virtual void ShowStatus(const std::u16string& text) = 0;
  virtual void SetItemCount(size_t count) = 0;
  // The hint asks the person to type a name: the window puts the focus on the name box.
  virtual void FocusNameBox() {}
};

// One row of the directory panel.
struct DirectoryRow {
  bool checked;
  uint32_t key;  // record key of the folder
  bool includeSubfolders;
};

extern const char16_t kSearchHint[];

class CSearch {
 public:
  static constexpr size_t kMaxExtensionIds = 64;

  CSearch(CDatabase* database, CSearchView* view);

  // Switches of the window.
  bool matchCase = false;
  bool searchFolders = true;
  bool searchFiles = true;

  // The directory panel: volume rows first (volumeRows of them), then directory rows.
  void SetDirectoryRows(std::vector<DirectoryRow> rows, size_t volumeRows);

  // Runs the search for the two boxes' texts; `forced` when something other than the name
  // changed. Returns false when it stopped without touching the results.
  bool Search(const std::u16string& name, const std::u16string& extensions, bool forced);

  // Whether a full name (with extension) matches the current query, the one of the current
  // match-case mode that the last search compiled. Any thread.
  bool QueryMatchesName(const char16_t* name, size_t length) const;
  // The journal's test: a change of a folder (or file) concerns the window when folders (files)
  // are searched and its full name matches the current query. Any thread.
  bool ChangeConcernsQuery(bool folder, const char16_t* name, size_t length) const;

  size_t ResultCount() const { return m_folderResults.Count() + m_fileResults.Count(); }
  // Row r: a folder result below the folder count, else a file result.
  uint8_t* ResultAt(size_t row, bool* isFolder) const;
  COutVector& folderResults() { return m_folderResults; }
  COutVector& fileResults() { return m_fileResults; }
  void ShowCount();

  // The directory filter test for a record whose parent folder is `parent`.
  bool PassesDirectoryFilter(const uint8_t* parent) const;

  // The filter button: validates the settings and, when they hold, keeps only the current
  // results that pass, in place and in order, under the database lock; folders go when the size
  // group is on (they have no size). Runs only when the database is ready or the results are
  // already filtered, and some group is on. *message is the box the window shows (no text when
  // none). Filtering turns the database's ready flag off, so that no search replaces the
  // filtered list until LeaveFilteredState.
  bool ApplyResultFilter(const CFilterSettings& settings, FilterMessage* message);
  bool resultsFiltered() const { return m_resultsFiltered; }
  // The name or extension text was edited: the filtered state ends and searching resumes.
  void LeaveFilteredState();

 private:
  struct DirectoryFilter {
    const uint8_t* folder;  // nullptr: the row's key is not in the map (matches nothing)
    bool includeSubfolders;
  };
  enum class Matcher { kNone, kFixed, kStar, kMixed, kPlain, kPlainAscii };
  // What the journal readers test changes against, as the last search left it.
  struct CPublishedQuery {
    CQuery query;
    bool matchCase = false;
    bool searchFolders = true;
    bool searchFiles = true;
  };

  // Step 2; false when no row is checked.
  bool TakeDirectoryFilter();
  // Step 6; returns whether any token was present.
  bool TakeExtensions(const std::u16string& text);
  Matcher Choose(const CQuery& query) const;
  void RunMatcher(const CQuery& query, Matcher matcher);
  template <bool kFiles>
  void PassOf(const CQuery& query, Matcher matcher);
  template <bool kFiles, Matcher kMatcher>
  void Pass(const CQuery& query);
  bool PassesExtensions(const uint8_t* file) const;
  void EmptyResults();
  void Publish(const CQuery& query);
  // Keeps the entries of `results` whose details pass; folder records when !kFiles.
  template <bool kFiles>
  void FilterResults(COutVector& results, const CFilterSettings& settings,
                     const FilterLimits& limits);

  CDatabase* m_database;
  CSearchView* m_view;
  CQuery m_queries[2];  // [0] as typed (match case on), [1] folded
  CQuery m_lastQueries[2];
  // The extension text each mode's last search ran with: a new one runs the search even when
  // the name's query stayed (report.doc -> report.docx).
  std::u16string m_lastExtensions[2];
  mutable std::mutex m_publishedLock;
  CPublishedQuery m_published;
  CAsciiAutomaton m_automaton;
  CPairFilter m_pairFilter;
  COutVector m_folderResults;
  COutVector m_fileResults;
  std::vector<DirectoryRow> m_rows;
  size_t m_volumeRows = 0;
  bool m_directoryFilterOn = false;
  std::vector<DirectoryFilter> m_directoryFilter;
  uint32_t m_extensionIds[kMaxExtensionIds];
  size_t m_extensionCount = 0;
  bool m_resultsFiltered = false;
};

}  // namespace drawfind
