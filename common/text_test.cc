/*
 * Unit tests of the code page 1252 text helpers. Most tests are tables of inputs and expected
 * outputs, each fed through one loop that streams the input into the failure message. The link
 * test round-trips every encoded case through UrlDecode. It then checks how decoding treats stray
 * "%" signs, raw high bytes and escapes that cannot come back into the code page.
 */
#include "common/text.h"

#include <gtest/gtest.h>

namespace talvo {
namespace {

TEST(Text, CaseAndComparison) {
  EXPECT_TRUE(SameText("ModelName", "MODELNAME"));
  EXPECT_TRUE(SameText("\xE4rger", "\xC4RGER"));  // a umlaut folds like A umlaut
  EXPECT_FALSE(SameText("abc", "abcd"));
  EXPECT_LT(CompareText("apple", "Beta"), 0);
  EXPECT_TRUE(StartsText("qsv", "QSV-archive"));
  EXPECT_TRUE(EndsText("trepos.ini", "C:\\X\\TREPOS.INI"));
  // The match is found at 4, after "one ", although the two texts differ in the case of every
  // letter.
  EXPECT_EQ(FindText("one <!-- #End Of Head# -->", "<!-- #END OF HEAD# -->"), 4u);
  EXPECT_EQ(UpperCase("a\xF7z"), "A\xF7Z");  // the division sign has no capital
}

TEST(Text, TrimAndReplace) {
  EXPECT_EQ(Trim(" \t x y \r\n"), "x y");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(ReplaceAll("a_b_c", "_", "&nbsp;"), "a&nbsp;b&nbsp;c");
  // The first "aa" is replaced and the search resumes at the third byte, which alone no longer
  // matches.
  EXPECT_EQ(ReplaceAll("aaa", "aa", "a"), "aa");
  EXPECT_EQ(ReplaceAllText("%%%ModelName%%% %%%MODELNAME%%%", "%%%modelname%%%", "M"), "M M");
}

TEST(Text, Lines) {
  EXPECT_EQ(SplitLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
  // Each CR LF counts as one break, and the final break adds no empty line.
  EXPECT_EQ(SplitLines("a\r\n\r\n"), (std::vector<std::string>{"a", ""}));
  EXPECT_TRUE(SplitLines("").empty());
  EXPECT_EQ(JoinLinesCrLf({"a", ""}), "a\r\n\r\n");
}

TEST(Text, Numbers) {
  struct Case {
    const char* text;
    int32_t want;
  } cases[] = {{"940", 940},   {" 12", 12},   {"-7", -7},   {"0x1F", 31}, {"$10", 16},
               {"12a", -1},    {"", -1},      {"2147483648", -1}, {"-2147483648", INT32_MIN}};
  // -1 is the default, so each case expecting -1 is a refused text: a trailing letter, an empty
  // text, and one past the largest value.
  for (const auto& c : cases) EXPECT_EQ(StrToIntDef(c.text, -1), c.want) << c.text;
}

TEST(Text, Mnemonics) {
  const struct {
    const char* caption;
    const char* shown;
  } cases[] = {
      {"Sa&ve", "Save"}, {"&Close", "Close"}, {"Save && Exit", "Save & Exit"},
      {"A&&&B", "A&B"},  {"End&", "End"},     {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(StripMnemonic(c.caption), c.shown) << c.caption;
  // Escaping and then stripping must give each text back, including a lone "&".
  for (const char* text : {"Save & Exit", "&&", "plain", "&"})
    EXPECT_EQ(StripMnemonic(EscapeMnemonic(text)), text) << text;
  const struct {
    const char* text;
    const char* word;
    const char* caption;
  } marked[] = {
      {"Don't Import Relations", "Relations", "Don't Import &Relations"},
      {"Hide Table", "Table", "Hide &Table"},
      {"A & B Table", "Table", "A && B &Table"},
      {"No such word", "Table", "No such word"},
      {"R&D", "D", "R&&&D"},
  };
  // In "R&D" the existing "&" is doubled and a single one is put before "D", giving three in a
  // row.
  for (const auto& m : marked) EXPECT_EQ(MarkMnemonic(m.text, m.word), m.caption) << m.text;
}

TEST(Text, Paths) {
  EXPECT_EQ(ExtractFileName("C:\\m\\dgrs\\100200.html"), "100200.html");
  EXPECT_EQ(ExtractFilePath("C:\\m\\x.ini"), "C:\\m\\");
  EXPECT_EQ(ExtractFilePath("x.ini"), "");
  EXPECT_EQ(ChangeFileExt("C:\\p.d\\dodozed.exe", ".ini"), "C:\\p.d\\dodozed.ini");
  // The dot in the folder "p.d" is not taken for an extension.
  EXPECT_EQ(ChangeFileExt("C:\\p.d\\dodozed", ".ini"), "C:\\p.d\\dodozed.ini");
  EXPECT_EQ(ExcludeTrailingBackslash("C:\\site\\"), "C:\\site");
  EXPECT_EQ(IncludeTrailingBackslash("C:\\site"), "C:\\site\\");
}

TEST(Text, FieldText) {
  const unsigned char full[3] = {'a', 'b', 'c'};
  const unsigned char cut[3] = {'a', 0, 'c'};
  EXPECT_EQ(FieldText(full, 3), "abc");
  // The zero byte ends the text although the field goes on.
  EXPECT_EQ(FieldText(cut, 3), "a");
}

TEST(Text, UrlEncodingAsBrowsersReadIt) {
  struct Case {
    const char* text;
    bool folders;
    const char* url;
  } cases[] = {
      {"Q#1 100%?", false, "Q%231%20100%25%3F"},
      {"a/b\\c:d", false, "a%2Fb%5Cc%3Ad"},
      {"../dgrs\\  4711.html", true, "../dgrs/%20%204711.html"},
      {"M\xFCller \x80 \x9F", false, "M%C3%BCller%20%E2%82%AC%20%C5%B8"},  // 1252 characters as UTF-8
      {"R&D \"x\" <y>", false, "R%26D%20%22x%22%20%3Cy%3E"},
      {"Az09-._~", false, "Az09-._~"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UrlEncode(c.text, c.folders), c.url) << c.text;
    std::string back;
    ASSERT_TRUE(UrlDecode(c.url, &back)) << c.url;
    // With folders kept, both slashes decode to "/", so the expected text has its backslashes
    // replaced.
    EXPECT_EQ(back, c.folders ? ReplaceAll(c.text, "\\", "/") : std::string(c.text)) << c.url;
  }
  // Decoding as a link is followed: raw bytes stay, a lone "%" stands for itself; escapes that
  // are no UTF-8 of a code page 1252 character are refused.
  std::string out;
  // In "%x" and "%4 " the "%" lacks two hex digits and stays as it is; the raw byte 0xE4 stays;
  // "%41" decodes to "A".
  EXPECT_TRUE(UrlDecode("100%x %4 \xE4%41", &out));
  EXPECT_EQ(out, "100%x %4 \xE4" "A");
  // Refused in turn: a cut-short three-byte lead, a cut-short two-byte lead, a lead followed by a
  // non-continuation byte, a well-formed character outside the code page, an overlong slash, and a
  // four-byte character.
  for (const char* bad : {"%E4", "%C3", "%C3%28", "%E4%B8%AD", "%C0%AF", "%F0%9F%98%80"})
    EXPECT_FALSE(UrlDecode(bad, &out)) << bad;
}

}  // namespace
}  // namespace talvo
