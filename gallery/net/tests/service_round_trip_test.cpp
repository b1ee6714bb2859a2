// The layer against our gallery web service: catalogue fetch, package download and
// extraction, and the share upload, through the libcurl transport on loopback.
#include <gtest/gtest.h>

#include "gallery/net/curl_transport.h"
#include "gallery/net/tests/net_test_support.h"
#include "gallery/net/zip_package.h"
#include "tools/gallery_service/gallery_service.h"
#include "tools/gallery_service/gallery_store.h"

namespace gallery {
namespace {

using nettest::CScratchFolder;
using nettest::ReadText;
using nettest::WriteText;

// Returns the text after the first open marker up to the next close marker. It gives empty text
// without an open marker, and the rest of the text without a close marker, since substr clamps the
// oversized length.
std::string Between(const std::string& text, const std::string& open, const std::string& close) {
  size_t start = text.find(open);
  if (start == std::string::npos) return "";
  start += open.size();
  return text.substr(start, text.find(close, start) - start);
}

// Publishes a folder to the store and serves it. Then it fetches the catalogue, downloads and
// unpacks the package, zips it back with an empty password and uploads it. Last, it checks the
// request log and the stored upload.
TEST(ServiceRoundTripTest, CatalogueThenPackageThenShare) {
  CScratchFolder folder;
  std::string drawing = "AC1015" + std::string(2000, 'd');
  WriteText(folder.Path("sources/门窗/平开门/门1.dwg"), drawing);
  galleryservice::CGalleryStore store(folder.Wide("data"));
  // The catalogue checks below expect the published folder's name, 门窗, as the entry name and 1 as
  // its version.
  ASSERT_TRUE(store.Publish(folder.Wide("sources/门窗"), u"", nullptr).published);
  galleryservice::ServiceSettings settings;
  settings.dataFolder = folder.Wide("data");
  settings.logFile = folder.Wide("requests.log");
  galleryservice::CGalleryService service(settings);
  std::string error;
  ASSERT_TRUE(service.Start(&error)) << error;
  // The service's own port is used for every request except the form post, which the resolve entry
  // below redirects.
  std::string base = "http://127.0.0.1:" + std::to_string(service.Port());

  // The form post goes to the default port; the test routes that one to the service.
  CCurlTransport curl({"127.0.0.1:80:127.0.0.1:" + std::to_string(service.Port()), ""});
  std::u16string catalogue;
  // The form body is empty, which the log check expects as Content-Length 0.
  ASSERT_TRUE(curl.PostForm(base::Utf8ToUtf16(base + "/oss/gallery_download_url"), u"", &catalogue));
  std::string markup = base::Utf16ToUtf8(catalogue);
  EXPECT_EQ(Between(markup, "<name>", "</name>"), "门窗") << markup;
  EXPECT_EQ(Between(markup, "<ver>", "</ver>"), "1") << markup;
  std::string url = Between(markup, "<url>", "</url>");
  ASSERT_FALSE(url.empty()) << markup;

  std::u16string zip = folder.Wide("root/门窗.zip");
  ASSERT_TRUE(base::CreateFolders(folder.Wide("root")));
  ASSERT_TRUE(curl.Download(base::Utf8ToUtf16(url), zip, nullptr, 0));
  ASSERT_TRUE(ExtractZip(zip, folder.Wide("root"), nullptr));
  // Comparing with == inside EXPECT_TRUE keeps a failure from printing the 2006-byte drawing.
  EXPECT_TRUE(ReadText(folder.Path("root/门窗/平开门/门1.dwg")) == drawing);

  ASSERT_TRUE(MakeZip(folder.Wide("root/门窗"), folder.Wide("share.zip"), std::u16string()));
  std::u16string reply;
  // The path puts a backslash before the file name. UploadFileName takes the name after the last
  // backslash, and an upload path without one is not sent.
  ASSERT_TRUE(curl.Upload(base::Utf8ToUtf16(base + "/oss/mini_uploadfile?user_id=42"), u"",
                          folder.Wide("") + u"\\share.zip", &reply, nullptr));
  service.Stop();

  // The log is read only after Stop has returned.
  std::string log = ReadText(folder.Path("requests.log"));
  // The service logs each request as it arrived, line ends as "\n".
  EXPECT_NE(log.find("POST /oss/gallery_download_url HTTP/1.1\n"
                     "  Host: 127.0.0.1\n"
                     "  Accept: */*\n"
                     "  Content-Type: application/x-www-form-urlencoded\n"
                     "  Content-Length: 0\n"
                     "body 0\n\nend\n"),
            std::string::npos) << log.substr(0, 2000);
  // libcurl's agent has no space after the colon, unlike the agents of the other transports.
  EXPECT_NE(log.find("User-Agent:TESSEL;charset=utf-8"), std::string::npos);
  EXPECT_NE(log.find("POST /oss/mini_uploadfile?user_id=42 HTTP/1.1"), std::string::npos);
  std::vector<base::FolderEntry> uploads;
  // The upload is stored under the user_id from the query. Its name is not checked, only that it
  // is the single file and matches share.zip byte for byte.
  ASSERT_TRUE(base::ListFolder(folder.Wide("data/uploads/42"), &uploads)) << log.substr(0, 3000);
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(ReadText(folder.Path("data/uploads/42/") + base::Utf16ToUtf8(uploads[0].name)),
            ReadText(folder.Path("share.zip")));
}

}  // namespace
}  // namespace gallery
