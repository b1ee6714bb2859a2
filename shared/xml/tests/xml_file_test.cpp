// File reading and writing. Built for both platforms: natively against
// iconv and under Wine against the Windows code page functions, where the
// system code page is 936 as well.
#include "shared/xml/xml_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "shared/base/file.h"
#include "shared/base/text.h"
#include "shared/xml/xml_document.h"

namespace {

namespace fs = std::filesystem;

std::string Narrow(const std::u16string& text) {
  return base::Utf16ToUtf8(text);
}

// Each test works in its own temporary folder, named from a process-wide counter and the test
// name. remove_all first clears leftovers of an earlier run with the same name.
class FileTest : public testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    m_folder =
        fs::temp_directory_path() / ("dx_xml_test_" + std::to_string(counter++) + "_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_folder);
    fs::create_directories(m_folder);
  }
  void TearDown() override {
    std::error_code ignored;
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    fs::remove_all(m_folder, ignored);
  }

  std::u16string Write(const std::string& name, const std::string& bytes) {
    fs::path path = m_folder / name;
    // Binary mode writes the bytes without newline translation.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return path.u16string();
  }
  std::u16string PathOf(const std::string& name) { return (m_folder / name).u16string(); }
  std::string Read(const std::u16string& path) {
    std::ifstream in(fs::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path m_folder;
};

// --- Round trips: the file is written back as it was read ---------------------------

struct RoundTripCase {
  const char* name;
  std::string bytes;
  const char16_t* text;  // the decoded text
  // File flags GetFileFlags should report after loading: the byte-order-mark and byte order found
  // in the file.
  uint32_t flags;
  const char16_t* diagnostics;
};

class RoundTripTest : public FileTest, public testing::WithParamInterface<RoundTripCase> {};

TEST_P(RoundTripTest, LoadsAndSavesTheSameBytes) {
  const RoundTripCase& c = GetParam();
  std::u16string path = Write("in.xml", c.bytes);
  CXmlDocument document;
  EXPECT_TRUE(document.LoadFile(path));
  EXPECT_EQ(Narrow(document.GetText()), Narrow(c.text));
  EXPECT_EQ(document.GetFileFlags(), c.flags);
  EXPECT_EQ(Narrow(document.GetDiagnostics()), Narrow(c.diagnostics));
  std::u16string out = PathOf("out.xml");
  EXPECT_TRUE(document.SaveFile(out));
  // Saving uses the flags and declared encoding from the load, so the saved bytes must equal the
  // bytes read.
  EXPECT_EQ(Read(out), c.bytes);
}

// read lengths count source units after any mark and converted_to lengths count UTF-16 units. The
// GB2312 case is 50 bytes, and its two 2-byte characters become one unit each, giving 48. The
// UTF-8 mark case reads 10 bytes and converts to 8 units, with '中' taking 3 bytes and 1 unit.
INSTANTIATE_TEST_SUITE_P(
    Encodings, RoundTripTest,
    testing::Values(
        RoundTripCase{"Utf8Bom", "\xEF\xBB\xBF<a>\xE4\xB8\xAD</a>", u"<a>中</a>", kUtf8Signature,
                      u"<bom/><read encoding=\"UTF-8\" length=\"10\"/>"
                      u"<converted_to encoding=\"UTF-16\" length=\"8\"/>"},
        RoundTripCase{"Utf16LeBom", std::string("\xFF\xFE<\0a\0/\0>\0", 10), u"<a/>", kUtf16LeFile,
                      u"<bom/><read encoding=\"UTF-16LE\" length=\"4\"/>"},
        RoundTripCase{"Utf16BeBom", std::string("\xFE\xFF\0<\0a\0/\0>\x4E\x2D", 12), u"<a/>中",
                      kUtf16BeFile,
                      u"<bom/><read encoding=\"UTF-16BE\" length=\"5\"/><endian_swap/>"},
        RoundTripCase{"Gb2312Declared",
                      "<?xml version=\"1.0\" encoding=\"GB2312\"?><a>\xD6\xD0\xCE\xC4</a>",
                      u"<?xml version=\"1.0\" encoding=\"GB2312\"?><a>中文</a>", 0,
                      u"<read encoding=\"GB2312\" length=\"50\"/>"
                      u"<converted_to encoding=\"UTF-16\" length=\"48\"/>"},
        RoundTripCase{"NoDeclarationIsUtf8", "<a>\xC3\xA9</a>", u"<a>é</a>", 0,
                      u"<read encoding=\"UTF-8\" length=\"9\"/>"
                      u"<converted_to encoding=\"UTF-16\" length=\"8\"/>"}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

// --- Reading ------------------------------------------------------------------------------

struct ReadCase {
  const char* name;
  std::string bytes;
  const char16_t* text;
  const char16_t* diagnostics;
};

class ReadTest : public FileTest, public testing::WithParamInterface<ReadCase> {};

TEST_P(ReadTest, DecodesAndReports) {
  const ReadCase& c = GetParam();
  std::u16string path = Write("in.xml", c.bytes);
  std::u16string text, diagnostics;
  uint32_t flags = 0;
  // Called directly to see text, diagnostics and flags without a parse.
  EXPECT_TRUE(ReadDecodedFile(path, text, diagnostics, flags));
  EXPECT_EQ(Narrow(text), Narrow(c.text));
  EXPECT_EQ(Narrow(diagnostics), Narrow(c.diagnostics));
}

// encoding="" marks the system code page. <utf8_detection/> appears only when the file does not
// start with "<" and the check runs. Invalid UTF-8 becomes U+FFFD, while a lone "\xC3" under the
// system code page becomes "?". Nul bytes or units are removed after reading, so "NulBytesDropped"
// reads 10 bytes but converts 8. An empty file has no conversion record.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadTest,
    testing::Values(
        // Starts with "<": UTF-8 without running the check, whatever the bytes.
        ReadCase{"LessThanMeansUtf8", "<a>\xFF</a>", u"<a>\uFFFD</a>",
                 u"<read encoding=\"UTF-8\" length=\"8\"/><converted_to encoding=\"UTF-16\" "
                 u"length=\"8\"/>"},
        // Fails the check: the system code page (GBK) decodes it.
        // GBK 0x81 0x40: a lead byte followed by one without the top bit.
        ReadCase{"FailsUtf8CheckUsesSystemCodePage", " <a>\x81\x40</a>", u" <a>丂</a>",
                 u"<read encoding=\"\" length=\"10\"/><utf8_detection/>"
                 u"<converted_to encoding=\"UTF-16\" length=\"9\"/>"},
        ReadCase{"PassesUtf8Check", " <a>\xE4\xB8\xAD</a>", u" <a>中</a>",
                 u"<read encoding=\"UTF-8\" length=\"11\"/><utf8_detection/>"
                 u"<converted_to encoding=\"UTF-16\" length=\"9\"/>"},
        ReadCase{"CutSequenceFailsTheCheck", " \xC3", u" ?",
                 u"<read encoding=\"\" length=\"2\"/><utf8_detection/>"
                 u"<converted_to encoding=\"UTF-16\" length=\"2\"/>"},
        ReadCase{
            "HtmlMetaCharset",
            "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">"
            "</head><body>\xD6\xD0</body></html>",
            u"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">"
            u"</head><body>中</body></html>",
            u"<read encoding=\"gbk\" length=\"106\"/><converted_to encoding=\"UTF-16\" "
            u"length=\"105\"/>"},
        ReadCase{"NulBytesDropped", std::string("<a>\0x\0</a>", 10), u"<a>x</a>",
                 u"<read encoding=\"UTF-8\" length=\"10\"/><nulls_removed count=\"2\"/>"
                 u"<converted_to encoding=\"UTF-16\" length=\"8\"/>"},
        ReadCase{"NulUnitsDropped", std::string("\xFF\xFE<\0\0\0a\0", 8), u"<a",
                 u"<bom/><read encoding=\"UTF-16LE\" length=\"3\"/><nulls_removed count=\"1\"/>"},
        ReadCase{"EmptyFile", "", u"", u"<read encoding=\"\" length=\"0\"/>"}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

TEST_F(FileTest, EmptyFileLoadsAsIllFormed) {
  CXmlDocument document;
  // Reading succeeds, but the empty text is not well formed, and parsing the empty text adds no
  // record of its own.
  EXPECT_FALSE(document.LoadFile(Write("empty.xml", "")));
  EXPECT_EQ(Narrow(document.GetDiagnostics()), "<read encoding=\"\" length=\"0\"/>");
}

TEST_F(FileTest, MissingFileReportsTheSystemError) {
  CXmlDocument document;
  document.SetText(u"<old/>");
  EXPECT_FALSE(document.LoadFile(PathOf("missing.xml")));
  // A failed load clears the old text and leaves only entry 0.
  EXPECT_EQ(document.GetText(), u"");
  EXPECT_EQ(document.EntryCount(), 1);
  std::string diagnostics = Narrow(document.GetDiagnostics());
  EXPECT_EQ(diagnostics.rfind("<file_error msg=\"", 0), 0u) << diagnostics;
  // n is the system error number, and 2 means file not found on both platforms.
  EXPECT_NE(diagnostics.find("\" n=\"2\"/>"), std::string::npos) << diagnostics;  // not found
  EXPECT_EQ(diagnostics.find("msg=\"\""), std::string::npos) << diagnostics;
  // The message keeps no line break.
  EXPECT_EQ(diagnostics.find('\n'), std::string::npos);
}

TEST_F(FileTest, WritingIntoAMissingFolderFails) {
  std::u16string diagnostics;
  uint32_t flags = 0;
  EXPECT_FALSE(WriteEncodedFile(PathOf("no/such/folder.xml"), u"<a/>", diagnostics, flags));
  EXPECT_EQ(Narrow(diagnostics).rfind("<file_error msg=", 0), 0u);
}

TEST_F(FileTest, BuiltDocumentIsSavedAsUtf8WithoutBom) {
  CXmlDocument document;
  document.AddElement(u"root");
  document.EnterElement();
  document.AddElement(u"item", u"中");
  std::u16string path = PathOf("built.xml");
  ASSERT_TRUE(document.SaveFile(path));
  // A document built in memory has no file flags and is saved as UTF-8 without a mark.
  EXPECT_EQ(Read(path), "<root>\r\n<item>\xE4\xB8\xAD</item>\r\n</root>\r\n");
  EXPECT_EQ(Narrow(document.GetDiagnostics()),
            "<converted_from encoding=\"UTF-16\" length=\"33\"/>"
            "<write encoding=\"UTF-8\" length=\"35\"/>");
}

TEST_F(FileTest, FailedSaveKeepsTheOldFile) {
  std::u16string path = Write("keep.xml", "<old/>");
  CXmlDocument document;
  document.AddElement(u"root", u"more text than the disk takes");
  base::SetWriteBudgetForTesting(8);  // the disk fills up after 8 bytes
  bool saved = document.SaveFile(path);
  // The budget is reset at once so that later writes in the process are not cut short.
  base::SetWriteBudgetForTesting(-1);
  EXPECT_FALSE(saved);
  EXPECT_EQ(Read(path), "<old/>");
  std::string diagnostics = Narrow(document.GetDiagnostics());
  EXPECT_NE(diagnostics.find("<file_error msg=\""), std::string::npos) << diagnostics;
  EXPECT_NE(diagnostics.find("\" n=\"112\"/>"), std::string::npos) << diagnostics;  // disk full
  // The failed save leaves no partial or extra file in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()), 1);
}

TEST_F(FileTest, LossIsReportedButTheFileIsWritten) {
  std::u16string diagnostics;
  uint32_t flags = 0;
  std::u16string path = PathOf("latin1.xml");
  EXPECT_TRUE(
      WriteEncodedFile(path, u"<?xml encoding='iso-8859-1'?><a>中</a>", diagnostics, flags));
  EXPECT_NE(Narrow(diagnostics).find("<conversion_loss/>"), std::string::npos);
  EXPECT_EQ(Read(path), "<?xml encoding='iso-8859-1'?><a>?</a>");
}

TEST_F(FileTest, EmptyTextWritesEmptyFile) {
  std::u16string diagnostics;
  uint32_t flags = kUtf8Signature;
  std::u16string path = PathOf("empty.xml");
  EXPECT_TRUE(WriteEncodedFile(path, u"", diagnostics, flags));
  // With the UTF-8 mark flag set, empty text still writes the 3-byte mark.
  EXPECT_EQ(Read(path), "\xEF\xBB\xBF");
  EXPECT_EQ(Narrow(diagnostics), "<bom/><write encoding=\"UTF-8\" length=\"0\"/>");
}

TEST_F(FileTest, ReadingAFileWithoutBomForgetsAnEarlierBom) {
  // A document that once held a UTF-16BE file must not write the next,
  // plain UTF-8 file back as UTF-16BE.
  CXmlDocument document;
  ASSERT_TRUE(document.LoadFile(Write("be.xml", std::string("\xFE\xFF\0<\0a\0/\0>", 10))));
  EXPECT_EQ(document.GetFileFlags(), kUtf16BeFile);
  ASSERT_TRUE(document.LoadFile(Write("plain.xml", "<a/>")));
  // Loading a file without a mark clears the byte-order flags left by the earlier load.
  EXPECT_EQ(document.GetFileFlags(), 0u);
  ASSERT_TRUE(document.SaveFile(PathOf("out.xml")));
  EXPECT_EQ(Read(PathOf("out.xml")), "<a/>");
}

TEST_F(FileTest, OtherFlagsAreKept) {
  std::u16string text, diagnostics;
  uint32_t flags = 0x40000 | kUtf16LeFile;
  ASSERT_TRUE(ReadDecodedFile(Write("a.xml", "<a/>"), text, diagnostics, flags));
  // Only the byte-order flag is cleared; other bits pass through unchanged.
  EXPECT_EQ(flags, 0x40000u);
}

// --- Declared encodings ------------------------------------------------------------------------

struct SniffCase {
  const char16_t* text;
  // Expected encoding name; "" when nothing is declared.
  const char16_t* encoding;
};

class SniffTest : public testing::TestWithParam<SniffCase> {};

TEST_P(SniffTest, FindsDeclaredEncoding) {
  EXPECT_EQ(Narrow(SniffDeclaredEncoding(GetParam().text)), Narrow(GetParam().encoding))
      << Narrow(GetParam().text);
}

// A declaration counts only at offset 0 and is matched without regard to case. Any declaration,
// even one without an encoding, ends the scan, while "<?xml-stylesheet" yields nothing. A meta
// charset counts after a leading comment, but not after the head has closed, in a body, after a
// malformed tag, or after an earlier Content-Type meta without a charset.
INSTANTIATE_TEST_SUITE_P(
    Declarations, SniffTest,
    testing::Values(
        SniffCase{u"<?xml version=\"1.0\" encoding=\"GB2312\"?><a/>", u"GB2312"},
        SniffCase{u"<?XML ENCODING='utf-8'?>", u"utf-8"},
        SniffCase{u"<?xml version=\"1.0\"?><html><meta http-equiv=\"Content-Type\" "
                  u"content=\"text/html; charset=gbk\">",
                  u""},                                // the declaration stops the scan
        SniffCase{u" <?xml encoding=\"gbk\"?>", u""},  // only at offset 0
        SniffCase{u"<?xml-stylesheet href='a'?><?xml encoding='x'?>", u""},
        SniffCase{u"<!-- c --><HTML><HEAD><META HTTP-EQUIV=\"content-type\" "
                  u"CONTENT=\"text/html;Charset=big5\"></HEAD></HTML>",
                  u"big5"},
        SniffCase{u"<html><head></head><meta http-equiv=\"Content-Type\" content=\"charset=gbk\">",
                  u""},
        SniffCase{u"<html><meta name=\"x\"><meta http-equiv=\"Content-Type\" content=\"x\">"
                  u"<meta http-equiv=\"Content-Type\" content=\"charset=gbk\">",
                  u""},  // the first Content-Type meta stops the scan
        SniffCase{u"<body><meta http-equiv=\"Content-Type\" content=\"charset=gbk\">", u""},
        SniffCase{u"<html><1><meta http-equiv=\"Content-Type\" content=\"charset=gbk\">", u""}));

}  // namespace
