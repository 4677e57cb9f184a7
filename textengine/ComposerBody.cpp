// The steps of the composer's body: spouse clauses, era dates, the Su style's
// double-row notes and the children's clauses written out in place of their
// placeholders.
#include "textengine/Composer.h"

#include "settings/LayoutSettings.h"
#include "textengine/ChineseNumerals.h"
#include "textengine/EraYear.h"
#include "textengine/RelationCodes.h"
#include "textengine/detail/ComposerText.h"
#include "textengine/detail/Pattern.h"
#include "textengine/WideText.h"

#include <vector>

using namespace composer;

// ---- spouse clauses ---------------------------------------------------------------

void MarkSpouseClauses(std::wstring& t, std::uint32_t spouseStyle) {
    // The character after the keyword must not be a word of death or burial, so 配卒 does not open a
    // spouse clause.
    static Pattern spouse(
        L"((([元原再继续又副一二三四五六付次发侧偏庶复]*[妣配娶妻室聘]))[^殁歿薨卒崩葬]).*"
        L"(氏|，|。|女|([殁歿终薨崩卒][于於])|(生[于於子女庚缺殁歿卒逸])|(例*赠)|(诰封))");
    const unsigned keywordStyle = spouseStyle & 0xFFFFu;
    const unsigned nameStyle = spouseStyle >> 16;
    int from = 0, s = 0, e = 0;
    while (spouse.Find(t, from, &s, &e)) {
        from = e;
        // A keyword after 附, 同, 与, 公 or 考, as in 公妣, does not open a clause, and one after a
        // backslash is to be left alone. from already stands behind the match, so the search moves
        // on.
        if (e - s <= 2 || (s > 0 && IsIn(L"\\附同与公考", t[s - 1]))) continue;
        const int keyword = IsIn(L"妣配娶妻室聘", t[s]) ? 1 : 2;
        const wchar_t last = t[e - 1];
        // A two-character ending such as 生于 is not part of the name, nor is a stop, but 氏 is. 配李生于
        // has s = 0 and e = 4, so the name is [1, 2), which is 李; 配李氏 gives [1, 3).
        int nameEnd = e - 2;
        if (last == L'氏' || last == L'女')
            nameEnd = e;
        else if (last == L'。' || last == L'，' || last == L'；')
            nameEnd = e - 1;
        const int nameStart = s + keyword;
        if (nameEnd < nameStart) nameEnd = nameStart;
        // Marks go in from the back, so the earlier positions stay valid.
        int grown = 0;
        if (nameStyle & 1) {
            t.insert(nameEnd, RunClose(L'\x05'));
            t.insert(nameStart, RunOpen(L'\x05'));
            grown += 4;
        }
        if (nameStyle >= 2) {
            // Inserted in front of the open mark just placed at the same position; the keyword's
            // close mark then goes in front of the break. The result is keyword run, break, name
            // run.
            t.insert(nameStart, 1, L'\n');
            ++grown;
        }
        if (keywordStyle & 1) {
            t.insert(nameStart, RunClose(L'\x04'));
            t.insert(s, RunOpen(L'\x04'));
            grown += 4;
        }
        if (keywordStyle >= 2) {
            t.insert(s, 1, L'\n');
            ++grown;
        }
        // With both styles at 3, 配李氏 grows by 4 + 1 + 4 + 1 = 10, and the search resumes at 13,
        // behind the clause.
        from = e + grown;
    }
}

// ---- era dates ----------------------------------------------------------------------

