/*
 * Runs GET requests asynchronously through WinINet as a chain of steps: connect, open, send, end,
 * read. A call that finishes at once leads straight into the next step; one that reports
 * ERROR_IO_PENDING returns, and the status callback resumes from the step stored in the request.
 * Requests live in a process-wide table under one lock, and their id is the WinINet context, so a
 * late callback for a released request finds nothing. The owner drives the first pass by calling
 * Connect, OpenRequest and SendRequest, usually from OnStep, and may release a request inside a
 * hook; code that goes on after a hook therefore looks the id up again.
 */
#include "updater/HttpClient.h"

#include <map>
#include <new>

// The steps of a request.
enum : int { kStepConnect = 0, kStepOpen = 1, kStepSend = 2, kStepWrite = 100, kStepEnd = 101, kStepRead = 102 };
// Not a failure: FinishStep keeps a request with this value alive, and Release takes it as the
// sign that WinINet may still be using the buffers.
constexpr DWORD kPending = ERROR_IO_PENDING;           // 997
// Ends the request like an error does, but FinishStep does not report it through OnError.
constexpr DWORD kCompleted = ERROR_OPERATION_ABORTED;  // 995: the body is complete
// Given to OnError when the final status is neither 200 nor 206 nor a redirect, which includes a
// status that could not be read.
constexpr DWORD kNotFound = 12028;
constexpr DWORD kBadUrl = 12005;
constexpr DWORD kReadBlock = 1024;

// The state of one request between callbacks. It is held by pointer and stays at one address,
// because WinINet writes into block and readBuffer while a read is pending.
struct HttpRequest {
    std::uint64_t id = 0;
    HttpClient* owner = nullptr;
    DWORD_PTR context = 0;
    // Set while a redirect is connected and opened again. As long as it is true, those steps go on
    // by themselves and do not ask the owner.
    bool redirect = false;
    int redirects = 0;
    bool secure = false;
    DWORD openFlags = HttpClient::kGetFlags;
    std::wstring path;
    std::wstring url;
    std::wstring referrer;
    HINTERNET internet = nullptr;
    HINTERNET connection = nullptr;
    HINTERNET request = nullptr;
    DWORD lastError = 0;
    // -1 means the server gave no usable length; the body then ends wherever reading ends.
    std::int64_t contentLength = -1;
    std::vector<std::uint8_t> body;  // what the base's OnBodyData kept
    std::vector<std::uint8_t> readBuffer = std::vector<std::uint8_t>(kReadBlock);
    // Counts the bytes read, also when an owner's OnBodyData keeps nothing in body.
    size_t received = 0;
    INTERNET_BUFFERSA block{};
    // Tells the callback which call has completed; it must be set before that call can report
    // back.
    int step = kStepConnect;
};

struct HttpClientDetail {
    // Made on first use and never deleted, as are the two containers below, so it is still there
    // when a static client is destroyed at exit or a WinINet thread calls late.
    static CRITICAL_SECTION& Lock() {
        static CRITICAL_SECTION* lock = [] {
            auto* cs = new CRITICAL_SECTION;
            ::InitializeCriticalSection(cs);
            return cs;
        }();
        return *lock;
    }
    static std::map<std::uint64_t, std::unique_ptr<HttpRequest>>& Table() {
        static auto* table = new std::map<std::uint64_t, std::unique_ptr<HttpRequest>>;
        return *table;
    }
    // Requests released while WinINet still had a read of theirs in flight:
    // their buffers stay valid for it.
    static std::vector<std::unique_ptr<HttpRequest>>& Graveyard() {
        static auto* graveyard = new std::vector<std::unique_ptr<HttpRequest>>;
        return *graveyard;
    }
    // Call with the lock held. The pointer is good until the request is released, which any hook
    // of the owner may do.
    static HttpRequest* Find(std::uint64_t id) {
        auto it = Table().find(id);
        return it == Table().end() ? nullptr : it->second.get();
    }
    static bool Alive(std::uint64_t id) { return Find(id) != nullptr; }

    static void CALLBACK StatusCallback(HINTERNET, DWORD_PTR context, DWORD status, void* info, DWORD);
    static void AfterConnect(HttpRequest& r);
    static void AfterOpen(HttpRequest& r);
    static void WriteBody(HttpRequest& r);
    static void EndRequest(HttpRequest& r);
    static bool CheckStatus(HttpRequest& r);
    static void ReadBody(HttpRequest& r);
    static bool TakeBlock(HttpRequest& r, DWORD got);
    static bool FinishStep(std::uint64_t id, bool report);
    static void OnRequestComplete(std::uint64_t id, const INTERNET_ASYNC_RESULT& result);
    template <class Step>
    static bool Guarded(std::uint64_t id, Step&& step);
    static void Redirect(HttpRequest& r, const std::wstring& location);
};

