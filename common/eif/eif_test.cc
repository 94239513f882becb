#include "common/eif/eif.h"

#include <gtest/gtest.h>

namespace talvo::eif {
namespace {

const std::string FS(1, kFS), GS(1, kGS), RS(1, kRS);

TEST(EifKeys, PrefixRuleTakesFirstKeyInTableOrder) {
  struct Case {
    const char* text;
    int key;
  } cases[] = {
      {"FONT_NR7=2", FONT_NR},       {"FONT_NR1=2", FONT_NR1},   {"TEXT10=x", TEXT10},
      {"TEXT1=x", TEXT1},            {"TEXT10_X_POS=1", TEXT10_X_POS},
      {"TEXT_X_POS=1", TEXT_X_POS},  {"TEXT=a", TEXT},            {"ICONIZED=1", ICONIZED},
      {"ICON=1", ICON},              {"DGR_ZOOM=1", DGR_ZOOM},    {"name=x", -1},
      {"Y_POS=3", Y_POS},            {"", -1},                    {"ZZZ", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchKey(c.text), c.key) << c.text;
  EXPECT_STREQ(KeyName(0), "ANNOTATION");
  EXPECT_STREQ(KeyName(118), "Y_POS");
}

TEST(EifFields, ReadsValuesSeparatorsAndReplacements) {
  FieldSet f;
  std::string text = "\r\nNAME=first" + GS + " \r\nFONT_NR7=2" + GS + "TEXT=a\r\nb" + GS +
                     "NAME=second" + GS + "X_POS:12" + GS + "DESCRIPTION=" + GS + "WIDTH=5";
  ASSERT_TRUE(ReadFields(text, &f));
  EXPECT_EQ(f.Value(NAME), "second");
  EXPECT_EQ(f.Value(FONT_NR), "=2");
  EXPECT_EQ(f.Value(TEXT), "a\nb");
  EXPECT_EQ(f.Value(X_POS), "12");
  ASSERT_TRUE(f.Has(DESCRIPTION));
  EXPECT_EQ(f.Value(DESCRIPTION), "");
  EXPECT_EQ(f.Value(WIDTH), "5");  // no GS behind the last value
  EXPECT_FALSE(f.Has(HEIGHT));
}

TEST(EifFields, UnknownKeyStopsReadingAndKeepsWhatWasRead) {
  FieldSet f;
  f.Set(HEIGHT, "old");
  const std::string text = "NAME=a" + GS + "name=b" + GS + "TYPE=CLASS" + GS;
  EXPECT_FALSE(ReadFields(text, &f));
  EXPECT_EQ(f.Value(NAME), "a");
  EXPECT_FALSE(f.Has(TYPE));
  EXPECT_FALSE(f.Has(HEIGHT));
  // A key at the very end of the text has an empty value.
  EXPECT_TRUE(ReadFields("NAME", &f));
  EXPECT_EQ(f.Value(NAME), "");
  // Only the table's keys are kept.
  for (int key : {-1, static_cast<int>(kKeyCount)}) {
    f.Set(key, "x");
    EXPECT_FALSE(f.Has(key));
    EXPECT_FALSE(f.Get(key));
  }
  EXPECT_EQ(f.size(), 1u);
}

// Read through a scratch set kept from one read to the next, the set holds what the plain read
// gives, its record stays, and a value the reader had to copy (one with CRs) is its own.
TEST(EifFields, ReadingThroughAScratchSetGivesWhatThePlainReadGives) {
  const std::string texts[] = {
      "\r\nNAME=first" + GS + " \r\nFONT_NR7=2" + GS + "TEXT=a\r\nb" + GS + "NAME=second" + GS +
          "X_POS:12" + GS + "DESCRIPTION=" + GS + "WIDTH=5",
      "NAME=a" + GS + "name=b" + GS + "TYPE=CLASS" + GS,
      "NAME",
      "",
      "TEXT=x\r\ny" + GS + "TYPE=NOTE" + GS,
  };
  FieldSet scratch;
  std::vector<FieldSet> read(std::size(texts));
  for (size_t i = 0; i < std::size(texts); ++i) {
    FieldSet plain;
    const bool plain_ok = ReadFields(texts[i], &plain);
    read[i].record = static_cast<int>(i) + 7;
    EXPECT_EQ(ReadFields(texts[i], &read[i], &scratch), plain_ok) << i;
    EXPECT_EQ(read[i].record, static_cast<int>(i) + 7);
    EXPECT_EQ(read[i].size(), plain.size()) << i;
    for (int key = 0; key < kKeyCount; ++key) {
      EXPECT_EQ(read[i].Get(key), plain.Get(key)) << i << " " << KeyName(key);
    }
  }
  // The scratch set has been read into again since: the copied values did not go with it.
  EXPECT_EQ(read[0].Value(TEXT), "a\nb");
  EXPECT_EQ(read[4].Value(TEXT), "x\ny");
}

// Values read stay views into the text; values made by Set live in the set and must survive
// its growing, copying and moving, also when one is set from another of the same set.
TEST(EifFields, OwnValuesSurviveGrowthCopiesAndMoves) {
  const std::string text = "NAME=n" + GS + "TEXT=a\r\nb" + GS + "TYPE=CLASS" + GS;
  FieldSet f;
  ASSERT_TRUE(ReadFields(text, &f));
  EXPECT_EQ(f.Get(TYPE)->data(), text.data() + text.find("CLASS"));  // not copied
  const int keys[] = {WIDTH, X_POS, Y_POS};
  for (int i = 0; i < 40; ++i) f.Set(keys[i % 3], std::string(i + 1, static_cast<char>('a' + i % 26)));
  f.Set(ANNOTATION, f.Value(TEXT));  // from its own storage, while that grows
  f.Set(NAME, "");
  std::vector<FieldSet> sets;
  sets.push_back(f);
  for (int i = 0; i < 10; ++i) sets.push_back(sets.back());  // copies, moved when the vector grows
  FieldSet moved = std::move(sets[3]);
  FieldSet assigned;
  assigned.Set(HEIGHT, "gone");
  assigned = sets.back();
  for (const FieldSet* s : {&f, &sets.front(), &sets.back(), &moved, &assigned}) {
    EXPECT_EQ(s->Value(TEXT), "a\nb");
    EXPECT_EQ(s->Value(ANNOTATION), "a\nb");
    EXPECT_EQ(s->Value(TYPE), "CLASS");
    EXPECT_TRUE(s->Has(NAME));
    EXPECT_EQ(s->Value(NAME), "");
    EXPECT_EQ(s->Value(WIDTH), std::string(40, 'n'));
    EXPECT_EQ(s->Value(X_POS), std::string(38, 'l'));
    EXPECT_EQ(s->Value(Y_POS), std::string(39, 'm'));
    EXPECT_FALSE(s->Has(HEIGHT));
  }
}

// Counted in blocks with small counters: long runs of one separator must not wrap them.
TEST(EifText, CountsSeparatorsOfLongTexts) {
  const std::string text = std::string(1000, kGS) + "NAME=x" + RS + std::string(600, kRS) + GS;
  const Separators n = CountSeparators(text);
  EXPECT_EQ(n.gs, 1001u);
  EXPECT_EQ(n.rs, 601u);
  EXPECT_EQ(CountSeparators("").gs, 0u);
}

TEST(EifText, CopyLengthStopsAtTheEndMark) {
  struct Case {
    std::string text;
    size_t length;
  } cases[] = {
      {FS + "NAME=a" + GS + FS + "\r\n" + RS + "TYPE=NOTE" + GS + RS + RS + "junk", 0},
      {FS + FS + RS + "\r\n" + RS + "x", 0},
      {RS + RS + RS, 3},  // needs the fourth character
      {"abc", 3},
      {"", 0},
  };
  cases[0].length = cases[0].text.size() - 4;
  cases[1].length = cases[1].text.size() - 1;
  cases[2].length = 3;
  for (const auto& c : cases) EXPECT_EQ(CopyLength(c.text), c.length);
}

TEST(EifText, SplitsHeaderAndObjects) {
  std::string text = "ignored" + FS + "NAME=P" + GS + FS + "\r\n" + RS + "TYPE=CLASS" + GS +
                     "\r\n" + RS + "TYPE=NOTE" + GS + RS + RS;
  Split s = SplitText(text);
  ASSERT_TRUE(s.has_header);
  EXPECT_EQ(s.header, "NAME=P" + GS);
  ASSERT_EQ(s.objects.size(), 2u);
  EXPECT_EQ(s.objects[0], "TYPE=CLASS" + GS + "\r\n");
  EXPECT_EQ(s.objects[1], "TYPE=NOTE" + GS);

  EXPECT_TRUE(SplitText(FS + "NAME=P" + GS + FS + "\r\n" + RS + RS).objects.empty());
  EXPECT_FALSE(SplitText("NAME=P").has_header);
  // An object without a closing RS runs to the end of the text.
  EXPECT_EQ(SplitText(FS + FS + RS + "TYPE=NOTE").objects.size(), 1u);
}

TEST(EifValues, Stereotypes) {
  struct Case {
    const char* value;
    const char* stereotype;  // nullptr: none
  } cases[] = {{"<<entity>>", "entity"}, {"<< entity >>", " entity "}, {"<<>>", nullptr},
               {"<<a>>x", nullptr},      {"<<ab", nullptr},            {"entity", nullptr},
               {"<<x>>", "x"}};
  for (const auto& c : cases) {
    auto s = ReadStereotype(c.value);
    if (c.stereotype == nullptr) {
      EXPECT_FALSE(s.has_value()) << c.value;
    } else {
      ASSERT_TRUE(s.has_value()) << c.value;
      EXPECT_EQ(*s, c.stereotype);
    }
  }
}

TEST(EifValues, AttributeEntries) {
  auto list = ReadAttributes("-id : int = 0 {primarykey, columntype = INTEGER}\n\n"
                             "+ << key >> code:\n  string\n= 'x y'\n  {unique}\nplain\n");
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(list->size(), 3u);
  const Attribute& a = (*list)[0];
  EXPECT_EQ(a.visibility, Visibility::kPrivate);
  EXPECT_EQ(a.name, "id");
  EXPECT_EQ(a.type.value_or("-"), "int");
  EXPECT_EQ(a.initial.value_or("-"), "0");
  EXPECT_EQ(a.properties.value_or("-"), "primarykey, columntype = INTEGER");
  Properties p = ReadProperties(*a.properties);
  EXPECT_EQ(p.primary_key, std::optional<bool>(true));
  EXPECT_EQ(p.column_type.value_or("-"), "INTEGER");
  const Attribute& b = (*list)[1];
  EXPECT_EQ(b.visibility, Visibility::kPublic);
  EXPECT_EQ(b.stereotype.value_or("-"), "key");
  EXPECT_EQ(b.name, "code");
  EXPECT_EQ(b.type.value_or("-"), "string");
  EXPECT_EQ(b.initial.value_or("-"), "'x y'");
  EXPECT_EQ(b.properties.value_or("-"), "unique");
  EXPECT_EQ((*list)[2].name, "plain");
  EXPECT_EQ((*list)[2].visibility, Visibility::kImplementation);
  EXPECT_FALSE((*list)[2].type.has_value());

  ASSERT_TRUE(ReadAttributes("\n \n").has_value());
  EXPECT_TRUE(ReadAttributes("\n \n")->empty());
}

TEST(EifValues, BrokenAttributeListsAreDroppedWhole) {
  const char* broken[] = {
      "a\nb : int : long",  // a second type
      "a {open",            // braces not closed
      "<<x a",              // stereotype not closed
      "<<a>b>> c",          // ">" inside the stereotype
      "a } b",              // stray closing brace
      ": int",              // no name
      "a = 1 x } ",         // initial value ends at a brace
      "a {p} tail",         // text behind the property list
  };
  for (const char* v : broken) EXPECT_FALSE(ReadAttributes(v).has_value()) << v;
}

TEST(EifValues, OperationAndParameterEntries) {
  auto ops = ReadOperations("+get(in key : string = none, out value) : bool\n\n"
                            "  #<<query>> count() {abstract}\n-reset( )");
  ASSERT_TRUE(ops.has_value());
  ASSERT_EQ(ops->size(), 3u);
  EXPECT_EQ((*ops)[0].visibility, Visibility::kPublic);
  EXPECT_EQ((*ops)[0].name, "get");
  EXPECT_EQ((*ops)[0].return_type.value_or("-"), "bool");
  auto params = ReadParameters((*ops)[0].parameters);
  ASSERT_TRUE(params.has_value());
  ASSERT_EQ(params->size(), 2u);
  EXPECT_EQ((*params)[0].mode, "in");
  EXPECT_EQ((*params)[0].name, "key");
  EXPECT_EQ((*params)[0].type.value_or("-"), "string");
  EXPECT_EQ((*params)[0].default_value.value_or("-"), "none");
  EXPECT_EQ((*params)[1].mode, "out");
  EXPECT_EQ((*params)[1].name, "value");
  EXPECT_FALSE((*params)[1].type.has_value());
  EXPECT_EQ((*ops)[1].stereotype.value_or("-"), "query");
  EXPECT_EQ((*ops)[1].properties.value_or("-"), "abstract");
  EXPECT_EQ((*ops)[2].visibility, Visibility::kPrivate);
  EXPECT_TRUE(ReadParameters((*ops)[2].parameters)->empty());

  const char* broken_ops[] = {"get", "get(a", "get((a))", "get() : x : y", "(a)", "f() {x"};
  for (const char* v : broken_ops) EXPECT_FALSE(ReadOperations(v).has_value()) << v;
}

TEST(EifValues, ParameterLists) {
  struct Case {
    const char* value;
    bool ok;
    size_t count;
  } cases[] = {
      {"", true, 0},           {"a, b", true, 2},       {"a,", false, 0},
      {", a", false, 0},       {"a, :int", false, 0},   {"a :", false, 0},
      {"a =", false, 0},       {"a = 1 2, b", true, 2}, {"byref x", true, 1},
      {"a b c", false, 0},     {"a : int : x", false, 0},
  };
  for (const auto& c : cases) {
    auto p = ReadParameters(c.value);
    ASSERT_EQ(p.has_value(), c.ok) << c.value;
    if (c.ok) {
      EXPECT_EQ(p->size(), c.count) << c.value;
    }
  }
  auto p = ReadParameters("a = 1 2, byref x");
  EXPECT_EQ((*p)[0].default_value.value_or("-"), "1 2");
  EXPECT_EQ((*p)[1].mode, "");  // an unknown first word is dropped
  EXPECT_EQ((*p)[1].name, "x");
}

TEST(EifValues, PropertyLists) {
  Properties p = ReadProperties("Length = 12.7, NULLSOK=False, unique, persistence=Persistent");
  EXPECT_EQ(p.length, std::optional<int32_t>(12));
  EXPECT_EQ(p.nulls_ok, std::optional<bool>(false));
  EXPECT_EQ(p.unique, std::optional<bool>(true));
  EXPECT_TRUE(p.persistent);

  // First occurrence counts; a key followed by a word is dropped and the word starts an item;
  // an item with a second word or a second "=" is ignored.
  p = ReadProperties("unique=false, unique=true, primarykey nullsok, length=1 2, is_navigable=a=b");
  EXPECT_EQ(p.unique, std::optional<bool>(false));
  EXPECT_FALSE(p.primary_key.has_value());
  EXPECT_EQ(p.nulls_ok, std::optional<bool>(true));
  EXPECT_FALSE(p.length.has_value());
  EXPECT_FALSE(p.is_navigable.has_value());

  p = ReadProperties("is_navigable = FALSE, persistence = transient");
  EXPECT_EQ(p.is_navigable, std::optional<bool>(false));
  EXPECT_FALSE(p.persistent);
}

TEST(EifValues, MultiplicitiesAndQualifiers) {
  EXPECT_EQ(ReadMultiplicity("  1..*  "), Multiplicity::kOneMany);
  EXPECT_EQ(ReadMultiplicity("*"), Multiplicity::kMany);
  EXPECT_EQ(ReadMultiplicity("0..1"), Multiplicity::kZeroOne);
  EXPECT_EQ(ReadMultiplicity("1"), Multiplicity::kOne);
  EXPECT_EQ(ReadMultiplicity("0..n"), Multiplicity::kNone);
  EXPECT_EQ(ReadMultiplicity(""), Multiplicity::kNone);

  auto q = ReadQualifier("  key : int ");
  ASSERT_TRUE(q.has_value());
  EXPECT_EQ(q->name, "key");
  EXPECT_EQ(q->type.value_or("-"), "int");
  EXPECT_FALSE(ReadQualifier("id")->type.has_value());
  EXPECT_FALSE(ReadQualifier("").has_value());
  EXPECT_FALSE(ReadQualifier(" :int").has_value());
}

}  // namespace
}  // namespace talvo::eif