namespace {

// The excluded capitals are the first letters of the tokens in kSpecialTokens, and <, ^, { and &
// open the numbered placeholders, so a date phrase cannot run across a child clause still to be
// written. The tail differs in one thing: it allows blanks.
const wchar_t kDateContent[] =
    L"[^\n　 ，。！；※？、,\\.\\\\<^{&STYAMZJ\x01名字号讳先监監禀贡貢廪廕膳增庠继娶原适配妣室聘]";
const wchar_t kDateTail[] = L"[^\n，。！；※？、,\\.\\\\<^{&STYAMZJ\x01名字号讳先监監禀贡貢廪廕膳增庠继娶原适配妣室聘]*";
const wchar_t kDateYear[] =
    L"(([甲乙丙丁戊己庚辛壬癸][子丑寅卯辰巳午未申酉戌亥])|([元一二三四五六七八九十廿卅1234567890１２３４５６７８９０]"
    L"年)"
    L")";
const wchar_t kDateEnd[] = L"[生殁歿薨卒终崩]([\n，。！；※？、,\\.\\\\<^{&STYAMZJ\x01继娶原适配妣室聘]|$)";

// Finds both orders of a date: 康熙五年生 after a separator or at the start, with the event last, and
// 生于 or 卒于, where the date comes after the match.
Pattern& DatePattern() {
    static Pattern p(std::wstring(L"((^|[氏生殁歿卒，。！；※？、,\\.])") + kDateContent + L"+" + kDateYear + kDateTail +
                     kDateEnd + L")|([生卒殁歿薨终崩][於于])");
    return p;
}

// The same phrase without a separator before it: tells whether a match at the
// search start took its first character as content.
Pattern& AnchoredDatePattern() {
    static Pattern p(std::wstring(L"^") + kDateContent + L"+" + kDateYear + kDateTail + kDateEnd);
    return p;
}

std::wstring YearDigits(int year, bool chinese) {
    if (!chinese) return std::to_wstring(year);
    wchar_t digits[8];
    NumberToChinese(year, digits, false);
    return digits;
}

}  // namespace

void AnnotateEraDates(std::wstring& t, bool printLayout, int dateMode, int styleCode) {
    if (dateMode <= 0 || dateMode > 9) return;
    const bool traditional = IsTraditionalStyle(styleCode);
    std::wstring open = L"（", close = L"）";
    if (IsBookStyle(styleCode)) {
        open = L"(";
        close = L")";
    }
    int mode = dateMode;
    // Modes 6 to 9 do the same as 2 to 5, but with curly quotes in a traditional style in print.
    if (mode >= 6) {
        mode -= 4;
        if (traditional && printLayout) {
            open = L"“";
            close = L"”";
        }
    }
    Pattern& date = DatePattern();
    int from = 0, s = 0, e = 0;
    while (from < static_cast<int>(t.size()) && date.Find(t, from, &s, &e)) {
        int start = s;
        if (e - s == 2 && IsIn(L"于於", t[s + 1])) {
            start = s + 2;
        } else {
            // Here the match starts with the separator, which is stepped over, unless the date
            // stands right at the search start. 康熙五年生 with from 0 gives start 0; ，康熙五年生 gives
            // start 1, since a comma cannot be content.
            int as = 0, ae = 0;
            const bool contentFirst = s == from && AnchoredDatePattern().Find(t, s, &as, &ae) && as == s;
            if (!contentFirst) start = s + 1;
        }
        EraYearNames names;
        const int year = start < static_cast<int>(t.size()) ? ParseEraYear(t.c_str() + start, &names) : kYearNone;
        // No year was read. Going on at e, or one past s for an empty match, keeps the loop
        // moving.
        if (year < -99999 || names.consumed <= 0) {
            from = e > s ? e : s + 1;
            continue;
        }
        std::wstring replacement = names.eraYearText + names.ganzhiText;
        const int after = start + names.consumed;
        // The ganzhi the text already gives after the year is not written twice.
        int consumed = names.consumed;
        if (!names.ganzhiText.empty() && t.compare(after, names.ganzhiText.size(), names.ganzhiText) == 0)
            consumed += static_cast<int>(names.ganzhiText.size());
        const int end = start + consumed;
        // A bracket right behind the year counts as an annotation already present, so no second
        // one is added.
        const bool bracketed = t.compare(end, open.size(), open) == 0 || t.compare(end, 1, L"（") == 0;
        // For the year 1666 in a style neither traditional nor book, mode 2 adds （1666）, 3
        // （1666年）, 4 （公元1666） and 5 （公元1666年）; mode 1 adds no bracket. A year of -5 is written 前5.
        // A common-era year gets no bracket, as it would repeat itself.
        if (mode >= 2 && !bracketed && !names.isCommonEra) {
            replacement += open;
            if (mode >= 4) replacement += L"公元";
            if (year < 1) replacement += L"前";
            replacement += YearDigits(year < 1 ? -year : year, traditional);
            if (mode == 3 || mode == 5) replacement += L"年";
            replacement += close;
        }
        t.replace(start, consumed, replacement);
        from = start + static_cast<int>(replacement.size());
    }
}

