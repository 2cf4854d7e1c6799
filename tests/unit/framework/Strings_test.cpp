// Tests of TStrings and TStringList.
#include "framework/Strings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Copies the lines into a vector so that EXPECT_EQ can compare them and print them on failure.
std::vector<std::string> Lines(const TStrings& strings) {
  std::vector<std::string> lines;
  for (int i = 0; i < strings.Count(); ++i) lines.push_back(strings.Strings(i));
  return lines;
}

using V = std::vector<std::string>;

// The list is unsorted, so each Add appends and the lines keep the order they are given in.
TStringList Make(std::initializer_list<const char*> lines) {
  TStringList list;
  for (const char* line : lines) list.Add(line);
  return list;
}

TEST(StringListTest, BadIndexesRaiseStringListError) {
  TStringList list = Make({"a", "b"});
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {"Get(2)", [&] { list.Get(2); }, "List index out of bounds (2)"},
      {"Get(-1)", [&] { list.Get(-1); }, "List index out of bounds (-1)"},
      {"Delete(5)", [&] { list.Delete(5); }, "List index out of bounds (5)"},
      {"Insert(3)", [&] { list.Insert(3, "x"); }, "List index out of bounds (3)"},
      {"Put(2)", [&] { list.Put(2, "x"); }, "List index out of bounds (2)"},
      {"Objects(9)", [&] { list.Objects(9); }, "List index out of bounds (9)"},
      {"Move(0, 2)", [&] { list.Move(0, 2); }, "List index out of bounds (2)"},
      {"Exchange(0, 7)", [&] { list.Exchange(0, 7); }, "List index out of bounds (7)"},
  };
  // Every bad call must raise with the offending index in its message and leave the list as it
  // was. Move(0, 2) reports the bad target index, 2.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.call();
      ADD_FAILURE() << "no exception";
    } catch (const EStringListError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    EXPECT_EQ(Lines(list), (V{"a", "b"}));
  }
  EXPECT_NO_THROW(list.Insert(2, "c"));  // inserting at Count appends
  EXPECT_EQ(Lines(list), (V{"a", "b", "c"}));
}

TEST(StringListTest, EditsKeepObjectsWithTheirLines) {
  TStringList a;
  TStringList b;
  TStringList list;
  // Each object travels with its line. "zero" is inserted with a null object, so Move(0, 2)
  // carries it and its null to the end, while Put replaces only the text and keeps &b.
  list.AddObject("one", &a);
  list.AddObject("two", &b);
  list.Insert(0, "zero");
  list.Move(0, 2);
  EXPECT_EQ(Lines(list), (V{"one", "two", "zero"}));
  EXPECT_EQ(list.Objects(0), &a);
  EXPECT_EQ(list.Objects(2), nullptr);
  list.Exchange(0, 1);
  EXPECT_EQ(list.Objects(0), &b);
  list.Put(0, "TWO");
  EXPECT_EQ(list.Objects(0), &b);
  EXPECT_EQ(list.IndexOfObject(&a), 1);
  list.Delete(0);
  EXPECT_EQ(Lines(list), (V{"one", "zero"}));
}

TEST(StringListTest, SortedListsPlaceLinesAndApplyDuplicates) {
  struct Case {
    TDuplicates duplicates;
    bool caseSensitive;
    V expected;
  } cases[] = {
      {dupIgnore, false, {"apple", "b", "C"}},
      {dupAccept, false, {"apple", "APPLE", "b", "C"}},
      {dupIgnore, true, {"APPLE", "C", "apple", "b"}},
  };
  for (const Case& c : cases) {
    // Labels each case with a number made from its two settings.
    SCOPED_TRACE(static_cast<int>(c.duplicates) * 10 + c.caseSensitive);
    TStringList list;
    list.SetCaseSensitive(c.caseSensitive);
    list.SetDuplicates(c.duplicates);
    // Sorting is switched on before the lines are added, so each Add puts its line in order and
    // applies the duplicate rule as it goes.
    list.SetSorted(true);
    for (const char* line : {"b", "apple", "C", "APPLE"}) list.Add(line);
    EXPECT_EQ(Lines(list), c.expected);
  }
}

