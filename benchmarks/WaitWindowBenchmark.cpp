// What a long loop pays for asking the wait windows between its steps: the
// cost per call of KBusyWnd::IsCancelled and KProgressDlg::CheckCancel (with
// a step of the bar) next to a bare PeekMessageW, while the windows are
// shown. Needs a display (tools/with-display.sh).
#include "framework/KBusyWnd.h"
#include "framework/KProgressDlg.h"
#include "framework/KWin32.h"

#include <cstdio>
#include <cstdlib>

namespace {

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(f.QuadPart);
}

// The result includes the loop and the call of the lambda, which weigh the same on every figure.
// The count divides the time, so it must be above 0; wmain checks that.
template <class F>
double NanosecondsPerCall(int calls, F&& call) {
    LARGE_INTEGER t0, t1;
    ::QueryPerformanceCounter(&t0);
    for (int i = 0; i < calls; ++i) call(i);
    ::QueryPerformanceCounter(&t1);
    return Seconds(t0, t1) * 1e9 / calls;
}

// Handles what is waiting in the thread's queue, such as the messages that showing a window leaves
// behind, so that the next measurement does not pay for them.
void Drain() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // _wtoi returns 0 for text that is not a number, which then ends in the usage message.
    const int calls = argc > 1 ? _wtoi(argv[1]) : 20000;
    if (calls <= 0) {
        std::fprintf(stderr, "usage: wait_window_benchmark [calls]\n");
        return 2;
    }

    Drain();
    MSG msg;
    // PM_NOREMOVE only looks at the queue: this is the least that asking for messages can cost.
    const double peek = NanosecondsPerCall(calls, [&](int) { ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE); });

    KBusyWnd busy;
    busy.Show(true, L"测量");
    if (!busy.Window()) {
        std::fprintf(stderr, "no busy window (is there a display?)\n");
        return 1;
    }
    Drain();
    // Adds up the answers of all cancel checks. A single true one makes the exit code 1, since a
    // cancelled window would not give the figures of a normal loop.
    int cancelled = 0;
    const double busyCost = NanosecondsPerCall(calls, [&](int) { cancelled += busy.IsCancelled(); });
    const int barPosition = busy.BarPosition();
    busy.Close();

    KProgressDlg progress;
    if (!progress.Create(L"测量", true, 1, 300)) {
        std::fprintf(stderr, "no progress dialog\n");
        return 1;
    }
    // The range is as long as the number of calls, so the size of the run and the size of the bar
    // grow together.
    progress.SetRange(0, calls);
    Drain();
    const double checkCost = NanosecondsPerCall(calls, [&](int) { cancelled += progress.CheckCancel(); });
    const double stepCost = NanosecondsPerCall(calls, [&](int) { progress.StepIt(); });
    // The combined run begins with the bar at the same place as the run that only stepped it.
    progress.SetPos(0);
    const double progressCost = NanosecondsPerCall(calls, [&](int) {
        cancelled += progress.CheckCancel();
        progress.StepIt();
    });
    progress.Destroy();

    std::printf("calls per figure                 %d\n", calls);
    std::printf("PeekMessageW (empty queue)       %.0f ns\n", peek);
    std::printf("KBusyWnd::IsCancelled            %.0f ns  (bar ended at %d)\n", busyCost, barPosition);
    std::printf("KProgressDlg::CheckCancel        %.0f ns\n", checkCost);
    std::printf("KProgressDlg::StepIt             %.0f ns\n", stepCost);
    std::printf("KProgressDlg::CheckCancel+StepIt %.0f ns\n", progressCost);
    return cancelled == 0 ? 0 : 1;
}