// ---- the Su style's double-row notes -----------------------------------------------------

namespace {

constexpr wchar_t kNoteLive = L'\u037E';  // a note that begins with the birth
constexpr wchar_t kNoteOther = L'\u037F';
constexpr wchar_t kNoteContinue = L'\u0380';
constexpr wchar_t kNoteClose = L'\u0381';
// The small marks stand for brackets outside the notes; inside a note the full-width form is kept.
constexpr wchar_t kSmallOpen = L'\u0382';
constexpr wchar_t kSmallClose = L'\u0383';
constexpr wchar_t kNoteBurial = L'\u037D';

// Inside a pair of full-width brackets opened before at.
bool InsideBrackets(const std::wstring& t, int at) {
    for (int i = at - 1; i >= 0; --i) {
        if (t[i] == L'）') return false;
        if (t[i] == L'（') return true;
    }
    return false;
}

int NoteLength(const std::wstring& t, int from, int to) {
    int n = 0;
    for (int i = from; i < to; ++i)
        if (!(t[i] >= L'\u037D' && t[i] <= L'\u0383')) ++n;
    return n;
}

}  // namespace

void ComposeSuDateNotes(std::wstring& t, int* noteWidth) {
    // Two kinds of hit: 生于 or 卒于, whose note runs on to a terminator, and fixed phrases such as
    // 卒葬失考, which are the whole note.
    static Pattern lifeDate(
        L"([生卒薨崩殁歿终][于於])|([(夫妇)(公妣)]*((生[缺逸])|(生失[考传])|(生[不未]详)|(早[世逝])|(幼殇)|"
        L"(生庚[不未]详)|(生庚[缺逸])|(生庚失[考传])|(生[殁歿卒终][缺逸])|(生[殁歿卒终][不未]详)|"
        L"(生[殁歿卒终]失[考传])|(生[卒殁歿终]俱[缺逸])|(生[殁歿卒终]俱[不未]详)|(生[殁歿卒终]俱失[考传])|"
        L"(生[卒殁歿终]葬[缺逸])|(生[卒殁歿终]葬[不未]详)|(生[卒殁歿终]葬失[考传])|(生[卒殁歿终]葬俱[缺逸])|"
        L"(生[卒殁歿终]葬俱[不未]详)|(生[卒殁歿终]葬俱失[考传])|([卒殁歿终][缺逸])|([卒殁歿终][不未]详)|"
        L"([卒殁歿终]失[考传])|([卒殁歿终]葬[缺逸])|([卒殁歿终]葬[不未]详)|([卒殁歿终]葬失[考传])|"
        L"([卒殁歿终]葬俱[缺逸])|([卒殁歿终]葬俱[不未]详)|([卒殁歿终]葬俱失[考传])))");
    static Pattern burial(
        L"(((公妣)|(与公)|(夫妇))*[迁移改合俱同墓]*葬)|(合矿)|(筑茔)|(藏主)|(早逝)|(改[志嫁])|(幼*殇)|(外迁)|(被掳)|"
        L"(下堂)|出");
    static const wchar_t kTerminators[] = L"时時\n，。！；※？、,\\.<^{&STYAMZJ\x01继娶原适配妣室聘";

    int from = 0, s = 0, e = 0;
    while (lifeDate.Find(t, from, &s, &e)) {
        if (InsideBrackets(t, s)) {
            from = e;
            continue;
        }
        int i = s;
        // The note's mark replaces the separators before it. Each erase moves the match by one, so
        // i and e go down with it. With them gone, a note that follows another touches its close
        // mark, which the test for kNoteClose relies on.
        while (i > 0 && IsIn(L"\n，。；", t[i - 1])) {
            t.erase(i - 1, 1);
            --i;
            --e;
        }
        int noteEnd = e;
        if (e - i == 2 && IsIn(L"于於", t[i + 1])) {
            // 时 ends the note and belongs to it; the other terminators stay outside. In 生于丙午年子时，卒于
            // the 时 is at 6, so noteEnd is 7. Without a terminator the note runs to the end of the
            // text.
            noteEnd = static_cast<int>(t.size());
            for (int k = e; k < static_cast<int>(t.size()); ++k)
                if (IsIn(kTerminators, t[k])) {
                    noteEnd = (t[k] == L'时' || t[k] == L'時') ? k + 1 : k;
                    break;
                }
        }
        if (noteWidth) {
            // Measured before the marks go in. The width only grows, so the value passed in is the
            // lower bound.
            const int width = NoteLength(t, i, noteEnd);
            if (width > *noteWidth) *noteWidth = width;
        }
        if (i > 0 && t[i - 1] == kNoteClose) {
            t[i - 1] = kNoteContinue;
        } else {
            const bool birth =
                t.compare(i, 1, L"生") == 0 || t.compare(i, 3, L"公妣生") == 0 || t.compare(i, 3, L"夫妇生") == 0;
            t.insert(i, 1, birth ? kNoteLive : kNoteOther);
            ++noteEnd;
            ++i;
        }
        // The half-width form sets these brackets apart for a while: the passes at the end turn
        // the full-width ones left outside the notes into small marks and then turn these back.
        // The passes must keep that order.
        for (int k = i; k < noteEnd; ++k) {
            if (t[k] == L'（')
                t[k] = L'(';
            else if (t[k] == L'）')
                t[k] = L')';
        }
        if (noteEnd < static_cast<int>(t.size()) && t[noteEnd] == L'\n') {
            t[noteEnd] = kNoteClose;
        } else {
            t.insert(noteEnd, 1, kNoteClose);
        }
        from = noteEnd + 1;
    }

    from = 0;
    // Runs after the notes are complete, because it looks for their close marks. A burial phrase
    // with no note before it, separators aside, is left as it is.
    while (burial.Find(t, from, &s, &e)) {
        from = e;
        if (InsideBrackets(t, s)) continue;
        int k = s;
        while (k > 0 && IsIn(L"‘“\u3000、。，：；", t[k - 1])) --k;
        if (k > 0 && t[k - 1] == kNoteClose) {
            // The close mark and the separators shrink to one mark at k - 1, so the phrase now
            // starts at k and the search goes on after its end.
            t.replace(k - 1, s - (k - 1), 1, kNoteBurial);
            from = k + (e - s);
        }
    }

    for (wchar_t& c : t) {
        if (c == L'（')
            c = kSmallOpen;
        else if (c == L'）')
            c = kSmallClose;
    }
    for (wchar_t& c : t) {
        if (c == L'(')
            c = L'（';
        else if (c == L')')
            c = L'）';
    }
}

