// The service over the wire, as the gallery and its network tests use it.
#include "tools/gallery_service/gallery_service.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <fstream>

#include "shared/base/file.h"
#include "shared/base/text.h"
#include "tools/gallery_service/tests/service_fixture.h"
#include "shared/xml/xml_document.h"

namespace galleryservice::testing {
namespace {

struct CatalogueItem {
  std::u16string name, url, ver, size, describe;
};

// Reads the catalogue as the gallery does: "root", then each "item" and its children.
std::vector<CatalogueItem> ReadCatalogue(const std::string& body) {
  // Children missing from an item leave their fields empty, which the Mech item's empty describe
  // relies on.
  CXmlDocument document;
  EXPECT_TRUE(document.SetText(base::Utf8ToUtf16(body))) << base::Utf16ToUtf8(document.GetDiagnostics());
  std::vector<CatalogueItem> items;
  if (!document.FindElement(u"root") || !document.EnterElement()) return items;
  while (document.FindElement(u"item")) {
    CatalogueItem item;
    std::u16string* fields[] = {&item.name, &item.url, &item.ver, &item.size, &item.describe};
    const char16_t* names[] = {u"name", u"url", u"ver", u"size", u"describe"};
    for (int i = 0; i < 5; ++i) {
      if (document.FindChildElement(names[i])) *fields[i] = document.GetChildText();
    }
    items.push_back(item);
  }
  return items;
}

struct SearchItem {
  std::u16string filename, classify, subclass, downloadUrl, size;
};

// Search results carry their values as attributes of each item, unlike the catalogue's child
// elements.
std::vector<SearchItem> ReadSearch(const std::string& body) {
  CXmlDocument document;
  EXPECT_TRUE(document.SetText(base::Utf8ToUtf16(body)));
  std::vector<SearchItem> items;
  if (!document.FindElement(u"root") || !document.EnterElement()) return items;
  while (document.FindElement(u"item")) {
    items.push_back({document.GetAttribute(u"filename"), document.GetAttribute(u"classify"),
                     document.GetAttribute(u"subclass"), document.GetAttribute(u"download_url"),
                     document.GetAttribute(u"size")});
  }
  return items;
}

// The path of an address the service handed out, escaped the way two of the gallery's
// transports send it (UTF-8, lower-case hexadecimal).
std::string EscapedPath(const std::u16string& url, const std::string& base) {
  // Drops the base URL's length from the front, leaving the path.
  std::string path = base::Utf16ToUtf8(url).substr(base.size());
  std::string escaped;
  for (unsigned char c : path) {
    // "/" and other ASCII pass through, so the path keeps its structure. "M8 bolt" becomes
    // "M8%20bolt", and each byte of a non-ASCII character becomes its own lower-case "%xx".
    if (c < 0x80 && c != ' ') {
      escaped += char(c);
    } else {
      // Room for "%xx" and the terminating NUL.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02x", c);
      escaped += hex;
    }
  }
  return escaped;
}

// Chinese names, an upper-case extension and an ASCII name containing "men" feed the case and
// encoding checks of the search test.
const LibraryShape kBuilding = {{"门窗", {"单开门.dwg", "双开门.dwg", "Window-A.DWG"}},
                                {"家具", {"办公桌.dwg", "men-chair.dwg"}}};
// The blank in "M8 bolt.dwg" is sent raw, escaped and as "+".
const LibraryShape kMechanics = {{"Bolts", {"M8 bolt.dwg", "nut.dwg"}}};

TEST_F(ServiceTest, CatalogueListsThePublishedLibrariesAndServesTheirPackages) {
  // The description holds XML-special characters, so the equality at 646 holds only if the service
  // escapes them and the parser restores them.
  Publish("建筑", kBuilding, "门窗与家具 <常用> & more");
  Publish("Mech", kMechanics);
  // Publishing Mech again raises its version to 2 instead of adding a third item.
  Publish("Mech", kMechanics);
  auto service = StartService();
  // WinHTTP's verb as it writes it, an empty urlencoded form.
  Reply reply = SendRaw(service->Port(), RequestBytes("Post", "/oss/gallery_download_url",
                                                      "Content-Type: application/x-www-form-urlencoded\r\n"));
  ASSERT_EQ(reply.status, 200);
  std::vector<CatalogueItem> items = ReadCatalogue(reply.body);
  ASSERT_EQ(items.size(), 2u);
  const std::string base = service->BaseUrl();
  // The test expects Mech before 建筑.
  EXPECT_EQ(items[0].name, u"Mech");
  EXPECT_EQ(items[0].ver, u"2");
  EXPECT_EQ(items[0].url, base::Utf8ToUtf16(base) + u"/packages/Mech.zip");
  EXPECT_EQ(items[0].describe, u"");
  EXPECT_EQ(items[1].name, u"建筑");
  EXPECT_EQ(items[1].ver, u"1");
  EXPECT_EQ(items[1].describe, u"门窗与家具 <常用> & more");

  for (const CatalogueItem& item : items) {
    // Packages are stored per version, but the address names none; the file read here must be what
    // that address serves.
    std::string package = ReadFileBytes(Path("data/packages/" + base::Utf16ToUtf8(item.name) + "/" +
                                             base::Utf16ToUtf8(item.ver) + ".zip"));
    EXPECT_EQ(base::Utf16ToUtf8(item.size), std::to_string(package.size()));
    // Escaped (WinINet, libcurl) and raw UTF-8 (WinHTTP) paths reach the same package.
    for (const std::string& path : {EscapedPath(item.url, base), base::Utf16ToUtf8(item.url).substr(base.size())}) {
      Reply download = SendRaw(service->Port(), RequestBytes("GET", path));
      EXPECT_EQ(download.status, 200) << path;
      EXPECT_EQ(download.body, package) << path;
    }
  }
  // The escaped slash decodes to a path with "..", which must be answered 404 rather than served.
  EXPECT_EQ(SendRaw(service->Port(), RequestBytes("GET", "/packages/Nothing.zip")).status, 404);
  EXPECT_EQ(SendRaw(service->Port(), RequestBytes("GET", "/packages/..%2fMech.zip")).status, 404);
}

TEST_F(ServiceTest, SearchFindsBlockNamesAndTheirAddressesServeTheDrawings) {
  Publish("建筑", kBuilding);
  Publish("Mech", kMechanics);
  auto service = StartService();
  struct Case {
    std::string query;  // as it arrives in the request line
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"search_content=%E9%97%A8&excepts=", {"单开门.dwg", "双开门.dwg"}},  // 门, escaped UTF-8
      {"search_content=\xC3\xC5&excepts=", {"单开门.dwg", "双开门.dwg"}},   // 门 in code page 936
      {"search_content=MEN&excepts=", {"men-chair.dwg"}},                  // ASCII without case
      {"search_content=window&excepts=", {"Window-A.DWG"}},
      {"search_content=M8 bolt&excepts=", {"M8 bolt.dwg"}},                // a raw blank
      {"search_content=M8+bolt&excepts=", {"M8 bolt.dwg"}},
      {"search_content=dwg&excepts=", {}},                                 // names, not extensions
      {"search_content=&excepts=", {}},
      {"search_content=Mech&excepts=", {}},                                // library names are not searched
      {"search_content=n&excepts=", {"nut.dwg", "men-chair.dwg", "Window-A.DWG"}},
      {"search_content=n&excepts=%E5%BB%BA%E7%AD%91", {"nut.dwg"}},
  };
  // The query travels in the target of a bodyless Post, as in the catalogue test.
  for (const Case& c : cases) {
    Reply reply = SendRaw(service->Port(), RequestBytes("Post", "/gallery/search_gallery?" + c.query));
    ASSERT_EQ(reply.status, 200) << c.query;
    std::vector<std::string> files;
    for (const SearchItem& item : ReadSearch(reply.body)) files.push_back(base::Utf16ToUtf8(item.filename));
    EXPECT_EQ(files, c.files) << c.query;
  }

