/*
 * Runs HttpClient against a test server and checks its address helpers and error texts without
 * one. Most server tests put a file into a ServedFolder, start a RecordingClient on its address
 * and poll until a notification sets the done flag; the results are read after that. Two derived
 * clients change one notification each, to throw or to take the body in blocks. The table tests at
 * the end call static functions directly.
 */
#include "updater/HttpClient.h"
#include "updater/HttpErrorText.h"

#include "updater/tests/TestServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <string>
#include <vector>

namespace {

using updatertest::ServedFolder;
using updatertest::ServerUrl;

// Drives a plain GET through the three steps and records what the notifications report. The test
// thread reads the results while the notifications may arrive on another thread.
class RecordingClient : public HttpClient {
public:
    explicit RecordingClient(std::wstring url) : m_url(std::move(url)) {}
    // Ends the requests while the members that this class's notifications write to still exist.
    ~RecordingClient() override { ReleaseAll(); }

    // Set last in each final notification, so that a test which sees it true also sees the body,
    // address or error written before it.
    std::atomic<bool> done{false};
    std::string body;
    DWORD error = 0;
    std::vector<std::int64_t> totals;
    std::wstring finalUrl;

    bool Wait(DWORD ms = 20000) {
        // The unsigned difference survives the wrap of the tick counter: from 0xFFFFFFF0 to 0x10
        // it gives 32 ms.
        for (DWORD start = ::GetTickCount(); !done && ::GetTickCount() - start < ms;) ::Sleep(10);
        return done;
    }

protected:
    void OnStep(HttpRequest& r, int step) override {
        if (step == 0) Connect(r, m_url.c_str());
        if (step == 1) OpenRequest(r, L"GET", kGetFlags);
        if (step == 2) SendRequest(r);
    }
    void OnDataComplete(HttpRequest& r, const std::uint8_t* data, size_t size) override {
        body.assign(reinterpret_cast<const char*>(data), size);
        finalUrl = CurrentUrl(r);
        done = true;
    }
    // Keeps each reported total, so tests can look at the first and the last one.
    void OnProgress(HttpRequest&, std::int64_t total, std::int64_t) override { totals.push_back(total); }
    void OnError(HttpRequest&, DWORD code) override {
        error = code;
        done = true;
    }

private:
    std::wstring m_url;
};

// Repeats the alphabet, so that a lost or misplaced block normally changes the text and not just
// its length; index 26 is 'a' again.
std::string Payload(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
}

TEST(HttpClient, FetchesWholeBodyWithProgress) {
    ServedFolder served(L"http");
    const std::string payload = Payload(5000);
    ASSERT_TRUE(served.Put(L"a.bin", payload));
    RecordingClient client(served.Url(L"a.bin"));
    ASSERT_TRUE(client.Get(0));
    ASSERT_TRUE(client.Wait());
    EXPECT_EQ(client.error, 0u);
    EXPECT_EQ(client.body, payload);
    ASSERT_FALSE(client.totals.empty());
    EXPECT_EQ(client.totals.back(), 5000);
    // The request may be released only after the notification that set the flag has returned, so
    // the test allows it up to 5 seconds.
    for (DWORD start = ::GetTickCount(); client.HasRequests() && ::GetTickCount() - start < 5000;) ::Sleep(10);
    EXPECT_FALSE(client.HasRequests());  // a completed request is released
}

TEST(HttpClient, WithoutContentLengthReportsMinusOneAndCompletes) {
    ServedFolder served(L"http");
    const std::string payload = Payload(3000);
    ASSERT_TRUE(served.Put(L"a.bin", payload));
    RecordingClient client(served.Url(L"a.bin", L"nolen"));
    client.Get(0);
    ASSERT_TRUE(client.Wait());
    EXPECT_EQ(client.error, 0u);
    EXPECT_EQ(client.body, payload);
    ASSERT_FALSE(client.totals.empty());
    // The very first report must already carry -1, since no length was announced.
    EXPECT_EQ(client.totals.front(), -1);
}

// One way for a request to fail and the code it must report.
struct FailCase {
    const char* name;
    // A function, not a finished address, because the served folder exists only once the test body
    // runs. Lambdas without captures convert to this pointer type.
    std::wstring (*url)(const ServedFolder&);
    DWORD error;
};
// Lets googletest print the case by name instead of dumping the bytes of the structure.
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }
class HttpClientFailures : public ::testing::TestWithParam<FailCase> {};
// Even when part of the 4000 bytes has arrived, as in the short reply, the body must stay empty: a
// partial download is never passed on as complete.
TEST_P(HttpClientFailures, ReportOneErrorAndNoBody) {
    ServedFolder served(L"httpfail");
    ASSERT_TRUE(served.Put(L"a.bin", Payload(4000)));
    RecordingClient client(GetParam().url(served));
    client.Get(0);
    ASSERT_TRUE(client.Wait());
    EXPECT_EQ(client.error, GetParam().error);
    EXPECT_TRUE(client.body.empty());
}
// A missing file and a server error share 12028, while a body that does not match its announced
// length gives 12030. Addresses the client refuses to start with give 12005.
INSTANTIATE_TEST_SUITE_P(
    Server, HttpClientFailures,
    ::testing::Values(FailCase{"missingFile", [](const ServedFolder& s) { return s.Url(L"none.bin"); }, 12028},
                      FailCase{"status500", [](const ServedFolder&) { return ServerUrl(L"status/500"); }, 12028},
                      FailCase{"cutShort", [](const ServedFolder& s) { return s.Url(L"a.bin", L"short"); }, 12030},
                      FailCase{"lyingLength", [](const ServedFolder& s) { return s.Url(L"a.bin", L"lie"); }, 12030},
                      FailCase{"redirectLoop", [](const ServedFolder&) { return ServerUrl(L"loop/0"); }, 12156},
                      FailCase{"notHttp", [](const ServedFolder&) { return std::wstring(L"ftp://127.0.0.1/a"); },
                               12005},
                      FailCase{"garbage", [](const ServedFolder&) { return std::wstring(L"not a url"); }, 12005},
                      FailCase{"passwordOverHttp",
                               [](const ServedFolder& s) {
                                   std::wstring u = s.Url(L"a.bin");
                                   return u.replace(0, 7, L"http://user:secret@");
                               },
                               12005}),
    [](const auto& info) { return std::string(info.param.name); });