TEST(StringListTest, SortedListRefusesDuplicatesAndPositionalChanges) {
  TStringList list = Make({"b", "a"});
  list.SetDuplicates(dupError);
  // Switching sorting on puts "b", "a" in order. Add returns the index where the line landed.
  list.SetSorted(true);
  EXPECT_EQ(Lines(list), (V{"a", "b"}));
  EXPECT_EQ(list.Add("c"), 2);
  // "B" equals "b" when case is ignored, so dupError makes it raise. Insert, Put and Move choose a
  // position and are refused on a sorted list.
  EXPECT_THROW(list.Add("B"), EStringListError);
  EXPECT_THROW(list.Insert(0, "z"), EStringListError);
  EXPECT_THROW(list.Put(0, "z"), EStringListError);
  EXPECT_THROW(list.Move(0, 2), EStringListError);  // the line must not get lost
  EXPECT_EQ(Lines(list), (V{"a", "b", "c"}));
  list.SetDuplicates(dupIgnore);
  // With dupIgnore, adding an equal line returns the index of the line already there and leaves
  // the count at 3.
  EXPECT_EQ(list.Add("B"), 1);
  EXPECT_EQ(list.Count(), 3);
}

TEST(StringListTest, FindAndIndexOfFollowSortingAndCase) {
  TStringList list = Make({"delta", "alpha", "Charlie", "bravo"});
  // The list is unsorted here, and IndexOf ignores case by default, so "CHARLIE" finds "Charlie"
  // at 2.
  EXPECT_EQ(list.IndexOf("CHARLIE"), 2);
  list.SetSorted(true);
  int index = -1;
  // Sorted, the list is alpha, bravo, Charlie, delta. On a miss, Find gives the place where the
  // line would go: "beta" belongs before "bravo" at 1, and "zulu" belongs after the last line at
  // 4.
  EXPECT_TRUE(list.Find("Bravo", index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(list.Find("beta", index));
  EXPECT_EQ(index, 1);  // where it would go
  EXPECT_FALSE(list.Find("zulu", index));
  EXPECT_EQ(index, 4);
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf("charlie"), -1);
  EXPECT_EQ(list.IndexOf("Charlie"), 0);  // re-sorted: upper case first
}

TEST(StringListTest, CustomSortSeesLinesByIndex) {
  TStringList list = Make({"ccc", "a", "bb"});
  // The comparator gets the list and two indexes and returns a negative, zero or positive number.
  // Here it orders the lines by length, 1 < 2 < 3.
  list.CustomSort([](const TStringList& l, int i, int j) {
    return static_cast<int>(l.Strings(i).size()) - static_cast<int>(l.Strings(j).size());
  });
  EXPECT_EQ(Lines(list), (V{"a", "bb", "ccc"}));
}

TEST(StringsTest, TextSplitsAtEveryKindOfLineBreak) {
  struct Case {
    const char* text;
    V lines;
  } cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\r\n", {"one"}},
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\n\nb\n", {"a", "", "b"}},
      {"\r\n", {""}},
      {"\r\n\r\n", {"", ""}},
      {"x\n\r", {"x", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TStringList list;
    list.SetText(c.text);
    EXPECT_EQ(Lines(list), c.lines);
    TStringList again;
    again.SetText(list.Text());
    EXPECT_EQ(Lines(again), c.lines);
  }
  TStringList list = Make({"a", "", "b"});
  // Text ends every line with CR LF, the last line included.
  EXPECT_EQ(list.Text(), "a\r\n\r\nb\r\n");
}

TEST(StringsTest, CommaTextQuotesWhatNeedsIt) {
  TStringList list = Make({"plain", "two words", "a,b", "say \"hi\"", ""});
  // Lines holding a space, a comma or a quote are quoted, and inner quotes are doubled. An empty
  // line is written as nothing, so the final one leaves only a trailing comma.
  EXPECT_EQ(list.CommaText(), "plain,\"two words\",\"a,b\",\"say \"\"hi\"\"\",");
  TStringList back;
  back.SetCommaText(list.CommaText());
  EXPECT_EQ(Lines(back), Lines(list));
  // Outside quotes a space splits lines as a comma does, and the spaces around items are dropped,
  // so "  x y" gives "x" and "y".
  back.SetCommaText("  x y,  z  ,\"q r\"");
  EXPECT_EQ(Lines(back), (V{"x", "y", "z", "q r"}));
  back.SetCommaText("");
  EXPECT_EQ(back.Count(), 0);
}

TEST(StringsTest, NamesAndValues) {
  TStringList list = Make({"Width=10", "noequals", "Height=20=x"});
  // A name is the text before the first "=". A line without one has an empty name.
  EXPECT_EQ(list.Names(0), "Width");
  EXPECT_EQ(list.Names(1), "");
  // The name is matched without regard to case, and the value is everything after the first "=",
  // so the result is "20=x".
  EXPECT_EQ(list.Values("height"), "20=x");
  EXPECT_EQ(list.Values("Depth"), "");
  // SetValue rewrites the whole line with the name as it is passed in ("WIDTH"). A new name is
  // appended as a new line, and an empty value deletes the line.
  list.SetValue("WIDTH", "11");
  EXPECT_EQ(list.Strings(0), "WIDTH=11");
  list.SetValue("Depth", "3");
  EXPECT_EQ(list.Strings(3), "Depth=3");
  list.SetValue("Height", "");
  EXPECT_EQ(Lines(list), (V{"WIDTH=11", "noequals", "Depth=3"}));
  EXPECT_EQ(list.IndexOfName("depth"), 2);
}

TEST(StringsTest, StreamsRoundTripWithCrLf) {
  TStringList list = Make({"first", "second"});
  TMemoryStream stream;
  list.SaveToStream(stream);
  std::string saved(stream.Bytes().begin(), stream.Bytes().end());
  EXPECT_EQ(saved, "first\r\nsecond\r\n");
  // Position 7 is just past "first\r\n", so loading reads only "second".
  stream.SetPosition(7);  // loading starts at the stream's position
  TStringList back;
  back.LoadFromStream(stream);
  EXPECT_EQ(Lines(back), (V{"second"}));
}

TEST(StringsTest, FilesRoundTripAndMissingFilesRaise) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "kestrel-strings-test";
  std::filesystem::create_directories(dir);
  std::string file = (dir / "lines.txt").string();
  TStringList list = Make({"alpha", "", "omega"});
  list.SaveToFile(file);
  TStringList back = Make({"stale"});
  back.LoadFromFile(file);
  EXPECT_EQ(Lines(back), (V{"alpha", "", "omega"}));
  // 16 bytes is "alpha\r\n" (7) + "\r\n" (2) + "omega\r\n" (7).
  EXPECT_EQ(std::filesystem::file_size(file), 16u);

  std::string missing = (dir / "no-such-file.txt").string();
  try {
    back.LoadFromFile(missing);
    FAIL() << "no exception";
  } catch (const EFOpenError& e) {
    // Only the start of the message is fixed; the test accepts anything after the quoted path.
    EXPECT_EQ(e.Message().rfind("Cannot open file \"" + missing + "\". ", 0), 0u) << e.Message();
  }
  EXPECT_EQ(Lines(back), (V{"alpha", "", "omega"}));  // a failed load changes nothing
  // The folder does not exist, so the file cannot be created, and the save raises EFCreateError.
  EXPECT_THROW(list.SaveToFile((dir / "no-dir" / "x.txt").string()), EFCreateError);
  std::filesystem::remove_all(dir);
}

TEST(StringsTest, AssignCopiesStringListsOnly) {
  TStringList source = Make({"x", "y"});
  TStringList target = Make({"old"});
  target.Assign(source);
  EXPECT_EQ(Lines(target), (V{"x", "y"}));
  // Assigning a list to itself leaves its lines as they are.
  target.Assign(target);
  EXPECT_EQ(Lines(target), (V{"x", "y"}));
  TPersistent other;
  try {
    target.Assign(other);
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    // Any source that is not a string list is refused, and the message names both classes.
    EXPECT_EQ(e.Message(), "Cannot assign a TPersistent to a TStringList");
  }
}

TEST(StringListTest, ChangeEventsFireOnceAroundAnUpdateBlock) {
  TStringList list;
  std::vector<std::string> log;
  list.OnChanging = [&](TObject* sender) {
    EXPECT_EQ(sender, &list);
    log.push_back("changing");
  };
  list.OnChange = [&](TObject*) { log.push_back("change"); };
  list.Add("a");
  EXPECT_EQ(log, (V{"changing", "change"}));
  log.clear();
  list.BeginUpdate();
  list.BeginUpdate();
  // Update blocks nest: two edits inside the blocks have fired only one OnChanging. OnChange waits
  // for the outermost EndUpdate.
  list.Add("b");
  list.Delete(0);
  list.EndUpdate();
  EXPECT_EQ(log, (V{"changing"}));
  list.EndUpdate();
  EXPECT_EQ(log, (V{"changing", "change"}));
  log.clear();
  list.SetText("x\ny");  // one block for the whole text
  EXPECT_EQ(log, (V{"changing", "change"}));
}

// A list that keeps a mirror through the storage operations only, as a subclass
// that parses its lines does: every higher operation must go through them.
class MirrorList : public TStringList {
 public:
  // Each override calls the base first and then mirrors the change. Add and AddObject insert at
  // the index the base returns, since a sorted list may place the line anywhere.
  void Insert(int index, const std::string& text) override {
    TStringList::Insert(index, text);
    mirror.insert(mirror.begin() + index, text);
  }
  void InsertObject(int index, const std::string& text, TObject* object) override {
    TStringList::InsertObject(index, text, object);
    mirror.insert(mirror.begin() + index, text);
  }
  int Add(const std::string& text) override {
    int index = TStringList::Add(text);
    mirror.insert(mirror.begin() + index, text);
    return index;
  }
  int AddObject(const std::string& text, TObject* object) override {
    int index = TStringList::AddObject(text, object);
    mirror.insert(mirror.begin() + index, text);
    return index;
  }
  void Put(int index, const std::string& text) override {
    TStringList::Put(index, text);
    mirror[static_cast<std::size_t>(index)] = text;
  }
  void Delete(int index) override {
    TStringList::Delete(index);
    mirror.erase(mirror.begin() + index);
  }
  void Clear() override {
    TStringList::Clear();
    mirror.clear();
  }
  void Exchange(int a, int b) override {
    TStringList::Exchange(a, b);
    std::swap(mirror[static_cast<std::size_t>(a)], mirror[static_cast<std::size_t>(b)]);
  }
  std::vector<std::string> mirror;
};

// The steps run in order on the same list, and after each one the mirror must equal the real
// lines. A higher operation that changed storage without going through the overrides would make
// the two differ. Move and SetValue have no override of their own here.
TEST(StringsTest, HigherOperationsGoThroughTheOverridableOnes) {
  MirrorList list;
  TStringList other = Make({"p", "q"});
  TMemoryStream stream(std::vector<std::uint8_t>{'s', '\n', 't'});
  struct Step {
    const char* name;
    std::function<void()> run;
  } steps[] = {
      {"Add", [&] { list.Add("a"); }},
      {"AddStrings", [&] { list.AddStrings(other); }},
      {"Move", [&] { list.Move(0, 2); }},
      {"Put", [&] { list.Put(1, "Q"); }},
      {"SetValue", [&] { list.SetValue("k", "v"); }},
      {"Exchange", [&] { list.Exchange(0, 3); }},
      {"Assign", [&] { list.Assign(other); }},
      {"SetText", [&] { list.SetText("x\r\ny\r\nz"); }},
      {"Delete", [&] { list.Delete(1); }},
      {"SetCommaText", [&] { list.SetCommaText("c1,c2"); }},
      {"LoadFromStream", [&] { list.LoadFromStream(stream); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.run();
    EXPECT_EQ(list.mirror, Lines(list));
  }
  // The last step, LoadFromStream, replaces everything with the stream's two lines, "s" and "t".
  EXPECT_EQ(Lines(list), (V{"s", "t"}));
}

}  // namespace