// ---- children's clauses -----------------------------------------------------------------

namespace {

// Only the labels 生子 and 生女 give Sons and Daughters. Others, 养子 and the short 子 among them, are
// Other and get no seniority words.
enum class ListKind { Sons, Daughters, Other };

const wchar_t kPlacementStops[] = L"\\‘“\u3000、。，：；";

// The character before the placeholder, passing over the ends of clauses.
wchar_t LookBack(const std::wstring& t, int at) {
    for (int i = at - 1; i >= 0; --i)
        if (!IsIn(L"，。；？！", t[i])) return t[i];
    return 0;
}

struct Clause {
    std::wstring separator;
    std::wstring body;
};

// Writes one list of children as a clause. It holds the options by reference and raises their
// nextRunCode for each mark, so the order of the calls decides the numbering.
class ClauseWriter {
public:
    explicit ClauseWriter(ComposeOptions& o) : m_o(o), m_s(*o.layout) {
        m_style = o.StyleCode();
        m_su = IsSuStyle(m_style);
        m_chartLike = o.chartText || o.trimChartEnds;
        m_smallBrackets = o.printLayout && m_s.Get(layout::kSmallBracketText);
    }

    Clause Compose(const KString& list, const std::wstring& label, const std::wstring& t, int at) {
        const ListKind kind = label == L"生子"   ? ListKind::Sons
                              : label == L"生女" ? ListKind::Daughters
                                                 : ListKind::Other;
        const std::vector<std::wstring> names = ListNames(list);
        const int n = static_cast<int>(names.size());
        Clause c;
        const wchar_t before = LookBack(t, at);
        const bool inline1952 = m_s.Get(layout::kChildrenNoBreak);
        if (!m_chartLike) {
            c.separator = L"，";
        } else if (m_su) {
            // A clause in the Su style ends in a hyphen, so finding one here means that another
            // clause stands directly before; two blanks then divide them instead of a break.
            c.separator = before == L'-' ? L"\u3000\u3000" : L"\n";
        } else if (inline1952) {
            if (before != L'\u3000') c.separator = L"\u3000";
        } else {
            c.separator = L"\n";
        }
        wchar_t count[8];
        NumberToChinese(n, count, true);
        std::wstring head = label + count;
        if (m_o.printLayout && !m_s.Get(layout::kChildrenCaptionFont).face.empty())
            head = RunOpen(L'\x07') + head + RunClose(L'\x07');
        c.body = head;
        if (!m_chartLike) {
            // A sole entry that begins with 适 or 盟 has a marriage where the name would be, so it
            // follows the count without a colon; a list of kind Daughters keeps the colon.
            const bool marriageOnly = kind != ListKind::Daughters && n == 1 && !names[0].empty() &&
                                      (names[0][0] == L'适' || names[0][0] == L'盟');
            if (!marriageOnly) c.body += L'：';
        }
        const bool rank =
            (kind == ListKind::Sons && m_o.rankSons) || (kind == ListKind::Daughters && m_o.rankDaughters);
        for (int m = 1; m <= n; ++m) {
            c.body += Name(names[m - 1], m, n, kind, rank);
            if (!m_chartLike) c.body += m == n ? L'，' : L'、';
        }
        if (m_chartLike) {
            if (m_su)
                c.body += L'-';
            else
                c.body += inline1952 ? L'\u3000' : L'\n';
        }
        return c;
    }