namespace {

using D = HttpClientDetail;
// Starts at 1 because WinINet makes no callbacks for a context of 0. Ids are handed out under the
// lock and not reused, so an old id cannot reach a newer request.
std::uint64_t g_nextId = 1;

// A critical section may be entered again by the thread that holds it. That is needed here: Get
// calls OnStep under the lock, and the owner then calls Connect, which locks too.
struct KLock {
    KLock() { ::EnterCriticalSection(&D::Lock()); }
    ~KLock() { ::LeaveCriticalSection(&D::Lock()); }
    KLock(const KLock&) = delete;
    KLock& operator=(const KLock&) = delete;
};

constexpr wchar_t kUserAgent[] =
    L"Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.1; Trident/4.0; SLCC2; .NET CLR 2.0.50727; .NET CLR 3.5.30729; "
    L".NET CLR 3.0.30729)";

// A scheme of -1 means the address could not be split; Connect turns that down.
struct SplitAddress {
    int scheme = -1;
    std::wstring host, path, user, password;
    INTERNET_PORT port = 0;
};

// Cracked in place (no fixed buffers): the components point into the text.
SplitAddress SplitUrl(const std::wstring& url) {
    SplitAddress out;
    // A first guess at the size. When it is too small the call stores the size it needs, and the
    // second try uses that.
    DWORD size = 2084;
    std::vector<wchar_t> canonical(size);
    if (!::InternetCanonicalizeUrlW(url.c_str(), canonical.data(), &size, 0)) {
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return out;
        canonical.resize(size + 1);
        if (!::InternetCanonicalizeUrlW(url.c_str(), canonical.data(), &size, 0)) return out;
    }
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof(parts);
    // A length of 1 with a null pointer asks for a pointer into the text instead of a copy. The
    // pieces are therefore copied into strings before canonical goes away.
    parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = 1;
    parts.dwUserNameLength = parts.dwPasswordLength = parts.dwSchemeLength = 1;
    if (!::InternetCrackUrlW(canonical.data(), 0, 0, &parts)) return out;
    auto part = [](const wchar_t* p, DWORD n) { return p ? std::wstring(p, n) : std::wstring(); };
    out.scheme = parts.nScheme;
    out.host = part(parts.lpszHostName, parts.dwHostNameLength);
    // The query belongs to what is requested from the server, so it is joined to the path again.
    out.path = part(parts.lpszUrlPath, parts.dwUrlPathLength) + part(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (out.path.empty()) out.path = L"/";
    out.user = part(parts.lpszUserName, parts.dwUserNameLength);
    out.password = part(parts.lpszPassword, parts.dwPasswordLength);
    out.port = parts.nPort;
    return out;
}

// Takes the handle by reference and clears it, so closing twice does nothing and the callback can
// tell that a new handle may be stored.
void CloseHandleOf(HINTERNET& h) {
    if (h) ::InternetCloseHandle(h);
    h = nullptr;
}

// Removes "." and ".." segments of a path (which starts with "/").
std::wstring RemoveDotSegments(const std::wstring& path) {
    // Collects the segments that stay. "/a/b/../c" pushes a and b, drops b at "..", pushes c and
    // gives "/a/c". A ".." with nothing left to drop is ignored, so the path cannot climb above
    // the root.
    std::vector<std::wstring> out;
    size_t i = 0;
    bool trailing = false;
    // Runs up to and including the size, so the empty segment after a final slash is seen: "/a/"
    // keeps its slash. After a final "." or ".." the slash comes from trailing, as in "/a/.."
    // giving "/".
    while (i <= path.size()) {
        size_t slash = path.find(L'/', i);
        if (slash == std::wstring::npos) slash = path.size();
        const std::wstring seg = path.substr(i, slash - i);
        trailing = false;
        if (seg == L"..") {
            if (!out.empty()) out.pop_back();
            trailing = true;
        } else if (seg == L".") {
            trailing = true;
        } else if (!(seg.empty() && i == 0)) {
            out.push_back(seg);
        }
        i = slash + 1;
    }
    std::wstring result;
    for (const auto& seg : out) result += L"/" + seg;
    if (trailing || result.empty()) result += L"/";
    return result;
}

}  // namespace

std::wstring HttpClient::ResolveLocation(const std::wstring& current, const std::wstring& location) {
    if (location.empty()) return {};
    const size_t schemeEnd = current.find(L"://");
    if (schemeEnd == std::wstring::npos) return {};
    // An absolute reference: a scheme of letters followed by ":".
    const size_t colon = location.find(L':');
    // The colon has to come before any "/", "?" or "#"; otherwise a relative reference such as
    // "page?t=1:2" would pass for an absolute one.
    if (colon != std::wstring::npos && colon > 0 && location.find_first_of(L"/?#") > colon) {
        bool letters = true;
        for (size_t i = 0; i < colon; ++i)
            letters =
                letters && (iswalnum(location[i]) || location[i] == L'+' || location[i] == L'-' || location[i] == L'.');
        if (letters) return location;
    }
    const std::wstring scheme = current.substr(0, schemeEnd);
    if (location.rfind(L"//", 0) == 0) return scheme + L":" + location;
    // Searching starts behind "://", so the slashes of the scheme are not taken for the start of
    // the path.
    const size_t pathStart = current.find(L'/', schemeEnd + 3);
    const std::wstring authority = current.substr(0, pathStart == std::wstring::npos ? current.size() : pathStart);
    std::wstring currentPath = pathStart == std::wstring::npos ? L"/" : current.substr(pathStart);
    const size_t query = currentPath.find_first_of(L"?#");
    const std::wstring pathOnly = query == std::wstring::npos ? currentPath : currentPath.substr(0, query);
    if (location[0] == L'?') return authority + pathOnly + location;
    if (location[0] == L'#') return authority + currentPath + location;
    std::wstring locPath = location, locRest;
    const size_t locQuery = location.find_first_of(L"?#");
    if (locQuery != std::wstring::npos) {
        locPath = location.substr(0, locQuery);
        locRest = location.substr(locQuery);
    }
    std::wstring merged;
    if (!locPath.empty() && locPath[0] == L'/') {
        merged = locPath;
    } else {
        // The reference replaces what follows the last slash of the current path. That path starts
        // with a slash, so one is found.
        merged = pathOnly.substr(0, pathOnly.rfind(L'/') + 1) + locPath;
    }
    return authority + RemoveDotSegments(merged) + locRest;
}

bool HttpClient::RedirectAllowed(const std::wstring& from, const std::wstring& to) {
    auto secure = [](const std::wstring& url) {
        return url.size() >= 8 && ::CompareStringOrdinal(url.c_str(), 8, L"https://", 8, TRUE) == CSTR_EQUAL;
    };
    return !secure(from) || secure(to);
}

HttpClient::HttpClient() {
    // Set on a null handle, so the limit holds for the whole process and not just for this client.
    DWORD connections = 50;
    ::InternetSetOptionW(nullptr, INTERNET_OPTION_MAX_CONNS_PER_SERVER, &connections, sizeof(connections));
    ::InternetSetOptionW(nullptr, INTERNET_OPTION_MAX_CONNS_PER_1_0_SERVER, &connections, sizeof(connections));
}

HttpClient::~HttpClient() { ReleaseAll(); }

// Does nothing in the base. An owner that connects nothing in the connect step gets kBadUrl from
// Get.
void HttpClient::OnStep(HttpRequest&, int) {}
// Appends the block to the request's body. A result other than 0 stops the request with that code,
// so running out of memory ends it in the normal way.
DWORD HttpClient::OnBodyData(HttpRequest& r, const std::uint8_t* data, size_t size) {
    try {
        r.body.insert(r.body.end(), data, data + size);
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    return 0;
}
void HttpClient::OnDataComplete(HttpRequest&, const std::uint8_t*, size_t) {}
void HttpClient::OnProgress(HttpRequest&, std::int64_t, std::int64_t) {}
void HttpClient::OnError(HttpRequest&, DWORD) {}

DWORD_PTR HttpClient::GetContext(const HttpRequest& request) { return request.context; }
const std::wstring& HttpClient::CurrentUrl(const HttpRequest& request) { return request.url; }

bool HttpClient::HasRequests() const {
    KLock lock;
    for (const auto& entry : D::Table())
        if (entry.second->owner == this) return true;
    return false;
}

// Puts the request into the table before calling WinINet, so that an early callback finds it. True
// means the request is still running; false means it is gone, either failed or already completed,
// so the hooks tell the outcome.
bool HttpClient::Get(DWORD_PTR context) {
    KLock lock;
    auto owned = std::make_unique<HttpRequest>();
    HttpRequest& r = *owned;
    r.id = g_nextId++;
    r.owner = this;
    r.context = context;
    D::Table()[r.id] = std::move(owned);
    r.internet = ::InternetOpenW(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, INTERNET_FLAG_ASYNC);
    if (!r.internet) {
        // An error of 0 would look like success to FinishStep and leave a dead request in the
        // table, so a general code takes its place.
        r.lastError = ::GetLastError() ? ::GetLastError() : ERROR_INTERNET_INTERNAL_ERROR;
        return D::FinishStep(r.id, true);
    }
    DWORD timeout = m_timeout;
    ::InternetSetOptionW(r.internet, INTERNET_OPTION_SEND_TIMEOUT, &timeout, sizeof(timeout));
    ::InternetSetOptionW(r.internet, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof(timeout));
    ::InternetSetOptionW(r.internet, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof(timeout));
    ::InternetSetStatusCallbackW(r.internet, &D::StatusCallback);
    r.step = kStepConnect;
    const std::uint64_t id = r.id;
    return D::Guarded(id, [&] {
        OnStep(r, kStepConnect);
        // OnStep may have released the request, so it is looked up by id and r is not used. A
        // pending connection has kPending as its last error and is left alone.
        if (D::Alive(id) && D::Find(id)->step == kStepConnect && !D::Find(id)->connection &&
            D::Find(id)->lastError == 0)
            D::Find(id)->lastError = kBadUrl;  // the owner connected nothing
        return D::FinishStep(id, true);
    });
}

// Runs a step and turns an exception into the request's last error, which FinishStep reports and
// which ends the request. Without it an exception from an owner's hook would escape into WinINet's
// callback thread.
template <class Step>
bool HttpClientDetail::Guarded(std::uint64_t id, Step&& step) {
    DWORD failure = 0;
    try {
        return step();
    } catch (const std::bad_alloc&) {
        failure = ERROR_NOT_ENOUGH_MEMORY;
    } catch (...) {
        failure = ERROR_INTERNET_INTERNAL_ERROR;
    }
    HttpRequest* r = Find(id);
    if (!r) return false;
    r->lastError = failure;
    try {
        return FinishStep(id, true);
    } catch (...) {
        // The owner failed even to hear of it: the request ends without a word.
        if ((r = Find(id)) != nullptr) r->owner->Release(*r);
    }
    return false;
}

// Used by the owner for the first address and by Redirect for later ones. It returns nothing: the
// outcome is in lastError, which FinishStep reads afterwards.
void HttpClient::Connect(HttpRequest& r, const wchar_t* url, const wchar_t* referrer) {
    KLock lock;
    r.step = kStepConnect;
    // A new request starts counting at 0, while a redirect keeps the count, so the limit covers
    // the whole chain.
    if (!r.redirect) r.redirects = 0;
    const std::wstring address = url ? url : L"";
    const SplitAddress parts = SplitUrl(address);
    const bool secure = parts.scheme == INTERNET_SCHEME_HTTPS;
    const bool credentials = !parts.user.empty() || !parts.password.empty();
    // A user name or password in the address is accepted with https only, as plain http would send
    // it readable. Other schemes and an empty host are refused before any handle is touched.
    if ((parts.scheme != INTERNET_SCHEME_HTTP && !secure) || parts.host.empty() || (credentials && !secure)) {
        r.lastError = kBadUrl;
        return;
    }
    // After a redirect these are the handles of the previous hop. The request goes before the
    // connection it was opened on, and what was received so far is reset with them.
    CloseHandleOf(r.request);
    CloseHandleOf(r.connection);
    r.path.clear();
    r.lastError = 0;
    r.body.clear();
    r.received = 0;
    r.contentLength = -1;
    r.connection = ::InternetConnectW(
        r.internet, parts.host.c_str(), parts.port, credentials ? parts.user.c_str() : nullptr,
        credentials ? parts.password.c_str() : nullptr, INTERNET_SERVICE_HTTP, 0, static_cast<DWORD_PTR>(r.id));
    r.path = parts.path;
    r.url = address;
    r.referrer = referrer ? referrer : L"";
    r.secure = secure;
    if (!r.connection) {
        r.lastError = ::GetLastError();
        return;  // pending: the callback goes on
    }
    D::AfterConnect(r);
}

// Reached from Connect when the connection is there at once, or from the callback when it was
// pending. A redirect opens its request with the flags of the first one; otherwise the owner is
// asked, and is expected to call OpenRequest.
void HttpClientDetail::AfterConnect(HttpRequest& r) {
    r.step = kStepOpen;
    if (r.redirect)
        r.owner->OpenRequest(r, L"GET", r.openFlags);
    else
        r.owner->OnStep(r, kStepOpen);
}

void HttpClient::OpenRequest(HttpRequest& r, const wchar_t* verb, DWORD flags) {
    KLock lock;
    static const wchar_t* kAccept[] = {L"*/*", nullptr};
    // Kept for a redirect, which opens its next request with the same flags.
    r.openFlags = flags;
    // Redirects are followed here, where they are counted and checked.
    DWORD all = flags | INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_UI;
    if (r.secure) all |= INTERNET_FLAG_SECURE;
    r.request = ::HttpOpenRequestW(r.connection, verb, r.path.c_str(), nullptr,
                                   r.referrer.empty() ? nullptr : r.referrer.c_str(), kAccept, all,
                                   static_cast<DWORD_PTR>(r.id));
    r.path.clear();
    if (!r.request) {
        r.lastError = ::GetLastError();
        return;
    }
    // Set on the request too: not every WinINet passes the Internet handle's
    // time-outs down to its requests.
    DWORD timeout = m_timeout;
    ::InternetSetOptionW(r.request, INTERNET_OPTION_SEND_TIMEOUT, &timeout, sizeof(timeout));
    ::InternetSetOptionW(r.request, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof(timeout));
    D::AfterOpen(r);
}

// Clears the redirect flag before sending, since from here on the new hop is handled like any
// other; a further redirect in its answer sets the flag again. The count of redirects stays.
void HttpClientDetail::AfterOpen(HttpRequest& r) {
    r.step = kStepSend;
    if (r.redirect) {
        r.redirect = false;
        r.owner->SendRequest(r);
    } else {
        r.owner->OnStep(r, kStepSend);
    }
}

void HttpClient::SendRequest(HttpRequest& r) {
    KLock lock;
    INTERNET_BUFFERSW in{};
    in.dwStructSize = sizeof(in);
    in.dwBufferTotal = 0;
    // Success leads on through the write and end steps in this same call. When the call is
    // pending, the step is still kStepSend and the callback continues from there.
    if (::HttpSendRequestExW(r.request, &in, nullptr, 0, static_cast<DWORD_PTR>(r.id))) {
        r.step = kStepWrite;
        D::WriteBody(r);
        return;
    }
    r.lastError = ::GetLastError();
}

void HttpClientDetail::WriteBody(HttpRequest& r) {
    // Both owners send no body: the write step ends at once.
    r.step = kStepEnd;
    EndRequest(r);
}

void HttpClientDetail::EndRequest(HttpRequest& r) {
    r.body.clear();
    // HttpEndRequest closes what HttpSendRequestEx began and gets the answer, so the status can be
    // asked for only after it.
    if (::HttpEndRequestW(r.request, nullptr, 0, static_cast<DWORD_PTR>(r.id))) {
        CheckStatus(r);
        return;
    }
    r.lastError = ::GetLastError();
}

// Decides by the status whether to follow, fail or read. After false the request may already be
// released, or be on its way to another address, so a caller has to look it up again.
bool HttpClientDetail::CheckStatus(HttpRequest& r) {
    DWORD status = 0, size = sizeof(status);
    if (!::HttpQueryInfoW(r.request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
        status = 0;
    if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) {
        // The first query has no buffer and just yields the size in bytes; the extra character
        // keeps the text terminated. Without a Location header the address stays empty, and
        // Redirect fails the request.
        DWORD bytes = 0;
        ::HttpQueryInfoW(r.request, HTTP_QUERY_LOCATION, nullptr, &bytes, nullptr);
        std::wstring location;
        if (bytes) {
            std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1);
            if (::HttpQueryInfoW(r.request, HTTP_QUERY_LOCATION, text.data(), &bytes, nullptr))
                location.assign(text.data());
        }
        Redirect(r, location);
        return false;
    }
    if (status != 200 && status != 206) {
        const std::uint64_t id = r.id;
        r.owner->OnError(r, kNotFound);
        // The owner may have released the request in OnError, and r would then be gone.
        if (Alive(id)) r.owner->Release(r);
        return false;
    }
    wchar_t length[32] = {};
    DWORD lengthSize = sizeof(length);
    r.contentLength = -1;
    // Read as text and parsed to 64 bits, as the number form of the query holds 32. Text that does
    // not start with a number, or a negative one, leaves the length unknown.
    if (::HttpQueryInfoW(r.request, HTTP_QUERY_CONTENT_LENGTH, length, &lengthSize, nullptr)) {
        wchar_t* end = nullptr;
        const long long value = wcstoll(length, &end, 10);
        if (end != length && value >= 0) r.contentLength = value;
    }
    r.step = kStepRead;
    ReadBody(r);
    return true;
}

void HttpClientDetail::Redirect(HttpRequest& r, const std::wstring& location) {
    const std::wstring next = HttpClient::ResolveLocation(r.url, location);
    // The count goes up before it is compared, so kMaxRedirects hops are followed and the next one
    // fails.
    if (next.empty() || ++r.redirects > HttpClient::kMaxRedirects) {
        r.lastError = next.empty() ? ERROR_HTTP_INVALID_SERVER_RESPONSE : ERROR_HTTP_REDIRECT_FAILED;
        return;
    }
    if (!HttpClient::RedirectAllowed(r.url, next)) {
        r.lastError = ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR;
        return;
    }
    // A copy, because Connect overwrites r.url before it stores the referrer.
    const std::wstring referrer = r.url;
    r.redirect = true;
    r.owner->Connect(r, next.c_str(), referrer.c_str());
    if (r.lastError != 0 && r.lastError != kPending) r.redirect = false;
}

// Loops as long as reads finish at once. When one is pending it returns, and OnRequestComplete
// takes the block and calls this again.
void HttpClientDetail::ReadBody(HttpRequest& r) {
    for (;;) {
        // Filled in anew for each read, because WinINet replaces the buffer length with the number
        // of bytes it delivered.
        r.block = INTERNET_BUFFERSA{};
        r.block.dwStructSize = sizeof(r.block);
        r.block.lpvBuffer = r.readBuffer.data();
        r.block.dwBufferLength = kReadBlock;
        if (!::InternetReadFileExA(r.request, &r.block, 0, static_cast<DWORD_PTR>(r.id))) {
            r.lastError = ::GetLastError();
            return;  // pending or failed
        }
        if (!TakeBlock(r, r.block.dwBufferLength)) return;
    }
}

// After a read of `got` bytes into the read buffer (0: the end of the body).
// True while the request reads on; otherwise it completed, failed (the last
// error says which) or was released by its owner.
bool HttpClientDetail::TakeBlock(HttpRequest& r, DWORD got) {
    const std::uint64_t id = r.id;
    if (got == 0) {
        // The connection can end early without an error from the read. With a length of 5000 and
        // 4096 bytes received, the body is reported as cut short and not as complete.
        if (r.contentLength >= 0 && static_cast<std::int64_t>(r.received) != r.contentLength) {
            r.lastError = ERROR_INTERNET_CONNECTION_ABORTED;  // cut short
            return false;
        }
        r.lastError = kCompleted;
        // The pointer is null when nothing was kept in body, as with an owner that handles the
        // blocks itself; the size is still the total received.
        r.owner->OnDataComplete(r, r.body.empty() ? nullptr : r.body.data(), r.received);
        return false;
    }
    r.received += got;
    // Checked before the owner sees the block, so it gets no bytes past the limit or the announced
    // length. For a length of 1500, blocks of 1024 and 476 pass, and one more byte fails.
    if (r.received > HttpClient::kMaxBody ||
        (r.contentLength >= 0 && static_cast<std::int64_t>(r.received) > r.contentLength)) {
        r.lastError = ERROR_INTERNET_CONNECTION_ABORTED;
        return false;
    }
    const DWORD refused = r.owner->OnBodyData(r, r.readBuffer.data(), got);
    // The owner may release the request while it handles the data, and r must not be touched after
    // that.
    if (!Alive(id)) return false;
    if (refused != 0) {
        r.lastError = refused;
        return false;
    }
    r.owner->OnProgress(r, r.contentLength, static_cast<std::int64_t>(r.received));
    return Alive(id);
}

// Called after a step to settle the request by its last error. With 0 or kPending it stays and the
// result is true; with anything else it is released, after OnError if report is set and the body
// was not complete.
bool HttpClientDetail::FinishStep(std::uint64_t id, bool report) {
    HttpRequest* r = Find(id);
    if (!r) return false;
    if (r->lastError == 0 || r->lastError == kPending) return true;
    if (r->lastError != kCompleted && report) {
        r->owner->OnError(*r, r->lastError);
        // OnError may release the request itself; a second Release through the old pointer would
        // touch freed memory.
        r = Find(id);
        if (!r) return false;
    }
    r->owner->Release(*r);
    return false;
}

// WinINet calls this on its own threads and for many other states; those are sorted out before the
// lock is taken.
void CALLBACK HttpClientDetail::StatusCallback(HINTERNET, DWORD_PTR context, DWORD status, void* info, DWORD) {
    if (status != INTERNET_STATUS_HANDLE_CREATED && status != INTERNET_STATUS_REQUEST_COMPLETE) return;
    KLock lock;
    const std::uint64_t id = static_cast<std::uint64_t>(context);
    HttpRequest* r = Find(id);
    if (!r || !info) return;
    const auto* result = static_cast<const INTERNET_ASYNC_RESULT*>(info);
    // Stores the new handle where the current step expects it, if none is there yet. The step
    // itself goes on with the later completion notice.
    if (status == INTERNET_STATUS_HANDLE_CREATED) {
        if (r->step == kStepConnect && !r->connection)
            r->connection = reinterpret_cast<HINTERNET>(result->dwResult);
        else if (r->step == kStepOpen && !r->request)
            r->request = reinterpret_cast<HINTERNET>(result->dwResult);
        return;
    }
    Guarded(id, [&] {
        OnRequestComplete(id, *result);
        return true;
    });
}

void HttpClientDetail::OnRequestComplete(std::uint64_t id, const INTERNET_ASYNC_RESULT& result) {
    // Found for certain: the callback has just looked the id up and still holds the lock.
    HttpRequest* r = Find(id);
    // Replaces kPending with the result of the call that has ended. On an error no step is run,
    // and FinishStep below reports it.
    r->lastError = result.dwError;
    if (r->lastError == 0) {
        switch (r->step) {
        case kStepConnect:
            AfterConnect(*r);
            break;
        case kStepOpen:
            AfterOpen(*r);
            break;
        case kStepSend:
            r->step = kStepWrite;
            WriteBody(*r);
            break;
        case kStepWrite:
            WriteBody(*r);
            break;
        case kStepEnd:
            if (!CheckStatus(*r)) {
                r = Find(id);
                // Gone, or already busy with a redirect: nothing is left to settle here.
                if (!r || r->lastError == 0 || r->lastError == kPending) return;
            }
            break;
        case kStepRead:
            // By now WinINet has put the number of bytes into the block of the pending read; 0 is
            // the end of the body.
            if (TakeBlock(*r, r->block.dwBufferLength)) ReadBody(*r);
            break;
        default:
            return;
        }
    }
    r = Find(id);
    if (r) FinishStep(id, r->lastError != kCompleted);
}

// Takes the request out of the table first, so callbacks set off by closing the handles find
// nothing. No hook is called. The request is normally destroyed on return, so the caller must not
// use r afterwards.
void HttpClient::Release(HttpRequest& r) {
    KLock lock;
    auto it = D::Table().find(r.id);
    if (it == D::Table().end()) return;
    std::unique_ptr<HttpRequest> owned = std::move(it->second);
    D::Table().erase(it);
    if (owned->internet) ::InternetSetStatusCallbackW(owned->internet, nullptr);
    // Read before the handles are closed. A pending call may still write into the buffers, so the
    // request then moves to the graveyard instead of being freed.
    const bool inFlight = owned->lastError == kPending;
    CloseHandleOf(owned->request);
    CloseHandleOf(owned->connection);
    CloseHandleOf(owned->internet);
    owned->step = -1;
    if (inFlight) D::Graveyard().push_back(std::move(owned));
}

// Starts the search again after each release, as Release erases the entry from the map being
// walked. Requests of other clients in the shared table are left alone.
void HttpClient::ReleaseAll() {
    KLock lock;
    for (;;) {
        HttpRequest* mine = nullptr;
        for (auto& entry : D::Table())
            if (entry.second->owner == this) mine = entry.second.get();
        if (!mine) return;
        Release(*mine);
    }
}
