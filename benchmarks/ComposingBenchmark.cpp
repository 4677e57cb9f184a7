// Composing a whole volume for print: 20,000 generated persons written into a
// fresh genealogy (25 generations), a rule set of 50 text-format rules, every
// person read and composed in print-layout form into a print entry; then the
// sibling orders of every generation; then the marking of a 2,000-character
// text per keystroke in a rich edit. Prints the figures. The marking needs a
// display (tools/with-display.sh).
#include "entry/SiblingOrder.h"
#include "framework/KDatabase.h"
#include "framework/KRecordset.h"
#include "framework/KWin32.h"
#include "settings/LayoutSettings.h"
#include "shell/data/GenealogySchema.h"
#include "textengine/Colorize.h"
#include "textengine/Composer.h"
#include "textengine/GenealogyTextEngine.h"
#include "textengine/PersonRows.h"
#include "textengine/PrintEntry.h"
#include "textengine/SampleGenealogyText.h"
#include "textengine/TextFormatRules.h"
#include "textengine/WideText.h"

#include <richedit.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kPersons = 20000;
constexpr int kGenerations = 25;

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(f.QuadPart);
}

LARGE_INTEGER Now() {
    LARGE_INTEGER t;
    ::QueryPerformanceCounter(&t);
    return t;
}

bool WriteVolume(KDatabase& db) {
    SampleGenealogyText samples(11u);
    // One transaction around all the inserts spares a commit for each person.
    const bool began = db.BeginTransaction();
    for (int i = 0; i < kPersons; ++i) {
        GenealogyTextEngine engine;
        PersonRecord r;
        KString text = ToKString(samples.Next());
        // A sample that does not parse is left out, so the volume can hold fewer than kPersons
        // rows; wmain therefore counts them in the table.
        if (!engine.ParseEntry(text, &r, false)) continue;
        // Spreads the persons in even blocks over generations 1 to 25, 800 to each: i = 799 gives
        // 1 + 19975 / 20000 = 1, and i = 800 gives 2.
        r.sb_shi = static_cast<std::int16_t>(1 + i * kGenerations / kPersons);
        if (i % 9 == 0) r.sb_hangji = L"三";
        if (engine.InsertPersonRow(&db, &r) < 0) return false;
    }
    return db.CommitTransaction(began);
}

bool WriteRules(KDatabase& db) {
    const wchar_t* const keys[] = {L"配",   L"继配", L"元配", L"娶", L"继娶", L"葬", L"合葬", L"生于", L"殁于", L"卒于",
                                   L"生子", L"生女", L"养子", L"适", L"妣",   L"室", L"侧室", L"字",   L"号",   L"行"};
    // The first 20 rules take the plain keys; the other 30 add one character to keep every key
    // different, so i = 20 gives 配甲 and i = 49 gives 卒于荣. Many keys thus begin with another rule's
    // key.
    for (int i = 0; i < 50; ++i) {
        std::wstring key = keys[i % 20];
        if (i >= 20) key += std::wstring(1, L"甲乙丙丁戊己庚辛壬癸子丑寅卯辰巳午未申酉戌亥德明文武光宗祖荣华"[i - 20]);
        // The three settings repeat every 3, 2 and 4 rules, so their combination repeats only
        // after 12. The symbol is stored as its decimal character code or 0, and the key is bound,
        // not formatted into the statement.
        sqlite3_stmt* stmt = db.PrepareF(L"INSERT INTO [symtbl](key,symbol,crlf,blanks) VALUES(?,%d,%d,%d)",
                                         i % 3 == 0 ? 0x25CE : 0, i % 2, i % 4);
        if (!KDatabase::BindText(stmt, 1, key.c_str()) || !KDatabase::StepAndFinalize(stmt)) return false;
    }
    return true;
}