    std::wstring HeirName(const std::wstring& name) {
        if (!m_o.nameMarks) return name;
        return name + MarkGroup(++m_o.nextRunCode, L"zzz");
    }

private:
    std::wstring Name(std::wstring name, int m, int n, ListKind kind, bool rank) {
        const bool daughter = kind == ListKind::Daughters;
        // Where the note begins: at "（", for a daughter at her marriage too.
        const size_t note = name.find_first_of(daughter ? L"（适盟许嫁殇字殀卒" : L"（");
        // In a daughter's 秀英适李某 the note begins at 2, so the run holds 秀英. At 0, as in 适李某, there
        // is no name to set in that font.
        if (m_o.printLayout && m_s.Get(layout::kChildrenNameFont).face.empty() == false && note != 0) {
            const size_t cut = note == std::wstring::npos ? name.size() : note;
            name = RunOpen(L'\x08') + name.substr(0, cut) + RunClose(L'\x08') + name.substr(cut);
        }
        if (m_smallBrackets) {
            ReplaceAllOf(name, L"（", RunOpen(L'\x06'));
            ReplaceAllOf(name, L"）", RunClose(L'\x06'));
        }
        std::wstring prefix;
        if (rank) {
            if (daughter && !m_s.Get(layout::kDaughterOrderOnly)) {
                // Of two daughters 秀英 and 适李某 the first becomes 长名秀英 and the second, without
                // kYoungestChildWords, 次女适李某. An only daughter gets 名 before a name and nothing
                // before a marriage.
                const bool marriage = !name.empty() && IsIn(L"卒嫁字殀殇盟许适（", FirstVisible(name));
                if (n == 1) {
                    if (!marriage) prefix = L"名";
                } else {
                    prefix = marriage ? L"女" : L"名";
                }
            }
            // An only child gets no seniority word. The test for the last comes before the one for
            // the second, so with kYoungestChildWords the second of two is 幼, not 次.
            if (n > 1) {
                std::wstring word;
                if (m == 1)
                    word = L"长";
                else if (m == n && m_s.Get(layout::kYoungestChildWords))
                    word = L"幼";
                else if (m == 2)
                    word = L"次";
                else
                    word = OrdinalNumeral(m);
                prefix = word + prefix;
            }
        }
        std::wstring lead;
        bool run16 = false;
        if (m_chartLike && !m_su) {
            const bool oneLine = (kind == ListKind::Sons && m_s.Get(layout::kSonNoBreak)) ||
                                 (daughter && m_o.daughtersInline) || m_s.Get(layout::kChildrenNoBreak);
            if (oneLine) {
                lead = L"\u3000";
            } else if (m_o.childRunLines && m_o.chartChildRuns) {
                run16 = true;
                if (m > 1) lead = L"\n";
            } else if (m_o.rankSons || m_o.rankDaughters || m_smallBrackets) {
                lead = L"\n\u3000";
            } else {
                lead = L"\n\u3000\u3000";
            }
        } else if (m_chartLike && m_su) {
            lead = L"\u3000";
            // ComposeSuDateNotes has already run when the names come in, so their brackets have to
            // be turned into its small marks here.
            if (m_s.Get(layout::kSuColumnLayout) == 3) {
                for (wchar_t& ch : name) {
                    if (ch == L'（')
                        ch = kSmallOpen;
                    else if (ch == L'）')
                        ch = kSmallClose;
                }
            }
        }
        // Comes after the bracket changes, because the mark's place is found by the bracket's
        // present form, and before the prefix is added.
        if (m_o.nameMarks) InsertNameMark(name, daughter);
        std::wstring written = prefix + name;
        if (run16) written = RunOpen(L'\x10') + written + RunClose(L'\x10');
        return lead + written;
    }