  // This query matches exactly one block, whose source path is read below.
  Reply reply = SendRaw(service->Port(),
                        RequestBytes("Post", "/gallery/search_gallery?search_content=%E5%8D%95&excepts="));
  std::vector<SearchItem> items = ReadSearch(reply.body);
  ASSERT_EQ(items.size(), 1u);
  const std::string source = ReadFileBytes(Path("sources/建筑/门窗/单开门.dwg"));
  EXPECT_EQ(items[0].classify, u"建筑");
  EXPECT_EQ(items[0].subclass, u"门窗");
  EXPECT_EQ(items[0].size, base::Utf8ToUtf16(std::to_string(source.size())));
  // The address joins base URL, library, category and file name, unescaped.
  EXPECT_EQ(items[0].downloadUrl, base::Utf8ToUtf16(service->BaseUrl()) + u"/blocks/建筑/门窗/单开门.dwg");
  // Sent escaped, as two of the transports send it.
  Reply drawing = SendRaw(service->Port(), RequestBytes("GET", EscapedPath(items[0].downloadUrl, service->BaseUrl())));
  EXPECT_EQ(drawing.status, 200);
  EXPECT_EQ(drawing.body, source);
  // A missing file, a ".." segment, a category with no file, and escaped dots are all answered
  // 404.
  for (const char* path : {"/blocks/建筑/门窗/无.dwg", "/blocks/建筑/../建筑/门窗/单开门.dwg",
                           "/blocks/建筑/门窗", "/blocks/%2e%2e/门窗/单开门.dwg"}) {
    EXPECT_EQ(SendRaw(service->Port(), RequestBytes("GET", path)).status, 404) << path;
  }
}

// A share upload exactly as the gallery's WinHTTP transport writes it.
std::string ShareBody(const std::string& fileName, const std::string& content) {
  // kShareType must name this same boundary. The form carries an empty parent_dir part and then
  // the file part.
  const std::string boundary = "---------------------------9f8l4g924h1Ei7Zmy8w";
  return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"parent_dir\"\r\n\r\n\r\n--" +
         boundary + "\r\nContent-Disposition: form-data; name=\"file\";filename=\"" + fileName +
         "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content + "\r\n--" + boundary + "--\r\n";
}
const std::string kShareType =
    "Content-Type: multipart/form-data; boundary=---------------------------9f8l4g924h1Ei7Zmy8w\r\n";

TEST_F(ServiceTest, UploadsAreStoredPerUserUpToTheCap) {
  ServiceSettings settings;
  settings.uploadCap = 1000;
  auto service = StartService(settings);
  // Equal to the content of the first, accepted case; compared with the stored file at 752.
  const std::string archive(1000, 'z');
  struct Case {
    std::string target, fileName;
    size_t size;
    int status;
  };
  // The 1000-byte file travels in a body longer than 1000 bytes and is still accepted, so the cap
  // is measured on the file and not on the body. Cases 3 to 5 lack a usable user or file name.
  const Case cases[] = {
      {"/oss/mini_uploadfile?user_id=42", "其他_Share.zip", 1000, 200},
      {"/oss/mini_uploadfile?user_id=42", "big.zip", 1001, 413},
      {"/oss/mini_uploadfile?user_id=..", "a.zip", 10, 400},
      {"/oss/mini_uploadfile?user_id=7", "..\\..\\a.zip", 10, 400},
      {"/oss/mini_uploadfile", "a.zip", 10, 400},
  };
  for (const Case& c : cases) {
    Reply reply = SendRaw(service->Port(), RequestBytes("Post", c.target, kShareType,
                                                        ShareBody(c.fileName, std::string(c.size, 'z'))));
    EXPECT_EQ(reply.status, c.status) << c.fileName;
  }
  // A body far over the cap is refused before it is read.
  Reply huge = SendRaw(service->Port(), RequestBytes("Post", "/oss/mini_uploadfile?user_id=42",
                                                     kShareType, std::string(300000, 'z')));
  EXPECT_EQ(huge.status, 413);

  std::vector<std::string> stored;
  // Only user 42's folder and its one file exist, so refused and bad uploads left nothing behind.
  for (const auto& entry : stdfs::recursive_directory_iterator(Path("data/uploads"))) {
    stored.push_back(stdfs::relative(entry.path(), Path("data/uploads")).string());
  }
  EXPECT_EQ(stored, (std::vector<std::string>{"42", "42/其他_Share.zip"}));
  EXPECT_EQ(ReadFileBytes(Path("data/uploads/42/其他_Share.zip")), archive);
}

TEST_F(ServiceTest, LogHoldsEachRequestAsItArrived) {
  auto service = StartService();
  // The length is given because the NUL would otherwise end the string after six bytes.
  const std::string body("a=1&b=\0\xff", 8);
  const std::string request =
      "Post /gallery/search_gallery?search_content=\xe4\xb8\xad 1&excepts= HTTP/1.0\r\n"
      "User-Agent:TESSEL;charset=utf-8\r\n"
      "Content-Type:  application/x-www-form-urlencoded\r\n"
      "Content-Length: 8\r\n\r\n" + body;
  // The target holds a raw blank, and the headers have no blank or two blanks after the colon; all
  // are logged as they came.
  ASSERT_EQ(SendRaw(service->Port(), request).status, 200);
  // Bare "\n" line ends are logged the same as "\r\n".
  ASSERT_EQ(SendRaw(service->Port(), "GET /nothing HTTP/1.1\nHost: x\n\n").status, 404);
  // A request without a body still gets "body 0" and its empty body line.
  EXPECT_EQ(ReadLog(),
            "Post /gallery/search_gallery?search_content=\xe4\xb8\xad 1&excepts= HTTP/1.0\n"
            "  User-Agent:TESSEL;charset=utf-8\n"
            "  Content-Type:  application/x-www-form-urlencoded\n"
            "  Content-Length: 8\n"
            "body 8\n" + body + "\nend\n"
            "GET /nothing HTTP/1.1\n"
            "  Host: x\n"
            "body 0\n\nend\n");
}

TEST_F(ServiceTest, FaultRulesMisbehaveForTheirPathsAndAgents) {
  Publish("Mech", kMechanics);
  const std::string package = ReadFileBytes(Path("data/packages/Mech/1.zip"));
  ServiceSettings settings;
  FaultRule rule;
  // The kind and the text are passed apart, as the command line gives them after stripping "--".
  ASSERT_TRUE(ParseFaultRule("cut", "/packages/", &rule));
  settings.rules.push_back(rule);
  ASSERT_TRUE(ParseFaultRule("reject", "/oss/=TESSEL;charset=utf-8", &rule));
  settings.rules.push_back(rule);
  auto service = StartService(settings);
  // Written after the service started. The line "not a rule" does not stop the other lines from
  // applying.
  std::ofstream(Path("data/faults.txt")) << "# for the transport tests\n"
                                         << "fail /gallery/=-\n"
                                         << "unavailable /gallery/search_gallery\n"
                                         << "reset /oss/mini_uploadfile=TESSELPOST\n"
                                         << "not a rule\n";
  struct Case {
    std::string method, target, agent;
    int status;  // 0: no answer at all
  };
  // Rules from the command line and from the file combine: reject answers only its own agent with
  // 403, fail "=-" answers only the agentless request with 500, unavailable 503 catches the agent
  // fail skips, and reset gives no answer at all.
  const Case cases[] = {
      {"Post", "/oss/gallery_download_url", "User-Agent: TESSEL;charset=utf-8\r\n", 403},
      {"Post", "/oss/gallery_download_url", "User-Agent: Raw HTML Reader\r\n", 200},
      {"Post", "/oss/gallery_download_url", "", 200},
      {"Post", "/gallery/search_gallery?search_content=a", "", 500},
      {"Post", "/gallery/search_gallery?search_content=a", "User-Agent: TESSELPOST SESSION\r\n", 503},
      {"Post", "/oss/mini_uploadfile?user_id=1", "User-Agent: TESSELPOST\r\n", 0},
  };
  for (const Case& c : cases) {
    Reply reply = SendRaw(service->Port(), RequestBytes(c.method, c.target, c.agent));
    EXPECT_EQ(reply.answered, c.status != 0) << c.target << " " << c.agent;
    EXPECT_EQ(reply.status, c.status) << c.target << " " << c.agent;
  }
  // The cut rule sends a 200 and the whole length, but only the first half of the bytes.
  Reply cut = SendRaw(service->Port(), RequestBytes("GET", "/packages/Mech.zip"));
  EXPECT_EQ(cut.status, 200);
  EXPECT_EQ(cut.announced, static_cast<int64_t>(package.size()));
  EXPECT_EQ(cut.body, package.substr(0, package.size() / 2));

  // The control file is read for every request: a new rule applies at once, and an old one
  // goes with it.
  std::ofstream(Path("data/faults.txt")) << "slow /blocks/=20000\n";
  // Timing starts before the send, so it covers the whole paced transfer; 10000 bytes at 20000 per
  // second would take at least 0.5 s.
  auto start = std::chrono::steady_clock::now();
  Reply slow = SendRaw(service->Port(), RequestBytes("GET", "/blocks/Mech/Bolts/nut.dwg"));
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(slow.status, 200);
  EXPECT_EQ(slow.body, ReadFileBytes(Path("sources/Mech/Bolts/nut.dwg")));
  // Paced bytes cannot arrive sooner than their rate allows.
  EXPECT_GE(elapsed, std::chrono::microseconds(slow.body.size() * 1000000 / 20000));
  // The fail rule left the file, so the agentless search is answered 200 again.
  EXPECT_EQ(SendRaw(service->Port(), RequestBytes("Post", "/gallery/search_gallery?search_content=a")).status, 200);
}

TEST_F(ServiceTest, TwoInstancesOnOneStoreGiveTheSameAnswers) {
  ServiceSettings settings;
  // The public URL ends in a slash, yet the catalogue address at 837 has a single slash before
  // "packages".
  settings.publicUrl = "http://gallery.example/";
  auto first = StartService(settings);
  auto second = StartService(settings);
  // Both instances started before this library existed, so they must pick it up from the store.
  Publish("建筑", kBuilding);  // published while both run
  auto ask = [](CGalleryService& service, const std::string& target) {
    return SendRaw(service.Port(), RequestBytes("Post", target)).body;
  };
  const std::string search = "/gallery/search_gallery?search_content=%E9%97%A8&excepts=";
  const std::string catalogue = "/oss/gallery_download_url";
  EXPECT_EQ(ReadCatalogue(ask(*first, catalogue)).at(0).url, u"http://gallery.example/packages/建筑.zip");
  EXPECT_EQ(ask(*first, search), ask(*second, search));
  EXPECT_EQ(ReadSearch(ask(*second, search)).size(), 2u);

  // Version 2 holds only one door, so the search drops from two results to one on both instances.
  Publish("建筑", {{"门窗", {"推拉门.dwg"}}});
  EXPECT_EQ(ask(*second, catalogue), ask(*first, catalogue));
  EXPECT_EQ(ReadCatalogue(ask(*first, catalogue)).at(0).ver, u"2");
  EXPECT_EQ(ReadSearch(ask(*first, search)).size(), 1u);
  EXPECT_EQ(ask(*first, search), ask(*second, search));

  // What one instance stores, the other serves from.
  SendRaw(first->Port(), RequestBytes("Post", "/oss/mini_uploadfile?user_id=5", kShareType,
                                      ShareBody("a.zip", "PK")));
  EXPECT_EQ(ReadFileBytes(Path("data/uploads/5/a.zip")), "PK");
}

TEST_F(ServiceTest, RequestsServedAtTheSameTimeAllGetWholeAnswers) {
  Publish("建筑", kBuilding);
  auto service = StartService();
  const std::string package = ReadFileBytes(Path("data/packages/建筑/1.zip"));
  const std::string search = "/gallery/search_gallery?search_content=%E9%97%A8&excepts=";
  // 8 clients times 6 rounds times 3 requests gives the 144 log blocks counted at the end.
  constexpr int kClients = 8, kRounds = 6;
  std::vector<std::thread> clients;
  std::atomic<int> wrong{0};
  for (int client = 0; client < kClients; ++client) {
    clients.emplace_back([&, client] {
      for (int round = 0; round < kRounds; ++round) {
        Reply download = SendRaw(service->Port(), RequestBytes("GET", "/packages/%E5%BB%BA%E7%AD%91.zip"));
        Reply found = SendRaw(service->Port(), RequestBytes("Post", search));
        Reply stored = SendRaw(service->Port(),
                               RequestBytes("Post", "/oss/mini_uploadfile?user_id=" + std::to_string(client),
                                            kShareType, ShareBody("s.zip", std::string(round + 1, 'z'))));
        // Mech's names contain no 门, so a whole index always returns both 建筑 doors; fewer means a
        // partly read index.
        if (download.body != package || ReadSearch(found.body).size() < 2 || stored.status != 200) ++wrong;
      }
    });
  }
  // Packages change while the searches run: every instance of the index must stay whole.
  Publish("Mech", kMechanics);
  Publish("Mech", kMechanics);
  for (std::thread& client : clients) client.join();
  EXPECT_EQ(wrong, 0);
  const std::string log = ReadLog();
  size_t logged = 0;
  // Each block ends in "\nend\n"; stepping 5 past each hit counts every block once.
  for (size_t at = 0; (at = log.find("\nend\n", at)) != std::string::npos; at += 5) ++logged;
  EXPECT_EQ(logged, size_t(kClients * kRounds * 3));
}

// A self-signed certificate for 127.0.0.1, written as PEM files.
void WriteCertificate(const stdfs::path& certificateFile, const stdfs::path& keyFile) {
  // An EC key on curve P-256 serves as both the certificate's key and its signer.
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* certificate = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
  // Valid from a minute back, so a certificate made just now is already valid, until one day
  // ahead.
  X509_gmtime_adj(X509_getm_notBefore(certificate), -60);
  X509_gmtime_adj(X509_getm_notAfter(certificate), 86400);
  X509_set_pubkey(certificate, key);
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Issuer equals subject, making the certificate self-signed.
  X509_set_issuer_name(certificate, name);
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* names =
      X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  X509_add_ext(certificate, names, -1);
  X509_EXTENSION_free(names);
  X509_sign(certificate, key, EVP_sha256());
  FILE* file = std::fopen(certificateFile.c_str(), "w");
  PEM_write_X509(file, certificate);
  std::fclose(file);
  file = std::fopen(keyFile.c_str(), "w");
  PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(file);
  X509_free(certificate);
  EVP_PKEY_free(key);
}

TEST_F(ServiceTest, HttpsServesWithTheGivenCertificateAndOnlyToClientsThatTrustIt) {
  Publish("Mech", kMechanics);
  WriteCertificate(Path("cert.pem"), Path("key.pem"));
  ServiceSettings settings;
  settings.tlsCertificate = Path("cert.pem").string();
  settings.tlsKey = Path("key.pem").string();
  auto service = StartService(settings);
  // Given a certificate and key, the service serves https.
  EXPECT_EQ(service->BaseUrl().rfind("https://127.0.0.1:", 0), 0u);

  httplib::SSLClient trusting("127.0.0.1", service->Port());
  // This client trusts only the certificate written above.
  trusting.set_ca_cert_path(Path("cert.pem").c_str());
  trusting.enable_server_certificate_verification(true);
  auto answer = trusting.Post("/oss/gallery_download_url", "", "application/x-www-form-urlencoded");
  ASSERT_TRUE(answer) << httplib::to_string(answer.error());
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(ReadCatalogue(answer->body).size(), 1u);

  httplib::SSLClient untrusting("127.0.0.1", service->Port());
  // With no trusted authority set, verifying the self-signed certificate fails.
  untrusting.enable_server_certificate_verification(true);
  auto refused = untrusting.Post("/oss/gallery_download_url", "", "application/x-www-form-urlencoded");
  EXPECT_FALSE(refused);
  // That request never got through, so only the first one was logged.
  const std::string log = ReadLog();
  // find equals rfind only when "POST" occurs at most once, here from the trusting client; httplib
  // sends the verb in upper case.
  EXPECT_EQ(log.find("POST /oss/gallery_download_url"), log.rfind("POST /oss/gallery_download_url"));
}

}  // namespace
}  // namespace galleryservice::testing
