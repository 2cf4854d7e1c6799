// String lists: the abstract TStrings, whose change operations a subclass can
// override to keep its own data in step, and the stored, optionally sorted TStringList.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/Component.h"
#include "framework/Stream.h"

// "List index out of bounds (%d)", "Operation not allowed on sorted string list",
// "String list does not allow duplicates".
DECLARE_EXCEPTION(EStringListError, EListError);

// Indexes are int, as in the classic lists; every index is checked.
class TStrings : public TPersistent {
  DECLARE_CLASS(TStrings, TPersistent)

  TStrings() = default;
  ~TStrings() override;

  // ---- The storage a subclass provides.
  virtual int GetCount() const = 0;
  // The line at index; raises EStringListError for a bad index.
  virtual std::string Get(int index) const = 0;
  // The object of a line; the default has none (null). Lines do not own objects.
  virtual TObject* GetObject(int index) const;
  // Replaces a line's text; the default deletes and inserts, keeping its object.
  virtual void Put(int index, const std::string& text);
  // Sets a line's object; the default ignores it.
  virtual void PutObject(int index, TObject* object);
  // Inserts before index (0..Count); raises EStringListError for a bad index.
  virtual void Insert(int index, const std::string& text) = 0;
  virtual void InsertObject(int index, const std::string& text, TObject* object);
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;

  // ---- Changes built on the storage; each is virtual so a subclass can follow them.
  // Appends a line and returns its index (a sorted list returns where it went).
  virtual int Add(const std::string& text);
  virtual int AddObject(const std::string& text, TObject* object);
  virtual void AddStrings(const TStrings& strings);
  // Moves the line (with its object) at curIndex to newIndex.
  virtual void Move(int curIndex, int newIndex);
  virtual void Exchange(int index1, int index2);
  // Copies the lines and objects of another TStrings (others: TPersistent's rule).
  void Assign(const TPersistent& source) override;

  int Count() const { return GetCount(); }
  std::string Strings(int index) const { return Get(index); }
  TObject* Objects(int index) const { return GetObject(index); }

  // The first line equal to text (ignoring ASCII case here; TStringList follows its
  // CaseSensitive); -1 when none.
  virtual int IndexOf(std::string_view text) const;
  int IndexOfObject(const TObject* object) const;
  bool Equals(const TStrings& other) const;

  // "name=value" lines. Names(i) is the text before the first "=" (empty without
  // one); Values(name) the text after it on the first line of that name (ignoring
  // case), empty when none. SetValue with an empty value deletes the line, otherwise
  // it replaces or appends one.
  std::string Names(int index) const;
  int IndexOfName(std::string_view name) const;
  std::string Values(std::string_view name) const;
  void SetValue(std::string_view name, std::string_view value);
  std::string ValueFromIndex(int index) const;

  // Every line followed by CR LF. SetText splits at CR LF, LF or CR; a last line
  // without break counts, a final break adds no empty line.
  std::string Text() const;
  void SetText(std::string_view text);
  // Lines separated by commas; a line with blanks, commas, quotes or control
  // characters is written in double quotes ("" for a quote). SetCommaText reads
  // that back: items separated by commas or blanks, quoted items may hold both.
  std::string CommaText() const;
  void SetCommaText(std::string_view text);

  // Replaces the lines with the text from the stream's position to its end /
  // writes Text at the stream's position. Stream errors pass through.
  virtual void LoadFromStream(TStream& stream);
  virtual void SaveToStream(TStream& stream) const;
  // The same over a file (8-bit path); raise EFOpenError / EFCreateError.
  virtual void LoadFromFile(const std::string& fileName);
  virtual void SaveToFile(const std::string& fileName) const;

  // Nested; a change notification goes out once, when the outermost EndUpdate
  // ends (SetUpdateState(false)).
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return updateCount_; }

 protected:
  // Called with true when the first BeginUpdate starts and false at the last EndUpdate.
  virtual void SetUpdateState(bool updating);
  // Raises EStringListError "List index out of bounds (%d)".
  [[noreturn]] static void IndexError(int index);

 private:
  int updateCount_ = 0;
};

enum TDuplicates : std::uint8_t { dupIgnore, dupAccept, dupError };

// Lines held in memory with an optional object pointer each. Its operations do not
// call one another's virtual versions; TStrings' other operations (AddStrings,
// Assign, Move, SetText, SetValue, LoadFromStream ...) are built on Add, AddObject,
// Insert, InsertObject, Put, PutObject, Delete, Clear and Exchange, so a subclass
// that overrides those sees every change.
class TStringList : public TStrings {
  DECLARE_CLASS(TStringList, TStrings)

  TStringList() = default;
  ~TStringList() override;

  int GetCount() const override { return static_cast<int>(items_.size()); }
  std::string Get(int index) const override;
  TObject* GetObject(int index) const override;
  // Put on a sorted list raises EStringListError (the line would be out of order).
  void Put(int index, const std::string& text) override;
  void PutObject(int index, TObject* object) override;
  // Insert on a sorted list raises EStringListError.
  void Insert(int index, const std::string& text) override;
  void InsertObject(int index, const std::string& text, TObject* object) override;
  void Delete(int index) override;
  void Clear() override;
  void Exchange(int index1, int index2) override;

  // On a sorted list the line goes to its place; Duplicates decides about an equal
  // line: dupIgnore returns the existing index, dupError raises EStringListError.
  int Add(const std::string& text) override;
  int AddObject(const std::string& text, TObject* object) override;
  int IndexOf(std::string_view text) const override;

  // Finds text by binary search in a sorted list (linear search otherwise); index
  // is where it is, or where it would be inserted (Count on an unsorted list).
  bool Find(std::string_view text, int& index) const;
  // Sorts by the list's comparison (stable for equal lines).
  virtual void Sort();
  // Sorts with a comparison returning <0, 0 or >0 for the lines at two indexes.
  void CustomSort(const std::function<int(const TStringList&, int, int)>& compare);

  bool Sorted() const { return sorted_; }
  void SetSorted(bool sorted);  // sorting on
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates duplicates) { duplicates_ = duplicates; }
  // False (the default) compares ignoring ASCII case; a sorted list re-sorts.
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool caseSensitive);

  // Told before (OnChanging) and after (OnChange) each change, and once around a
  // BeginUpdate/EndUpdate block instead of for every change inside it.
  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  virtual void Changed();
  virtual void Changing();
  void SetUpdateState(bool updating) override;
  // <0, 0 or >0 under the list's case sensitivity.
  int CompareStrings(std::string_view a, std::string_view b) const;

 private:
  struct Item {
    std::string text;
    TObject* object;
  };
  void InsertItem(int index, const std::string& text, TObject* object);
  int AddItem(const std::string& text, TObject* object);
  void CheckIndex(int index) const;

  std::vector<Item> items_;
  bool sorted_ = false;
  bool caseSensitive_ = false;
  TDuplicates duplicates_ = dupIgnore;
};