    // The first character of the name that is not a run mark.
    static wchar_t FirstVisible(const std::wstring& name) {
        size_t i = 0;
        while (i + 1 < name.size() && (name[i] == L'\x01' || name[i] == L'\x02')) i += 2;
        return i < name.size() ? name[i] : 0;
    }

    void InsertNameMark(std::wstring& name, bool daughter) {
        std::vector<std::wstring> opens;
        if (m_smallBrackets)
            opens.push_back(RunOpen(L'\x06'));
        else if (m_su && m_chartLike && m_s.Get(layout::kSuColumnLayout) == 3)
            opens.push_back(std::wstring(1, kSmallOpen));
        else
            opens.push_back(L"（");
        if (daughter)
            for (const wchar_t* w : {L"适", L"盟", L"嫁", L"许"}) opens.push_back(w);
        size_t at = std::wstring::npos;
        for (const std::wstring& o : opens) {
            const size_t p = name.find(o);
            if (p != std::wstring::npos && p < at) at = p;
        }
        if (at == std::wstring::npos) at = name.size();
        // A run-8 name keeps its mark inside the visible name: before the close mark.
        if (at > 0 && at >= 2 && name.compare(at - 2, 2, RunClose(L'\x08')) == 0) at -= 2;
        // A daughter given only by her marriage gets no mark, and no number is used up for her.
        if (daughter && at == 0) return;
        name.insert(at, MarkGroup(++m_o.nextRunCode, L"zzz"));
    }

