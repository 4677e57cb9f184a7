#pragma once
// Asynchronous HTTP GETs over WinINet. A client drives each of its requests
// through connect, open, send, end and read, asks its owner (the derived
// class) at the first three steps, and reports progress, the whole body, or
// an error.
//
// Invariants:
//  1. One process-wide lock guards the request table and every step of every
//     request; owner notifications run with it held, on whichever thread
//     completed the step. Owners therefore never touch a window or wait for
//     another thread from a notification: they post to their thread.
//  2. A request is known by its id, never reused; WinINet's context is the id,
//     so a completion for a released request finds nothing and is ignored.
//  3. Every request that does not complete ends with exactly one OnError,
//     also when it fails before its first asynchronous step.
//  4. Redirects (3xx with a Location) are followed by the client itself, at
//     most kMaxRedirects times per address the owner asked for; a Location is
//     resolved as a reference against the current address.
//  5. Only http and https are fetched; a user name or password in an address
//     is sent only over https, and a request that began on https never
//     follows a redirect to plain http.
//  6. A body shorter than its Content-Length, or longer than kMaxBody, is an
//     error, never a completed download.
//  7. The body arrives block by block through OnBodyData; only an owner that
//     leaves it to the base holds it whole in memory.
//  8. Nothing thrown in a step leaves through WinINet's thread (or Get): the
//     request fails with ERROR_NOT_ENOUGH_MEMORY for a refused allocation,
//     else ERROR_INTERNET_INTERNAL_ERROR, reported through OnError.
#include "framework/KWin32.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wininet.h>

struct HttpRequest;

class HttpClient {
public:
    static constexpr int kMaxRedirects = 10;
    static constexpr std::uint64_t kMaxBody = 512ull * 1024 * 1024;
    // The open flags both owners use.
    static constexpr DWORD kGetFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                                       INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_PRAGMA_NOCACHE;

    HttpClient();
    // Derived owners call ReleaseAll in their own destructor, before their
    // notifications stop being callable.
    virtual ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts a request; OnStep(0) follows at once. False when it failed (the
    // owner has been told through OnError).
    bool Get(DWORD_PTR context);
    void Connect(HttpRequest& request, const wchar_t* url, const wchar_t* referrer = nullptr);
    void OpenRequest(HttpRequest& request, const wchar_t* verb, DWORD flags);
    void SendRequest(HttpRequest& request);
    void Release(HttpRequest& request);
    void ReleaseAll();
    bool HasRequests() const;
    static DWORD_PTR GetContext(const HttpRequest& request);
    static const std::wstring& CurrentUrl(const HttpRequest& request);

    // WinINet's send and receive time-outs (180 s unless set).
    void SetTimeout(DWORD milliseconds) { m_timeout = milliseconds; }

    // A Location resolved against the current address; empty when it cannot be.
    static std::wstring ResolveLocation(const std::wstring& current, const std::wstring& location);
    // False for a redirect from https to anything but https.
    static bool RedirectAllowed(const std::wstring& from, const std::wstring& to);

protected:
    virtual void OnStep(HttpRequest& request, int step);
    // One block of the body as it arrives: 0 when it was taken, else the code
    // that ends the request (reported through OnError). The base keeps the
    // blocks in memory for OnDataComplete.
    virtual DWORD OnBodyData(HttpRequest& request, const std::uint8_t* data, size_t size);
    // The whole body has arrived: data is what the base kept (null when the
    // owner took the blocks itself), size the body's length.
    virtual void OnDataComplete(HttpRequest& request, const std::uint8_t* data, size_t size);
    virtual void OnProgress(HttpRequest& request, std::int64_t total, std::int64_t received);
    virtual void OnError(HttpRequest& request, DWORD code);

private:
    friend struct HttpClientDetail;
    DWORD m_timeout = 180000;
};