// The scheme is refused before any network work, so the error arrives inside Get on the calling
// thread and no Wait is needed.
TEST(HttpClient, StartFailureIsReportedAtOnce) {
    RecordingClient client(L"gopher://x/");
    EXPECT_FALSE(client.Get(0));
    EXPECT_TRUE(client.done);  // told before Get returned
    EXPECT_EQ(client.error, 12005u);
    EXPECT_FALSE(client.HasRequests());
}

// The client's limit of 1500 ms has to end the request well within the 30 seconds the test waits.
// The exact code is left open; only a non-zero one is required.
TEST(HttpClient, StalledServerEndsWithTimeout) {
    ServedFolder served(L"httpstall");
    ASSERT_TRUE(served.Put(L"a.bin", Payload(4000)));
    RecordingClient client(served.Url(L"a.bin", L"stall"));
    client.SetTimeout(1500);
    client.Get(0);
    ASSERT_TRUE(client.Wait(30000));
    EXPECT_NE(client.error, 0u);
    EXPECT_TRUE(client.body.empty());
}

TEST(HttpClient, FollowsAbsoluteAndRootedRedirects) {
    ServedFolder served(L"httpredir");
    ASSERT_TRUE(served.Put(L"a.bin", "target"));
    const std::wstring rooted = L"/f/" + served.Name() + L"/a.bin";
    // The same target is given once as a path from the server's root and once as a full address,
    // and both must end at the same final address.
    for (const std::wstring& loc : {rooted, served.Url(L"a.bin")}) {
        RecordingClient client(ServerUrl(L"to?loc=" + loc));
        client.Get(0);
        ASSERT_TRUE(client.Wait());
        EXPECT_EQ(client.error, 0u);
        EXPECT_EQ(client.body, "target");
        // The reported address is the one reached after the redirect, not the one first asked for.
        EXPECT_EQ(client.finalUrl, served.Url(L"a.bin"));
    }
}