    ComposeOptions& m_o;
    const LayoutSettings& m_s;
    int m_style = 0;
    bool m_su = false;
    bool m_chartLike = false;
    bool m_smallBrackets = false;
};

// Puts the clause in place of the placeholder at [at, at + length) of t.
void Place(std::wstring& t, int at, int length, const Clause& c, const ComposeOptions& o) {
    const bool chartLike = o.chartText || o.trimChartEnds;
    int end = at + length;
    // The clause brings its own ending, so a stop right after the placeholder is taken out with
    // it.
    if (o.trimChartEnds && !o.chartText && end < static_cast<int>(t.size()) && IsIn(kPlacementStops, t[end])) ++end;
    bool dropSeparator = at == 0;
    // In 配李氏，<1> the comma is there already. In chart text a break before the placeholder likewise
    // makes a separator that is a break unnecessary.
    if (!dropSeparator && !chartLike) dropSeparator = IsIn(kPlacementStops, t[at - 1]);
    if (!dropSeparator && chartLike)
        dropSeparator = t[at - 1] == L'\n' && !c.separator.empty() && c.separator[0] == L'\n';
    std::wstring clause = c.body;
    if (!dropSeparator)
        clause = c.separator + clause;
    else if (c.separator.size() > 1)
        clause = c.separator.substr(1) + clause;
    t.replace(at, end - at, clause);
}

bool ReplaceClause(std::wstring& t, const std::wstring& placeholder, const KString& list, const std::wstring& label,
                   ClauseWriter& writer, const ComposeOptions& o) {
    // Replaces the first occurrence only. The clause is composed after the placeholder is found,
    // so a missing one uses up no mark numbers, and the result tells the caller whether to try the
    // other form.
    const size_t at = t.find(placeholder);
    if (at == std::wstring::npos) return false;
    const Clause c = writer.Compose(list, label, t, static_cast<int>(at));
    Place(t, static_cast<int>(at), static_cast<int>(placeholder.size()), c, o);
    return true;
}

struct SpecialToken {
    const wchar_t* token;
    const wchar_t* label;
    KString PersonRecord::*list;
};
// No token is part of another, so none is found inside a longer one. The order of the table is
// also the order in which the position marks of these lists are numbered.
const SpecialToken kSpecialTokens[] = {
    {L"SIZI", L"嗣子", &PersonRecord::sb_sizi2},       {L"TIAOZI", L"祧子", &PersonRecord::sb_tiaozi2},
    {L"SINV", L"嗣女", &PersonRecord::sb_sinv},        {L"TIAONV", L"祧女", &PersonRecord::sb_tiaonv},
    {L"YANGZI", L"养子", &PersonRecord::sb_yangzi},    {L"YANGNV", L"养女", &PersonRecord::sb_yangnv},
    {L"AIZI", L"爱子", &PersonRecord::sb_aizi},        {L"YIZI", L"义子", &PersonRecord::sb_yizi},
    {L"MIZI", L"螟蛉子", &PersonRecord::sb_mizi},      {L"ZHUIZI", L"赘子", &PersonRecord::sb_zhuizi},
    {L"JIZI", L"继子", &PersonRecord::sb_jizi},        {L"AINV", L"爱女", &PersonRecord::sb_ainv},
    {L"JINV", L"继女", &PersonRecord::sb_jinv},        {L"SISUN", L"嗣孙", &PersonRecord::sb_sisun2},
    {L"TIAOSUN", L"祧孙", &PersonRecord::sb_tiaosun2},
};

// A numbered reference to a single name: #2# is the second name of sb_sizi1. It is replaced by the
// name alone, with no label or count.
struct HeirMarker {
    wchar_t mark;
    KString PersonRecord::*list;
};
const HeirMarker kHeirMarkers[] = {
    {L'*', &PersonRecord::sb_tiaozi1}, {L'#', &PersonRecord::sb_sizi1},    {L'@', &PersonRecord::s_tiaosun1},
    {L'!', &PersonRecord::sb_sisun1},  {L'$', &PersonRecord::sb_sicunsun},
};

std::wstring Enclosed(wchar_t open, int n, wchar_t close) { return open + std::to_wstring(n) + close; }

}  // namespace

