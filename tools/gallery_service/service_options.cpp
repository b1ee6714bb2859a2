/*
 * Turns the words after "serve" or "publish" into option structs. Both parsers read flag and value
 * pairs into a local struct and move it into *options only after every check passes. So on false
 * the caller's struct is unchanged, and *error names the first problem. A serve flag that matches
 * no fixed option is tried as a fault rule, with its leading "--" removed to give the rule's kind.
 * kUsage holds the text describing both commands.
 */
#include "tools/gallery_service/service_options.h"

#include "shared/base/text.h"

namespace galleryservice {

const char kUsage[] =
    "usage: gallery-service serve --data DIR [--address A] [--port N] [--port-file FILE]\n"
    "                             [--log FILE] [--upload-cap BYTES] [--public-url URL]\n"
    "                             [--tls-cert FILE --tls-key FILE] [--threads N]\n"
    "                             [--fail P[=AGENT]] [--unavailable P[=AGENT]] [--reject P=AGENT]\n"
    "                             [--reset P[=AGENT]] [--cut P[=AGENT]] [--slow P=BYTES_PER_SECOND]\n"
    "       gallery-service publish LIBRARY_FOLDER --data DIR [--name NAME] [--describe TEXT]\n";

namespace {

// Accepts only digits, with no sign or blanks. The 18-digit bound keeps result*10 inside int64
// before the range check, so "65536" for a port is parsed and then rejected by the maximum.
bool ParseNumber(const std::string& text, int64_t minimum, int64_t maximum, int64_t* value) {
  if (text.empty() || text.size() > 18) return false;
  int64_t result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + (c - '0');
  }
  if (result < minimum || result > maximum) return false;
  *value = result;
  return true;
}

// Text from the command line: UTF-8 as the shell gives it.
bool ToText(const std::string& argument, std::u16string* text) {
  // Rejects invalid UTF-8 and empty text alike, so an empty --data value fails here.
  return base::Utf8ToUtf16Strict(argument, text) && !text->empty();
}

}  // namespace

bool ParseServeOptions(const std::vector<std::string>& arguments, ServeOptions* options,
                       std::string* error) {
  ServeOptions parsed;
  ServiceSettings& settings = parsed.settings;
  // Every option takes a value, so the index moves two words at a time. An option left alone at
  // the end gets "missing value".
  for (size_t i = 0; i < arguments.size(); i += 2) {
    const std::string& option = arguments[i];
    if (i + 1 >= arguments.size()) {
      *error = "missing value after " + option;
      return false;
    }
    const std::string& value = arguments[i + 1];
    int64_t number = 0;
    FaultRule rule;
    bool ok = true;
    if (option == "--data") {
      ok = ToText(value, &settings.dataFolder);
    } else if (option == "--address") {
      settings.address = value;
      // Only an empty address is refused at this point.
      ok = !value.empty();
    } else if (option == "--port") {
      ok = ParseNumber(value, 0, 65535, &number);
      settings.port = static_cast<int>(number);
    } else if (option == "--port-file") {
      ok = ToText(value, &parsed.portFile);
    } else if (option == "--log") {
      ok = ToText(value, &settings.logFile);
    } else if (option == "--upload-cap") {
      // The cap may range from 0 to 2^40 = 1,099,511,627,776 bytes.
      ok = ParseNumber(value, 0, int64_t(1) << 40, &settings.uploadCap);
    } else if (option == "--public-url") {
      settings.publicUrl = value;
      ok = value.rfind("http://", 0) == 0 || value.rfind("https://", 0) == 0;
    } else if (option == "--tls-cert") {
      // Certificate and key are not checked one by one; whether they are paired is checked once
      // after the loop.
      settings.tlsCertificate = value;
    } else if (option == "--tls-key") {
      settings.tlsKey = value;
    } else if (option == "--threads") {
      ok = ParseNumber(value, 1, 256, &number);
      settings.threads = static_cast<int>(number);
    } else if (option.rfind("--", 0) == 0 && ParseFaultRule(option.substr(2), value, &rule)) {
      settings.rules.push_back(std::move(rule));
    } else {
      *error = "unknown option or bad rule: " + option + " " + value;
      return false;
    }
    if (!ok) {
      *error = "bad value for " + option + ": " + value;
      return false;
    }
  }
  // Checked after the loop, so --data may appear anywhere in the list.
  if (settings.dataFolder.empty()) {
    *error = "--data is required";
    return false;
  }
  // Only one of the two given is an error; neither or both pass.
  if (settings.tlsCertificate.empty() != settings.tlsKey.empty()) {
    *error = "--tls-cert and --tls-key go together";
    return false;
  }
  *options = std::move(parsed);
  return true;
}

bool ParsePublishOptions(const std::vector<std::string>& arguments, PublishOptions* options,
                         std::string* error) {
  PublishOptions parsed;
  // The library folder is positional and must come first; the flag pairs start at index 1.
  if (arguments.empty() || !ToText(arguments[0], &parsed.libraryFolder)) {
    *error = "publish needs the library folder";
    return false;
  }
  for (size_t i = 1; i < arguments.size(); i += 2) {
    const std::string& option = arguments[i];
    if (i + 1 >= arguments.size()) {
      *error = "missing value after " + option;
      return false;
    }
    const std::string& value = arguments[i + 1];
    bool ok = true;
    if (option == "--data") {
      ok = ToText(value, &parsed.dataFolder);
    } else if (option == "--name") {
      ok = ToText(value, &parsed.name);
    } else if (option == "--describe") {
      // Unlike --name, an empty description is accepted. hasDescribe tells an empty --describe
      // apart from no --describe at all.
      parsed.hasDescribe = true;
      ok = base::Utf8ToUtf16Strict(value, &parsed.describe);
    } else {
      *error = "unknown option: " + option;
      return false;
    }
    if (!ok) {
      *error = "bad value for " + option;
      return false;
    }
  }
  if (parsed.dataFolder.empty()) {
    *error = "--data is required";
    return false;
  }
  *options = std::move(parsed);
  return true;
}

}  // namespace galleryservice
