// Reads arbitrary bytes as a file, loads it as a document and writes it back.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "shared/base/text.h"
#include "shared/xml/xml_document.h"
#include "shared/xml/xml_file.h"

namespace {

std::u16string TempPath(const char* suffix) {
  return base::Utf8ToUtf16("/tmp/dx_xml_fuzz_" + std::to_string(getpid()) + suffix);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The paths carry the process id, so fuzzer processes running at the same time do not write the
  // same files. They are built once per process.
  static const std::u16string input = TempPath(".in");
  static const std::u16string output = TempPath(".out");
  static const std::string inputNative = base::Utf16ToUtf8(input);
  FILE* file = std::fopen(inputNative.c_str(), "wb");
  // If the file cannot be created, this input is skipped without a finding.
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  std::u16string text, diagnostics;
  uint32_t flags = 0;
  ReadDecodedFile(input, text, diagnostics, flags);
  SniffDeclaredEncoding(text);

  CXmlDocument document;
  document.LoadFile(input);
  document.FindElement();
  document.GetElementText();
  document.SaveFile(output);
  // Reads back what SaveFile wrote, so the decoder also sees the writer's output. All results are
  // ignored; only crashes count.
  ReadDecodedFile(output, text, diagnostics, flags);
  return 0;
}
