/*
 * Drives CHttpClient with scripted transports that succeed or fail on demand and log their
 * numbers, and with a stored setting that logs every write. Each test can then compare the result,
 * the order of attempts and what reached "FNetUseInet". The tables fix the rules: downloads and
 * posts start at the stored transport and continue cyclically, starting at libcurl when the value
 * names no transport, and the successful transport is written only when it differs; uploads run
 * WinHTTP, libcurl, then WinINet.
 */
#include "gallery/net/http_client.h"

#include <gtest/gtest.h>

#include <vector>

#include "gallery/net/http_wire.h"

namespace gallery {
namespace {

// A transport that succeeds or fails as told and records that it was tried.
class CScriptedTransport : public CHttpTransport {
 public:
  CScriptedTransport(int number, std::vector<int>* tried) : m_number(number), m_tried(tried) {}
  bool works = false;

  bool Download(const std::u16string&, const std::u16string&, CProgressReceiver*, uint16_t) override {
    return Try();
  }
  bool PostForm(const std::u16string&, const std::u16string&, std::u16string* reply) override {
    *reply = u"reply of " + std::u16string(1, char16_t(u'0' + m_number));
    return Try();
  }
  bool Upload(const std::u16string&, const std::u16string&, const std::u16string&,
              std::u16string*, CProgressReceiver*) override {
    return Try();
  }

 private:
  bool Try() {
    m_tried->push_back(m_number);
    return works;
  }
  int m_number;
  std::vector<int>* m_tried;
};

class CStoredSetting : public CTransportSetting {
 public:
  int value = kTransportNotStored;
  std::vector<int> writes;
  int Read() override { return value; }
  void Write(int transport) override {
    writes.push_back(transport);
    value = transport;
  }
};

struct Fixture {
  std::vector<int> tried;
  // Numbered by the Transport enum, in the array positions the client expects.
  CScriptedTransport winInet{kWinInet, &tried}, winHttp{kWinHttp, &tried}, curl{kCurl, &tried};
  CStoredSetting setting;
  CHttpClient client{{&winInet, &winHttp, &curl}, setting};
};

TEST(HttpClientTest, DownloadsAndPostsStartWithTheStoredTransport) {
  struct Case {
    int stored;
    std::vector<bool> works;  // WinINet, WinHTTP, libcurl
    bool result;
    std::vector<int> tried;
    std::vector<int> writes;
  };
  // Each row gives the stored value, which transports work, the expected result, the order of
  // attempts and the writes. Stored 1 with only WinINet working tries 1, 2, then 0, and writes 0;
  // the values 7 and -1 behave like nothing stored.
  const Case cases[] = {
      {kTransportNotStored, {true, true, true}, true, {2}, {2}},
      {kTransportNotStored, {true, false, false}, true, {2, 0}, {0}},
      {kTransportNotStored, {false, true, false}, true, {2, 0, 1}, {1}},
      {kTransportNotStored, {false, false, false}, false, {2, 0, 1}, {}},
      {0, {true, true, true}, true, {0}, {}},  // already stored: not written again
      {1, {true, false, false}, true, {1, 2, 0}, {0}},
      {2, {false, false, true}, true, {2}, {}},
      {7, {false, true, false}, true, {2, 0, 1}, {1}},  // a number that names no transport
      {-1, {true, false, false}, true, {2, 0}, {0}},
  };
  for (bool post : {false, true}) {
    for (const Case& c : cases) {
      Fixture f;
      f.setting.value = c.stored;
      f.winInet.works = c.works[0];
      f.winHttp.works = c.works[1];
      f.curl.works = c.works[2];
      std::u16string reply;
      bool result = post ? f.client.PostForm(u"http://h/x", u"", &reply)
                         : f.client.DownloadToFile(u"http://h/x", u"t", nullptr, 1);
      EXPECT_EQ(result, c.result) << "stored " << c.stored << (post ? " post" : " download");
      EXPECT_EQ(f.tried, c.tried) << "stored " << c.stored << (post ? " post" : " download");
      EXPECT_EQ(f.setting.writes, c.writes) << "stored " << c.stored;
      if (post) {  // the reply of the last transport tried, also after a failure
        EXPECT_EQ(reply, u"reply of " + std::u16string(1, char16_t(u'0' + c.tried.back())));
      }
    }
  }
}

// The first call tries libcurl, then WinINet, which succeeds and is stored; the second call
// therefore tries WinINet alone.
TEST(HttpClientTest, AFailingTransportIsSkippedOnTheNextCallToo) {
  Fixture f;
  f.winInet.works = true;
  ASSERT_TRUE(f.client.DownloadToFile(u"http://h/x", u"t", nullptr, 0));
  f.tried.clear();
  ASSERT_TRUE(f.client.DownloadToFile(u"http://h/x", u"t", nullptr, 0));
  EXPECT_EQ(f.tried, std::vector<int>{kWinInet});
}

TEST(HttpClientTest, UploadsUseTheFixedOrderWhateverIsStored) {
  struct Case {
    std::vector<bool> works;
    bool result;
    std::vector<int> tried;
    std::vector<int> writes;
  };
  // Success of WinHTTP or libcurl writes its number even when that number is already stored;
  // success of WinINet writes nothing.
  const Case cases[] = {
      {{true, true, true}, true, {1}, {1}},      // written even when already stored
      {{true, false, true}, true, {1, 2}, {2}},
      {{true, false, false}, true, {1, 2, 0}, {}},  // WinINet writes nothing
      {{false, false, false}, false, {1, 2, 0}, {}},
  };
  // A missing value and the value 1 must both give the same order and the same writes.
  for (int stored : {kTransportNotStored, 1}) {
    for (const Case& c : cases) {
      Fixture f;
      f.setting.value = stored;
      f.winInet.works = c.works[0];
      f.winHttp.works = c.works[1];
      f.curl.works = c.works[2];
      std::u16string reply;
      EXPECT_EQ(f.client.UploadFile(u"http://h/x", u"", u"C:\\a.zip", &reply, nullptr), c.result);
      EXPECT_EQ(f.tried, c.tried);
      EXPECT_EQ(f.setting.writes, c.writes);
    }
  }
}

TEST(HttpClientTest, MissingTransportsCountAsFailing) {
  std::vector<int> tried;
  CScriptedTransport curl(kCurl, &tried);
  CStoredSetting setting;
  setting.value = kWinInet;
  // The stored 0 points at a null transport; both nulls fail in turn, and libcurl succeeds and is
  // written.
  CHttpClient client({nullptr, nullptr, &curl}, setting);
  curl.works = true;
  EXPECT_TRUE(client.DownloadToFile(u"http://h/x", u"t", nullptr, 0));
  EXPECT_EQ(setting.writes, std::vector<int>{kCurl});
}

}  // namespace
}  // namespace gallery
