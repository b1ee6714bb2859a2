#include <fstream>
#include <sstream>
#include <vector>

#include "file_system.h"
#include "profile_file.h"
#include "utf8.h"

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

std::vector<std::string> ReadLines(const std::u16string& path) {
  std::ifstream file(ToUtf8(fs::HostPath(path)), std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  if (!lines.empty() && lines[0].rfind("\xEF\xBB\xBF", 0) == 0) lines[0].erase(0, 3);
  return lines;
}

bool IsSection(const std::string& line, std::string* name) {
  std::string trimmed = Trim(line);
  if (trimmed.size() < 2 || trimmed.front() != '[') return false;
  size_t close = trimmed.find(']');
  if (close == std::string::npos) return false;
  *name = Trim(trimmed.substr(1, close - 1));
  return true;
}

// The key of a "key=value" line, or false for other lines.
bool KeyOf(const std::string& line, std::string* key, std::string* value) {
  size_t equals = line.find('=');
  if (equals == std::string::npos) return false;
  *key = Trim(line.substr(0, equals));
  *value = Trim(line.substr(equals + 1));
  return true;
}

}  // namespace

std::u16string ReadProfileFileString(const std::u16string& path, const std::u16string& section,
                                     const std::u16string& key, const std::u16string& defaultValue,
                                     size_t bufferChars) {
  if (bufferChars == 0) return std::u16string();
  std::string wantedSection = Trim(ToUtf8(section));
  std::string wantedKey = Trim(ToUtf8(key));
  std::u16string result = defaultValue;
  bool inSection = false;
  for (const std::string& line : ReadLines(path)) {
    std::string name, value;
    if (IsSection(line, &name)) {
      inSection = SameName(name, wantedSection);
    } else if (inSection && KeyOf(line, &name, &value) && SameName(name, wantedKey)) {
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
          value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
      }
      result = FromUtf8(value);
      break;
    }
  }
  if (result.size() > bufferChars - 1) result.resize(bufferChars - 1);
  return result;
}

bool WriteProfileFileString(const std::u16string& path, const std::u16string& section,
                            const std::u16string& key, const std::u16string& value) {
  std::string wantedSection = Trim(ToUtf8(section));
  std::string wantedKey = Trim(ToUtf8(key));
  std::string newLine = wantedKey + "=" + ToUtf8(value);
  std::vector<std::string> lines = ReadLines(path);
  bool inSection = false;
  size_t sectionEnd = lines.size();
  bool sectionFound = false;
  bool written = false;
  for (size_t i = 0; i < lines.size() && !written; ++i) {
    std::string name, oldValue;
    if (IsSection(lines[i], &name)) {
      if (inSection) {
        sectionEnd = i;
        break;
      }
      inSection = SameName(name, wantedSection);
      sectionFound = sectionFound || inSection;
    } else if (inSection && KeyOf(lines[i], &name, &oldValue) && SameName(name, wantedKey)) {
      lines[i] = newLine;
      written = true;
    }
  }
  if (!written) {
    if (sectionFound) {
      // After the section's last non-empty line.
      size_t at = sectionEnd;
      while (at > 0 && Trim(lines[at - 1]).empty()) --at;
      lines.insert(lines.begin() + static_cast<long>(at), newLine);
    } else {
      lines.push_back("[" + wantedSection + "]");
      lines.push_back(newLine);
    }
  }
  std::ostringstream text;
  for (const std::string& line : lines) text << line << "\r\n";
  std::ofstream file(ToUtf8(fs::HostPath(path)), std::ios::binary | std::ios::trunc);
  file << text.str();
  return static_cast<bool>(file.flush());
}

}  // namespace gallery
