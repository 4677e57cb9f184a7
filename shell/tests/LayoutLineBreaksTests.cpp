// The line-break group of the first layout page: what it shows for the ticks
// of 不换行，使用标点, 但子女信息换行, 子女信息不换行, 行名字号讳不换行 and
// 谱文每行字数 自动, and that what it stores is what it shows.
#include "shell/LayoutLineBreaks.h"

#include "settings/LayoutFields.h"

#include <gtest/gtest.h>

using namespace layout;

namespace {

LineBreakInputs Inputs(int bits) {
    LineBreakInputs in;
    in.punctuation = bits & 1;
    in.childrenBreakAnyway = bits & 2;
    in.childrenNoBreak = bits & 4;
    in.namesNoBreak = bits & 8;
    in.automaticCharsPerLine = bits & 16;
    // The boxes the group may grey or tick on its own are ticked by the user.
    in.firstChildNoBreak = in.sonNoBreak = in.daughterNoBreak = in.namesSunk = true;
    return in;
}

std::string Describe(int bits) {
    std::string s;
    s += bits & 1 ? "punctuation " : "";
    s += bits & 2 ? "breakAnyway " : "";
    s += bits & 4 ? "childrenNoBreak " : "";
    s += bits & 8 ? "namesNoBreak " : "";
    s += bits & 16 ? "automatic" : "";
    return s.empty() ? "nothing" : s;
}

}  // namespace

// Every combination of the five inputs, checked against the rules of the
// group rather than against a copy of the code.
TEST(LineBreakGroup, EveryCombinationFollowsTheRules) {
    for (int bits = 0; bits < 32; ++bits) {
        SCOPED_TRACE(Describe(bits));
        const LineBreakInputs in = Inputs(bits);
        const LineBreakGroup g = ComputeLineBreakGroup(in);
        EXPECT_TRUE(g.groupShown);
        EXPECT_FALSE(g.breakAfterRelation.shown);
        // Exactly one of the two children boxes is offered, by the punctuation mode.
        EXPECT_EQ(g.childrenBreakAnyway.shown, in.punctuation);
        EXPECT_EQ(g.childrenNoBreak.shown, !in.punctuation);
        EXPECT_FALSE(!g.childrenBreakAnyway.shown && g.childrenBreakAnyway.checked);
        EXPECT_FALSE(!g.childrenNoBreak.shown && g.childrenNoBreak.checked);
        if (in.punctuation) {
            // The name boxes have no meaning without line breaks.
            EXPECT_EQ(g.namesNoBreak, (LineBreakBox{true, false, false}));
            EXPECT_EQ(g.namesSunk, (LineBreakBox{true, false, false}));
            const bool usable = in.childrenBreakAnyway;
            EXPECT_EQ(g.sonNoBreak, (LineBreakBox{true, usable, usable}));
            EXPECT_EQ(g.daughterNoBreak, (LineBreakBox{true, usable, usable}));
            EXPECT_EQ(g.firstChildNoBreak,
                      (LineBreakBox{true, usable && !in.automaticCharsPerLine, usable && !in.automaticCharsPerLine}));
        } else if (in.childrenNoBreak) {
            for (const LineBreakBox* b : {&g.firstChildNoBreak, &g.sonNoBreak, &g.daughterNoBreak})
                EXPECT_EQ(*b, (LineBreakBox{true, false, true}));
        } else {
            EXPECT_EQ(g.sonNoBreak, (LineBreakBox{true, true, true}));
            EXPECT_EQ(g.firstChildNoBreak, (LineBreakBox{true, !in.automaticCharsPerLine, !in.automaticCharsPerLine}));
        }
        if (!in.punctuation) {
            EXPECT_EQ(g.namesNoBreak, (LineBreakBox{true, true, in.namesNoBreak}));
            EXPECT_EQ(g.namesSunk, (LineBreakBox{true, !in.namesNoBreak, !in.namesNoBreak}));
        }
    }
}

// What apply stores is the group as shown: every flag equals the tick of its
// box (a hidden or greyed box stores what it shows, 0 when unticked).
TEST(LineBreakGroup, StoresWhatItShows) {
    for (int bits = 0; bits < 32; ++bits) {
        SCOPED_TRACE(Describe(bits));
        const LineBreakInputs in = Inputs(bits);
        const LineBreakGroup g = ComputeLineBreakGroup(in);
        LayoutSettings r;
        // Start from every flag set, so that a flag the code forgets shows.
        for (FlagField f : {kPunctuationMode, kChildrenBreakAnyway, kChildrenNoBreak, kFirstChildNoBreak, kSonNoBreak,
                            kDaughterNoBreak, kNamesNoBreak, kNamesSunkOneChar})
            r.Set(f, true);
        StoreLineBreaks(r, in);
        EXPECT_EQ(r.Get(kPunctuationMode), g.punctuation.checked);
        EXPECT_EQ(r.Get(kChildrenBreakAnyway), g.childrenBreakAnyway.checked);
        EXPECT_EQ(r.Get(kChildrenNoBreak), g.childrenNoBreak.checked);
        EXPECT_EQ(r.Get(kFirstChildNoBreak), g.firstChildNoBreak.checked);
        EXPECT_EQ(r.Get(kSonNoBreak), g.sonNoBreak.checked);
        EXPECT_EQ(r.Get(kDaughterNoBreak), g.daughterNoBreak.checked);
        EXPECT_EQ(r.Get(kNamesNoBreak), g.namesNoBreak.checked);
        // 下沉一字 keeps its stored value while the box cannot be used.
        EXPECT_EQ(r.Get(kNamesSunkOneChar), g.namesSunk.enabled ? g.namesSunk.checked : true);
    }
}

TEST(LineBreakGroup, AutomaticCharsPerLineNeverStoresFirstChildAlone) {
    LineBreakInputs in;
    in.firstChildNoBreak = true;
    in.automaticCharsPerLine = true;
    LayoutSettings r;
    r.Set(kFirstChildNoBreak, true);
    StoreLineBreaks(r, in);
    EXPECT_FALSE(r.Get(kFirstChildNoBreak));
    in.automaticCharsPerLine = false;
    StoreLineBreaks(r, in);
    EXPECT_TRUE(r.Get(kFirstChildNoBreak));
}

TEST(LineBreakGroup, FamilyTreeModeOffersOnlyTheBreakAfterTheRelation) {
    LineBreakInputs in = Inputs(0);
    in.familyTree = true;
    in.breakAfterRelation = true;
    LineBreakGroup g = ComputeLineBreakGroup(in);
    EXPECT_FALSE(g.groupShown);
    EXPECT_EQ(g.breakAfterRelation, (LineBreakBox{true, true, true}));
    for (const LineBreakBox* b : {&g.childrenBreakAnyway, &g.childrenNoBreak, &g.firstChildNoBreak, &g.sonNoBreak,
                                  &g.daughterNoBreak, &g.namesNoBreak, &g.namesSunk})
        EXPECT_FALSE(b->shown);
    in.relationAboveName = true;
    EXPECT_FALSE(ComputeLineBreakGroup(in).breakAfterRelation.enabled);

    LayoutSettings r;
    r.Set(kNamesSunkOneChar, true);
    StoreLineBreaks(r, in);
    EXPECT_FALSE(r.Get(kNamesSunkOneChar));
    EXPECT_TRUE(r.Get(kNamesNoBreak));
}