void ExpandChildClauses(std::wstring& t, ComposeOptions* o) {
    const PersonRecord& p = *o->person;
    const LayoutSettings& s = *o->layout;
    if (o->omitChildren) {
        for (int n = 1; n <= 6; ++n) {
            if (!p.sb_zi[n - 1].IsEmpty()) ReplaceAllOf(t, Enclosed(L'<', n, L'>'), L"");
            if (!p.sb_nv[n - 1].IsEmpty()) ReplaceAllOf(t, Enclosed(L'{', n, L'}'), L"");
        }
        for (const SpecialToken& k : kSpecialTokens) ReplaceAllOf(t, k.token, L"");
        for (const HeirMarker& h : kHeirMarkers)
            for (int i = 1, count = static_cast<int>(ListNames(p.*h.list).size()); i <= count; ++i)
                ReplaceAllOf(t, Enclosed(h.mark, i, h.mark), L"");
        return;
    }
    ClauseWriter writer(*o);
    const bool chart = o->chartText;
    std::wstring sonLabel = L"生子", daughterLabel = L"生女";
    if (s.Get(layout::kSonsWithoutSheng)) sonLabel = chart ? L"\u3000子" : L"子";
    if (s.Get(layout::kDaughtersWithoutSheng)) daughterLabel = chart ? L"\u3000女" : L"女";
    // Slot n serves two placeholders: <n> with the sons' label and, only if that is not in the
    // text, ^n^ with 养子. Daughters use {n} and &n& in the same way.
    for (int n = 1; n <= 6; ++n) {
        if (!p.sb_zi[n - 1].IsEmpty() &&
            !ReplaceClause(t, Enclosed(L'<', n, L'>'), p.sb_zi[n - 1], sonLabel, writer, *o))
            ReplaceClause(t, Enclosed(L'^', n, L'^'), p.sb_zi[n - 1], L"养子", writer, *o);
        if (!p.sb_nv[n - 1].IsEmpty() &&
            !ReplaceClause(t, Enclosed(L'{', n, L'}'), p.sb_nv[n - 1], daughterLabel, writer, *o))
            ReplaceClause(t, Enclosed(L'&', n, L'&'), p.sb_nv[n - 1], L"养女", writer, *o);
    }
    for (const SpecialToken& k : kSpecialTokens)
        if (!(p.*k.list).IsEmpty()) ReplaceClause(t, k.token, p.*k.list, k.label, writer, *o);
    // The hyphen has to stay until the last clause is placed, because Compose recognises a Su
    // clause before the placeholder by it.
    RemoveAllOf(t, L'-');
    // The name with its mark is made once per list entry, so a reference that occurs twice gets
    // the same number in both places.
    for (const HeirMarker& h : kHeirMarkers) {
        const std::vector<std::wstring> names = ListNames(p.*h.list);
        for (size_t i = 0; i < names.size(); ++i)
            ReplaceAllOf(t, Enclosed(h.mark, static_cast<int>(i + 1), h.mark), writer.HeirName(names[i]));
    }
}