void MarkingPerKeystroke() {
    // Loading this library registers the RichEdit50W class, so it has to come before the window is
    // created.
    if (!::LoadLibraryW(L"Msftedit.dll")) return;
    HWND edit = ::CreateWindowExW(0, L"RichEdit50W", L"", WS_POPUP | WS_VISIBLE | ES_MULTILINE, 0, 0, 800, 400, nullptr,
                                  nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (!edit) {
        std::printf("marking: no display, skipped\n");
        return;
    }
    SampleGenealogyText samples(5u);
    std::wstring text = samples.Next();
    while (text.size() < 2000) text += L"，" + samples.Next().substr(12);
    // Cuts the joined samples to exactly 2,000 characters; with the two added next the control
    // starts with 2,002.
    text.resize(2000);
    text += L"，字";  // a fault at the end keeps the marks on
    ::SetWindowTextW(edit, text.c_str());
    // The first marking is not timed, so the loop measures the marking of a text that already
    // carries its marks.
    ColorizeGenealogyText(edit, true, text, false);
    const int keystrokes = 100;
    double s = 0;
    for (int i = 0; i < keystrokes; ++i) {
        // Moves the caret about as an editing user might: 200, 237, 274 and so on, wrapping at i =
        // 46 to 202. The positions stay between 200 and 1899, inside a text that only grows.
        const int at = 200 + (i * 37) % 1700;
        CHARRANGE r{at, at};
        ::SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
        ::SendMessageW(edit, WM_CHAR, i % 2 ? L'德' : L'，', 1);
        // Room enough for the 2,002 characters and the one that each of the 100 keystrokes can
        // add.
        wchar_t buffer[4096];
        ::GetWindowTextW(edit, buffer, 4096);
        // Only the marking is timed, with the copy of the buffer into its string; typing the
        // character and fetching the text are done before.
        const LARGE_INTEGER t0 = Now();
        ColorizeGenealogyText(edit, true, std::wstring(buffer), false);
        s += Seconds(t0, Now());
        // Handles the waiting messages, repainting among them, outside the timed part and before
        // the next keystroke.
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    }
    std::printf("marking: %d keystrokes on %zu characters, %.2f ms a keystroke (target under 16 ms)\n", keystrokes,
                text.size(), s * 1000 / keystrokes);
    // The same texts without the control: the parse and the fault search alone.
    const LARGE_INTEGER a0 = Now();
    for (int i = 0; i < keystrokes; ++i) {
        GenealogyTextEngine engine;
        PersonRecord r;
        KString copy = ToKString(text);
        engine.ParseEntry(copy, &r, false);
        FindGenealogyTextFaults(text, false);
    }
    std::printf("marking: %.2f ms a keystroke for parsing and finding the faults alone\n",
                Seconds(a0, Now()) * 1000 / keystrokes);
    const LARGE_INTEGER b0 = Now();
    // Engine, record and text copy are made anew in this loop as in the one above, so the
    // difference between the two figures is the fault search alone.
    for (int i = 0; i < keystrokes; ++i) {
        GenealogyTextEngine engine;
        PersonRecord r;
        KString copy = ToKString(text);
        engine.ParseEntry(copy, &r, false);
    }
    std::printf("marking: %.2f ms of it parsing\n", Seconds(b0, Now()) * 1000 / keystrokes);
    ::DestroyWindow(edit);
}

}  // namespace

