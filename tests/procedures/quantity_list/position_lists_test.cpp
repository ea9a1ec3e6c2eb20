// The position lists and the text helpers of the quantity list, without tables.
#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"
#include "procedures/quantity_list/document_names.h"
#include "procedures/quantity_list/reference_positions.h"
#include "procedures/quantity_list/survey_positions.h"

namespace {

// KPosNr is always "K"; Describe does not read it.
TAufmRec Rec(const char16_t* posnr, char16_t type, int32_t line, int32_t sort, double menge, const char16_t* bez,
             const char16_t* id, const char16_t* me, const char16_t* flags) {
  TAufmRec r;
  r.PosNr = posnr;
  r.PosType = type;
  r.DocLineID = line;
  r.SortID = sort;
  r.BMenge = menge;
  r.Bezeich = bez;
  r.KPosNr = u"K";
  r.ID = id;
  r.ME = me;
  r.XFlags = flags;
  return r;
}

// Joins every lookup for `key`; the type character is printed as its numeric code, for example 78
// for 'N'.
std::string Describe(const quantity_list::SurveyPositions& l, const String& key) {
  return StringToUtf8(l.GetPositionsnummer(key)) + "|" + std::to_string(int(l.GetPositionsID(key))) + "|" +
         std::to_string(l.GetSortID(key)) + "|" + std::to_string(l.GetSortDoclineID(key)) + "|" +
         StringToUtf8(l.GetBezeichnung(key)) + "|" + std::to_string(l.GetBasisMenge(key)) + "|" +
         StringToUtf8(l.GetID(key)) + "|" + StringToUtf8(l.GetME(key)) + "|" + StringToUtf8(l.GetXFLAGS(key));
}

TEST(SurveyPositionsTest, LookupsAnswerTheFirstEntryOfAKeyAndFixedValuesWithoutOne) {
  quantity_list::SurveyPositions l;
  l.Add(u"7", Rec(u"1.1", u'N', 40, 3, 2.5, u"Wand", u"N", u"m2", u"F1"));
  l.Add(u"8", Rec(u"1.2", u'd', 5, 4, 0, u"Abzug", u"d", u"m", u""));
  // A second entry under key "7" is added but never answered, since lookups take the first entry
  // of a key.
  l.Add(u"7", Rec(u"9.9", u'X', 9, 9, 9, u"zweite", u"X", u"St", u"F9"));
  l.Add(u"", Rec(u"0.0", u' ', 0, 1, 1, u"leer", u"", u"", u""));
  struct Case {
    const char16_t* key;
    std::string want;
  } cases[] = {
      {u"7", "1.1|78|3|40|Wand|2.500000|N|m2|F1"},
      {u"8", "1.2|100|4|5|Abzug|0.000000|d|m|"},
      {u"", "0.0|32|1|0|leer|1.000000|||"},
      {u"07", "|0|-1|-1||0.000000|||"},  // digit strings, not numbers
      {u"9", "|0|-1|-1||0.000000|||"},
      {u"-1", "|0|-1|-1||0.000000|||"},
  };
  // A missing key answers "", 0, -1, -1, "", 0; "07" does not find "7" because keys are compared
  // as text.
  for (const auto& c : cases) EXPECT_EQ(Describe(l, c.key), c.want) << StringToUtf8(c.key);
  // The duplicate key counts, so four entries are kept.
  EXPECT_EQ(l.Count(), 4u);
  l.Clear();
  // After Clear, every lookup gives the fixed values for a missing key.
  EXPECT_EQ(Describe(l, u"7"), "|0|-1|-1||0.000000|||");
}

TEST(SurveyPositionsTest, KeysIgnoreLetterCase) {
  quantity_list::SurveyPositions l;
  l.Add(u"ab", Rec(u"1", u'N', 1, 1, 0, u"", u"", u"", u""));
  EXPECT_EQ(l.GetPositionsnummer(u"AB"), u"1");
  EXPECT_EQ(l.GetPositionsnummer(u"aB"), u"1");
  // Trailing blanks are not trimmed, so "ab " finds nothing.
  EXPECT_EQ(l.GetPositionsnummer(u"ab "), u"");
}

// Zeros are numbered on from the larger of the largest SortID and 0, in list order: {0, 2, 0, 1}
// becomes {3, 2, 4, 1}, and {-4, 0} becomes {-4, 1}.
TEST(SurveyPositionsTest, AdditionalPositionsAreNumberedOnFromTheLargestSortId) {
  struct Case {
    std::vector<int32_t> before, after;
  } cases[] = {
      {{3, 0, 7, 0}, {3, 8, 7, 9}},
      {{0, 0, 0}, {1, 2, 3}},
      {{}, {}},
      {{5}, {5}},
      {{0, 2, 0, 1}, {3, 2, 4, 1}},
      {{-4, 0}, {-4, 1}},
  };
  for (const auto& c : cases) {
    quantity_list::SurveyPositions l;
    for (int32_t s : c.before) l.Add(u"1", Rec(u"", u'N', 0, s, 0, u"", u"", u"", u""));
    l.ZusatzpositionenSortID();
    std::vector<int32_t> got;
    for (size_t i = 0; i < l.Count(); ++i) got.push_back(l[i].SortID);
    EXPECT_EQ(got, c.after);
  }
}

TEST(ReferencePositionsTest, FirstMatchDecidesAndNoMatchGivesZeroOrEmpty) {
  quantity_list::ReferencePositions l;
  for (auto [line, posnr] : std::vector<std::pair<int32_t, const char16_t*>>{
           {10, u"1.1"}, {20, u"1.10"}, {10, u"2.2"}, {-1, u"a"}, {30, u"A"}, {40, u"7 "}, {50, u"7"}, {0, u""}})
    l.Add(u"", TPosRec{line, posnr});
  struct Case {
    int32_t line;
    const char16_t* kposnr;
    int32_t nsort;
  } by_line[] = {{10, u"1.1", 0}, {20, u"1.10", 1}, {-1, u"a", 3}, {30, u"A", 4},
                 {50, u"7", 6},   {0, u"", 7},       {99, u"", 0}};
  for (const auto& c : by_line) {
    EXPECT_EQ(l.GetKPosNr(c.line), c.kposnr) << c.line;
    EXPECT_EQ(l.GetNSortID(c.line), c.nsort) << c.line;
  }
  struct ByPosNr {
    const char16_t* posnr;
    int32_t nsort;
  } by_posnr[] = {{u"1.1", 0}, {u"1.10", 1}, {u"2.2", 2}, {u"a", 3}, {u"A", 4},
                  {u"7 ", 5},  {u"7", 6},    {u"", 7},    {u"1.100", 0}, {u"B", 0}};
  // Position numbers are compared exactly, with case and trailing blanks: "a" is 3, "A" is 4, "7 "
  // is 5, and "1.100" finds nothing.
  for (const auto& c : by_posnr) EXPECT_EQ(l.GetNSortIDByPosNr(c.posnr), c.nsort) << StringToUtf8(c.posnr);

  quantity_list::ReferencePositions empty;
  EXPECT_EQ(empty.GetKPosNr(10), u"");
  EXPECT_EQ(empty.GetNSortID(10), 0);
  EXPECT_EQ(empty.GetNSortIDByPosNr(u""), 0);
  l.Clear();
  EXPECT_EQ(l.GetKPosNr(20), u"");
  EXPECT_EQ(l.GetNSortIDByPosNr(u"1.10"), 0);
}

TEST(DocumentNamesTest, YearDirectoryFromTheSecondCharacter) {
  struct Case {
    const char16_t* name;
    const char16_t* want;
  } cases[] = {
      {u"", u""},           {u"A", u""},          {u"A5000001", u"1995\\"}, {u"R0", u"1990\\"},
      {u"R9x", u"1999\\"},  {u"RA", u"2000\\"},   {u"Ra", u"2000\\"},       {u"rK1", u"2010\\"},
      {u"RZ", u"2025\\"},   {u"Rz", u"2025\\"},   {u"R ", u"1967\\"},       {u"R-", u"1980\\"},
      {u"Rä", u"2131\\"},   {u"O'Brien", u"1974\\"},
  };
  // Texts shorter than two characters give "". A digit gives 1990 plus its value; any other
  // character gives 2000 plus its upper-case code less that of 'A', so 'K' gives 2010 and ' '
  // gives 1967.
  for (const auto& c : cases) EXPECT_EQ(GetDokVerz(c.name), c.want) << StringToUtf8(c.name);
}

TEST(DocumentNamesTest, FillStrLeftCutsThenPadsInFront) {
  struct Case {
    const char16_t* str;
    const char16_t* zeichen;
    int32_t laenge;
    const char16_t* want;
  } cases[] = {
      {u"12.3", u" ", 18, u"              12.3"},
      {u"ABCDEFGHIJKLMNOPQRST", u" ", 18, u"ABCDEFGHIJKLMNOPQR"},
      {u"12345", u" ", 18, u"             12345"},
      {u"", u" ", 3, u"   "},
      {u"abc", u" ", 0, u""},
      {u"abc", u" ", -2, u""},
      {u"x", u"ab", 4, u"ababx"},  // a longer fill text can carry past the width
      {u"x", u"", 4, u"x"},
      {u"  1.1", u"*", 6, u"*  1.1"},
  };
  // The text is first cut to its leftmost `laenge` characters, then the fill text is put in front
  // until the width is reached; an empty fill text adds nothing, and leading blanks in the text
  // stay.
  for (const auto& c : cases) EXPECT_EQ(FillStrLeft(c.str, c.zeichen, c.laenge), c.want) << StringToUtf8(c.str);
}

TEST(DocumentNamesTest, FilterLiteralsNeverChangeTheirText) {
  EXPECT_EQ(quantity_list::FilterLiteral(u"A5000001"), u"'A5000001'");
  EXPECT_EQ(quantity_list::FilterLiteral(u""), u"''");
  // A text holding a single quote is wrapped in double quotes instead.
  EXPECT_EQ(quantity_list::FilterLiteral(u"O'Brien"), u"\"O'Brien\"");
  EXPECT_EQ(quantity_list::FilterLiteral(u"say \"x\""), u"'say \"x\"'");
  // A text holding both kinds of quote has no literal form and raises Exception.
  EXPECT_THROW(quantity_list::FilterLiteral(u"it's \"x\""), Exception);
}

}  // namespace
