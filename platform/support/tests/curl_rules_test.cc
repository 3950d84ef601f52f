// The rules every transfer of the stand-ins keeps, on a bare curl handle
// against a loopback server.

#include "platform_support/curl_rules.h"

#include <httplib.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// An httplib server on 127.0.0.1: /hop/N redirects N times before it
// answers, /to/... redirects to the rest of its path as a URL, and /echo
// answers with the header fields it got, one "name=value" a line.
class Server {
 public:
  // The handlers are registered before the port is known, which works because Url() reads port_
  // only when a request comes in.
  Server() {
    server_.Get(R"(/hop/(\d+))",
                [this](const httplib::Request& req, httplib::Response& res) {
                  int left = std::stoi(req.matches[1]);
                  if (left == 0) {
                    res.set_content("arrived", "text/plain");
                  } else {
                    // /hop/3 leads to /hop/2, /hop/1 and /hop/0, so the client follows three
                    // redirects before it reads "arrived".
                    res.set_redirect(Url("/hop/" + std::to_string(left - 1)));
                  }
                });
    server_.Get(R"(/to/(.*))",
                [](const httplib::Request& req, httplib::Response& res) {
                  res.set_redirect(req.matches[1].str());
                });
    server_.Post("/echo",
                 [](const httplib::Request& req, httplib::Response& res) {
                   std::string fields;
                   for (const auto& [name, value] : req.headers)
                     fields += name + "=" + value + "\n";
                   res.set_content(fields, "text/plain");
                 });
    // Binding happens before the thread starts, so port_ is set once the constructor returns and
    // is not written while the server runs.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~Server() {
    // stop() makes listen_after_bind() return; without it the join would wait forever, and a
    // thread still joinable at its destruction would end the process.
    server_.stop();
    thread_.join();
  }

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

// A body may come in several pieces, hence the append. curl takes any returned count other than
// the one it passed as a write error and ends the transfer.
size_t Collect(char* data, size_t size, size_t n, void* body) {
  static_cast<std::string*>(body)->append(data, size * n);
  return size * n;
}

struct Result {
  CURLcode code;
  std::string body;
};

// Fetches `url` with the rules applied; `headers` and `post` when given.
Result Fetch(const std::string& url,
             platform_support::Redirects redirects =
                 platform_support::Redirects::kHttpOrHttps,
             curl_slist* headers = nullptr,
             const std::string* post = nullptr) {
  platform_support::InitCurl();
  CURL* easy = curl_easy_init();
  Result result;
  platform_support::ApplyTransferRules(easy, redirects);
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &result.body);
  // Null leaves curl's own fields alone. curl neither copies nor frees the list, so it must last
  // through the transfer and stays the caller's to free.
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  if (post) {
    // This option turns the request into a POST. curl keeps only the pointer, so the string must
    // outlive curl_easy_perform(); the size set next spares curl from looking for a terminating
    // NUL.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, post->data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(post->size()));
  }
  result.code = curl_easy_perform(easy);
  curl_easy_cleanup(easy);
  return result;
}

// The limit is tested on both sides: with 20 allowed, /hop/20 takes exactly 20 redirects and
// arrives, while /hop/21 fails. The refused schemes need no server behind them, because curl turns
// them down before it connects; a connection error instead would show that the rule was not
// applied. In the https-only case the first request is still plain http and passes, since that
// choice narrows redirects alone.
TEST(CurlRulesTest, RedirectsAreFollowedToTheLimitAndOnlyToHttpOrHttps) {
  Server server;
  const struct {
    const char* name;
    std::string url;
    platform_support::Redirects redirects;
    CURLcode code;
  } kCases[] = {
      {"no redirect", server.Url("/hop/0"),
       platform_support::Redirects::kHttpOrHttps, CURLE_OK},
      {"as many as the limit",
       server.Url("/hop/" + std::to_string(platform_support::kMaxRedirects)),
       platform_support::Redirects::kHttpOrHttps, CURLE_OK},
      {"one past the limit",
       server.Url("/hop/" +
                  std::to_string(platform_support::kMaxRedirects + 1)),
       platform_support::Redirects::kHttpOrHttps, CURLE_TOO_MANY_REDIRECTS},
      {"to plain http", server.Url("/to/" + server.Url("/hop/0")),
       platform_support::Redirects::kHttpOrHttps, CURLE_OK},
      {"to plain http, https only", server.Url("/to/" + server.Url("/hop/0")),
       platform_support::Redirects::kHttpsOnly, CURLE_UNSUPPORTED_PROTOCOL},
      {"to a file", server.Url("/to/file:///etc/hostname"),
       platform_support::Redirects::kHttpOrHttps, CURLE_UNSUPPORTED_PROTOCOL},
      {"to ftp", server.Url("/to/ftp://127.0.0.1:1/x"),
       platform_support::Redirects::kHttpOrHttps, CURLE_UNSUPPORTED_PROTOCOL},
      {"a first URL of another scheme", "ftp://127.0.0.1:1/x",
       platform_support::Redirects::kHttpOrHttps, CURLE_UNSUPPORTED_PROTOCOL},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Result result = Fetch(c.url, c.redirects);
    EXPECT_EQ(result.code, c.code) << curl_easy_strerror(result.code);
    // Only a finished chain ends at /hop/0, so the body is compared just for the cases that
    // succeed.
    if (c.code == CURLE_OK) {
      EXPECT_EQ(result.body, "arrived");
    }
  }
}

// Fields are listed as curl sends them, an empty value as "Name;" (which
// curl sends as "Name:"), and a body that curl would hold back for
// "Expect: 100-continue" goes out at once.
TEST(CurlRulesTest, HeaderFieldsGoAsGivenWithoutExpect) {
  curl_slist* headers = nullptr;
  headers = platform_support::AppendHeaderField(headers, "X-Given", "a value");
  headers = platform_support::AppendHeaderField(headers, "X-Empty", "");
  // Takes the place of the form type that curl would give a POST by default.
  headers = platform_support::AppendHeaderField(headers, "Content-Type",
                                                "application/octet-stream");
  headers = platform_support::AppendNoExpect(headers);
  std::vector<std::string> lines;
  // The raw list is checked before the transfer, as "X-Empty;" and "Expect:" are instructions to
  // curl and do not reach the server in that form.
  for (curl_slist* it = headers; it; it = it->next)
    lines.push_back(it->data);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "X-Given: a value", "X-Empty;",
                       "Content-Type: application/octet-stream", "Expect:"}));

  Server server;
  // Large enough for curl to ask to continue first.
  const std::string body(2 * 1024 * 1024, 'b');
  Result result =
      Fetch(server.Url("/echo"), platform_support::Redirects::kHttpOrHttps,
            headers, &body);
  // Freed only now, because the handle in Fetch() pointed to this list during the transfer.
  curl_slist_free_all(headers);
  ASSERT_EQ(result.code, CURLE_OK) << curl_easy_strerror(result.code);
  // The newline in the search text makes sure that the value ends there, with nothing added to it.
  EXPECT_NE(result.body.find("X-Given=a value\n"), std::string::npos)
      << result.body;
  EXPECT_EQ(result.body.find("Expect="), std::string::npos) << result.body;
}

}  // namespace