int wmain() {
    wchar_t folder[MAX_PATH];
    ::GetTempPathW(MAX_PATH, folder);
    // A file that an interrupted run left under this name is deleted before the new genealogy is
    // created.
    const std::wstring path = std::wstring(folder) + L"kinloom-composing-benchmark.ZPD";
    ::DeleteFileW(path.c_str());
    KDatabase db;
    NewGenealogyRows rows;
    rows.surname = L"王";
    rows.name = L"王氏宗谱";
    rows.generationPoem = L"文德明光宗祖荣华富贵昌盛世泽长安永福寿康宁忠孝仁义";
    // The order matters: the tables must exist before persons and rules go into them, and the
    // first failure skips the rest.
    if (!CreateGenealogyDatabase(db, path.c_str(), nullptr, 0, rows) || !WriteVolume(db) || !WriteRules(db)) {
        std::fwprintf(stderr, L"cannot write the benchmark genealogy\n");
        return 1;
    }
    const int persons = db.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao]");

    LayoutSettings layout;
    layout.Set(layout::kStyleCode, 0);
    layout.Set(layout::kSonSeniorityWords, true);
    layout.Set(layout::kDaughterSeniorityWords, true);
    layout.Set(layout::kFirstLineIndent, 1);
    PersonReadContext context;
    context.db = &db;
    TextFormatRuleHold rules(db);

    // Read every person, then compose each as the print model does.
    const LARGE_INTEGER r0 = Now();
    // All records are held in memory, so the composing measured later does not touch the person
    // rows in the database.
    std::vector<PersonRecord> records;
    {
        KRecordset rs(&db);
        rs.Open(L"SELECT * FROM [tblShiBiao] ORDER BY sb_prnord");
        for (; !rs.IsEOF(); rs.MoveNext()) {
            records.emplace_back();
            records.back().Reset();
            ReadPersonRecord(rs, &records.back(), false, context);
        }
    }
    const double reading = Seconds(r0, Now());
    // Composes every record once and returns the seconds. The two calls below differ only in the
    // date mode, so the gap between their times is the price of the dates. A null characters
    // pointer leaves out the count.
    auto composeAll = [&](int dateMode, size_t* characters) {
        const LARGE_INTEGER c0 = Now();
        for (const PersonRecord& r : records) {
            ComposeOptions o(layout);
            o.SetDefaultNameOrder();
            o.person = &r;
            o.printLayout = true;
            o.tabAfterHead = true;
            o.bodyAfterTab = true;
            o.dateMode = dateMode;
            o.spouseStyle = 0x00010001;
            o.keepMarks = false;
            PrintEntry* entry = BuildPrintEntry(o);
            if (entry && characters) *characters += static_cast<size_t>(entry->body.GetLength());
            // Freed at once, so memory does not grow with the volume; the freeing is part of the
            // measured time.
            FreePrintEntryList(entry);
        }
        return Seconds(c0, Now());
    };
    size_t characters = 0;
    const double composing = composeAll(5, &characters);
    const double withoutDates = composeAll(0, nullptr);
    const int composed = static_cast<int>(records.size());
    std::printf("composing: %d persons, %zu characters of body text, %zu rules\n", composed, characters,
                TextFormatRuleCache::Rules().size());
    std::printf(
        "composing: %.3f s reading the rows; %.3f s composing the volume in print layout (%.0f persons/s), "
        "target under 1 s; %.3f s without era annotation\n",
        reading, composing, composed / composing, withoutDates);

    // The era annotation alone, on every stored text.
    {
        const LARGE_INTEGER e0 = Now();
        for (const PersonRecord& r : records) {
            // Works on a wide copy, so the records stay unchanged; making the copy is included in
            // the time.
            std::wstring t = Wide(r.sb_text);
            AnnotateEraDates(t, true, 5, 0);
        }
        std::printf("composing: %.3f s of it annotating era dates\n", Seconds(e0, Now()));
    }

    // Made before the clock starts and used again for the single large generation below.
    SiblingOrderContext siblings = SiblingOrderContext::Read(db, L"tblShiBiao", layout);
    const LARGE_INTEGER s0 = Now();
    for (int g = 1; g <= kGenerations; ++g) ComputeSiblingOrder(siblings, g, nullptr);
    const double ordering = Seconds(s0, Now());
    std::printf("sibling order: %d generations, %d persons, %.3f s (%.0f persons/s)\n", kGenerations, persons, ordering,
                persons / ordering);

    // One generation of the whole volume: the steps must not grow with its square.
    db.Exec(L"UPDATE [tblShiBiao] SET sb_shi=1");
    // At a steady cost per person this rate stays near the one above. At a quadratic cost, 25
    // generations of 800 take 16 million steps but one of 20,000 takes 400 million, and the rate
    // falls to a twenty-fifth.
    const LARGE_INTEGER g0 = Now();
    ComputeSiblingOrder(siblings, 1, nullptr);
    const double single = Seconds(g0, Now());
    std::printf("sibling order: one generation of %d persons, %.3f s (%.0f persons/s)\n", persons, single,
                persons / single);

    // Comes last because it may be skipped without a display; the other figures are printed by
    // then.
    MarkingPerKeystroke();
    db.Close();
    ::DeleteFileW(path.c_str());
    // The targets are only printed beside the figures, so missing one does not change the exit
    // code.
    return 0;
}
