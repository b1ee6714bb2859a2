/*
 * Parses and edits initialization text held as UTF-8, line by line. SplitLines cuts the text,
 * IsSection and KeyOf classify each line, and both public functions walk the lines while tracking
 * whether they are inside the wanted section. Only ASCII letters fold when names are matched.
 */
#include "gallery/model/profile_text.h"

#include <vector>

namespace gallery {
namespace {

std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return std::string();
  size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
    char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
    if (x != y) return false;
  }
  return true;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  // A leading UTF-8 mark is skipped. A final newline adds no empty line: a LF b LF gives two
  // lines, and empty text gives none.
  size_t start = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

bool IsSection(const std::string& line, std::string* name) {
  std::string trimmed = Trim(line);
  if (trimmed.size() < 2 || trimmed.front() != '[') return false;
  // Text after the closing bracket is ignored, so "[ Main ] x" names Main.
  size_t close = trimmed.find(']');
  if (close == std::string::npos) return false;
  *name = Trim(trimmed.substr(1, close - 1));
  return true;
}

bool KeyOf(const std::string& line, std::string* key, std::string* value) {
  // The split is at the first '=', so a value may hold '=' itself: "k = a=b" gives key k and value
  // a=b.
  size_t equals = line.find('=');
  if (equals == std::string::npos) return false;
  *key = Trim(line.substr(0, equals));
  *value = Trim(line.substr(equals + 1));
  return true;
}

}  // namespace

bool FindProfileValue(const std::string& text, const std::string& section, const std::string& key,
                      std::string& value) {
  std::string wantedSection = Trim(section);
  std::string wantedKey = Trim(key);
  bool inSection = false;
  for (const std::string& line : SplitLines(text)) {
    std::string name, found;
    if (IsSection(line, &name)) {
      // Every header resets inSection, so a section named twice is searched in both places, and
      // the first matching key wins.
      inSection = SameName(name, wantedSection);
    } else if (inSection && KeyOf(line, &name, &found) && SameName(name, wantedKey)) {
      // Quotes come off only when both ends hold the same quote character; a value with one quote
      // keeps it.
      if (found.size() >= 2 && (found.front() == '"' || found.front() == '\'') &&
          found.back() == found.front()) {
        found = found.substr(1, found.size() - 2);
      }
      value = found;
      return true;
    }
  }
  return false;
}

std::string SetProfileValue(const std::string& text, const std::string& section,
                            const std::string& key, const std::string& value) {
  std::string wantedSection = Trim(section);
  std::string newLine = Trim(key) + "=" + value;
  std::vector<std::string> lines = SplitLines(text);
  bool inSection = false;
  bool sectionFound = false;
  size_t sectionEnd = lines.size();
  bool written = false;
  for (size_t i = 0; i < lines.size() && !written; ++i) {
    std::string name, oldValue;
    if (IsSection(lines[i], &name)) {
      // The first header after the wanted section ends the scan, so only the first occurrence of
      // that section is edited.
      if (inSection) {
        sectionEnd = i;
        break;
      }
      inSection = SameName(name, wantedSection);
      sectionFound = sectionFound || inSection;
    } else if (inSection && KeyOf(lines[i], &name, &oldValue) && SameName(name, Trim(key))) {
      lines[i] = newLine;
      written = true;
    }
  }
  if (!written) {
    if (sectionFound) {
      // After the section's last non-empty line.
      size_t at = sectionEnd;
      while (at > 0 && Trim(lines[at - 1]).empty()) --at;
      // Example: lines [A], x=1, blank, [B], with key y set in A, give sectionEnd 3 and at 2, so
      // y=2 goes after x=1 and the blank line before [B] stays.
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), newLine);
    } else {
      lines.push_back("[" + wantedSection + "]");
      lines.push_back(newLine);
    }
  }
  std::string result;
  // Every line, the last one included, is rejoined with CR LF, so a file with LF-only endings
  // comes back with CR LF.
  for (const std::string& line : lines) result += line + "\r\n";
  return result;
}

}  // namespace gallery