// An owner whose notification throws, as a refused allocation would, on
// whichever thread the step completes.
class ThrowingClient : public RecordingClient {
public:
    using RecordingClient::RecordingClient;
    // Atomic because it is written on the notifying thread and read by the test.
    std::atomic<DWORD> thread{0};

protected:
    void OnProgress(HttpRequest&, std::int64_t, std::int64_t) override {
        thread = ::GetCurrentThreadId();
        throw std::bad_alloc();
    }
};

// The exception from OnProgress must not leave the notifying thread. It has to come back through
// OnError as ERROR_NOT_ENOUGH_MEMORY, which is what sets the done flag here.
TEST(HttpClient, AnAllocationRefusedInAStepIsAFailedRequestNotTheEndOfTheProcess) {
    ServedFolder served(L"httpthrow");
    ASSERT_TRUE(served.Put(L"a.bin", Payload(5000)));
    ThrowingClient client(served.Url(L"a.bin"));
    client.Get(0);
    ASSERT_TRUE(client.Wait());
    EXPECT_EQ(client.error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_TRUE(client.body.empty());
    // Shows that the exception really rose on another thread; on the test's own thread the case
    // would prove less.
    EXPECT_NE(client.thread.load(), ::GetCurrentThreadId()) << "thrown on WinINet's thread";
    for (DWORD start = ::GetTickCount(); client.HasRequests() && ::GetTickCount() - start < 5000;) ::Sleep(10);
    EXPECT_FALSE(client.HasRequests());
}

// An owner that takes the body block by block, as the wizard writes a file.
class StreamingClient : public RecordingClient {
public:
    using RecordingClient::RecordingClient;
    std::string streamed;
    size_t blocks = 0;
    // Starts as true, so the test passes only if OnDataComplete ran and got a null pointer.
    bool keptData = true;
    size_t completeSize = 0;
    // The largest size_t by default, which means no block is refused.
    size_t refuseAfter = ~size_t(0);

protected:
    // Returning 0 takes the block; any other value ends the request with that value as its error.
    DWORD OnBodyData(HttpRequest&, const std::uint8_t* data, size_t size) override {
        // Counted before the comparison: with a limit of 3, blocks 1 to 3 are stored and the
        // fourth is refused.
        if (++blocks > refuseAfter) return ERROR_DISK_FULL;
        streamed.append(reinterpret_cast<const char*>(data), size);
        return 0;
    }
    // Does not copy the data as the base class does, because the pointer is null when the blocks
    // were taken one by one. The size still tells the whole length.
    void OnDataComplete(HttpRequest&, const std::uint8_t* data, size_t size) override {
        keptData = data != nullptr;
        completeSize = size;
        done = true;
    }
};

TEST(HttpClient, AnOwnerThatTakesTheBlocksGetsTheWholeBodyAndNothingIsKept) {
    ServedFolder served(L"httpstream");
    const std::string payload = Payload(50000);
    ASSERT_TRUE(served.Put(L"a.bin", payload));
    StreamingClient client(served.Url(L"a.bin"));
    client.Get(0);
    ASSERT_TRUE(client.Wait());
    EXPECT_EQ(client.error, 0u);
    EXPECT_EQ(client.streamed, payload);
    // More than one block is needed, otherwise the test would not show that the pieces are joined
    // in order.
    EXPECT_GT(client.blocks, 1u);
    EXPECT_FALSE(client.keptData) << "the base kept nothing in memory";
    EXPECT_EQ(client.completeSize, payload.size());
}

TEST(HttpClient, ABlockTheOwnerRefusesEndsTheRequestWithItsCode) {
    ServedFolder served(L"httpstream");
    ASSERT_TRUE(served.Put(L"a.bin", Payload(50000)));
    StreamingClient client(served.Url(L"a.bin"));
    client.refuseAfter = 3;
    client.Get(0);
    ASSERT_TRUE(client.Wait());
    EXPECT_EQ(client.error, static_cast<DWORD>(ERROR_DISK_FULL));
    // Still the initial 0, because OnDataComplete is the only place that sets it.
    EXPECT_EQ(client.completeSize, 0u) << "never reported as complete";
}

struct RedirectCase {
    const char* name;
    const wchar_t* from;
    const wchar_t* to;
    bool allowed;
};
class RedirectPolicy : public ::testing::TestWithParam<RedirectCase> {};
// From https only https may follow, so ftp is refused as well. Schemes compare without regard to
// letter case, which the upper-case rows cover in both directions.
TEST_P(RedirectPolicy, NeverFromHttpsToPlainHttp) {
    EXPECT_EQ(HttpClient::RedirectAllowed(GetParam().from, GetParam().to), GetParam().allowed);
}
INSTANTIATE_TEST_SUITE_P(Table, RedirectPolicy,
                         ::testing::Values(RedirectCase{"httpToHttp", L"http://h/a", L"http://g/b", true},
                                           RedirectCase{"httpToHttps", L"http://h/a", L"https://h/a", true},
                                           RedirectCase{"httpsToHttps", L"https://h/a", L"https://g/b", true},
                                           RedirectCase{"httpsToHttp", L"https://h/a", L"http://h/a", false},
                                           RedirectCase{"upperCaseSchemes", L"HTTPS://h/a", L"Http://h/a", false},
                                           RedirectCase{"upperCaseSecureTarget", L"https://h/a", L"HTTPS://h/b", true},
                                           RedirectCase{"httpsToOtherScheme", L"https://h/a", L"ftp://h/a", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A current address, the Location value received there, and the address that must result.
struct ResolveCase {
    const char* name;
    const wchar_t* current;
    const wchar_t* location;
    const wchar_t* expected;
};
class ResolveLocationTable : public ::testing::TestWithParam<ResolveCase> {};
TEST_P(ResolveLocationTable, Resolves) {
    EXPECT_EQ(HttpClient::ResolveLocation(GetParam().current, GetParam().location), GetParam().expected);
}
// In "parent" the file name is dropped from the current address, leaving /a/x/, then "../" removes
// x and b/list.txt is added. Surplus parents stop at the root of the host, a rooted path keeps the
// port 8080, and "//cdn" takes over the current scheme. An empty location gives an empty result.
INSTANTIATE_TEST_SUITE_P(
    Table, ResolveLocationTable,
    ::testing::Values(ResolveCase{"query", L"http://h/a/list.txt?x=1", L"?y=2", L"http://h/a/list.txt?y=2"},
                      ResolveCase{"parent", L"http://h/a/x/list.txt", L"../b/list.txt", L"http://h/a/b/list.txt"},
                      ResolveCase{"dotSlash", L"http://h/a/x/list.txt", L"./y.txt", L"http://h/a/x/y.txt"},
                      ResolveCase{"sibling", L"http://h/a/x/list.txt", L"y.txt", L"http://h/a/x/y.txt"},
                      ResolveCase{"rooted", L"http://h:8080/a/x/list.txt", L"/z/y.txt", L"http://h:8080/z/y.txt"},
                      ResolveCase{"absolute", L"http://h/a/list.txt", L"https://other/b.txt", L"https://other/b.txt"},
                      ResolveCase{"schemeRelative", L"https://h/a", L"//cdn/b.txt", L"https://cdn/b.txt"},
                      ResolveCase{"tooManyParents", L"http://h/a/list.txt", L"../../../b.txt", L"http://h/b.txt"},
                      ResolveCase{"empty", L"http://h/a", L"", L""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InternetErrorText, TableAndFallbacks) {
    EXPECT_EQ(GetInternetErrorText(12002), L"超时错误");
    EXPECT_EQ(GetInternetErrorText(12171), L"安全检查时失败");
    // A code of the internet range without a text of its own stays empty, while an ordinary system
    // error such as ERROR_ACCESS_DENIED still gets some text.
    EXPECT_TRUE(GetInternetErrorText(12034).IsEmpty());
    EXPECT_FALSE(GetInternetErrorText(ERROR_ACCESS_DENIED).IsEmpty());
}

}  // namespace
