// Fuzz target over a language's line parser: any text either parses into entries that point
// at lines of their own kind, or is refused with the parser's base-class message and leaves
// no entries. Run on files to replay them: language_lines_fuzz FILE...
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <typeinfo>
#include <vector>

#include "framework/Stream.h"
#include "installer/components/translator/cmp_TTranslator.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Every entry names a line of its own kind: a text's line holds the text, a memo's opens with "#".
void CheckEntries(const TLanguage& language) {
  const TStrings& lines = *language.Strings();
  for (int i = 0; i < language.StringCount(); ++i) {
    const TLanguageString& entry = language.StringEntries(i);
    Check(entry.LineIndex() >= 0 && entry.LineIndex() < lines.Count());
    Check(entry.Text().size() <= TLanguageString::kMaxText);
    Check(lines.Strings(entry.LineIndex()).find(entry.Text()) != std::string::npos);
    Check(language.FindString(entry.GLID()) != nullptr);
    Check(language.FindStringByText(entry.Text()) != nullptr);
  }
  for (int i = 0; i < language.MemoCount(); ++i) {
    const TLanguageMemo& memo = language.MemoEntries(i);
    Check(memo.LineIndex() >= 0 && memo.LineIndex() < lines.Count());
    Check(lines.Strings(memo.LineIndex()).find('#') != std::string::npos);
    Check(language.FindMemoByText(memo.Lines()) != nullptr);
  }
}

// Delete parses nothing: the texts below the deleted line still name their lines, and the
// memos keep their indexes.
void CheckDelete(TLanguage& language, int index) {
  std::vector<int> before;
  std::vector<std::string> texts;
  for (int i = 0; i < language.StringCount(); ++i) {
    before.push_back(language.StringEntries(i).LineIndex());
    texts.push_back(language.Strings()->Strings(before.back()));
  }
  std::vector<int> memoIndexes;
  for (int i = 0; i < language.MemoCount(); ++i) {
    memoIndexes.push_back(language.MemoEntries(i).LineIndex());
  }
  language.Strings()->Delete(index);
  Check(language.StringCount() == static_cast<int>(texts.size()));
  Check(language.MemoCount() == static_cast<int>(memoIndexes.size()));
  for (int i = 0; i < language.StringCount(); ++i) {
    const int now = language.StringEntries(i).LineIndex();
    if (before[static_cast<std::size_t>(i)] > index) {
      Check(now == before[static_cast<std::size_t>(i)] - 1);
      Check(language.Strings()->Strings(now) == texts[static_cast<std::size_t>(i)]);
    } else {
      Check(now == before[static_cast<std::size_t>(i)]);
    }
  }
  for (int i = 0; i < language.MemoCount(); ++i) {
    Check(language.MemoEntries(i).LineIndex() == memoIndexes[static_cast<std::size_t>(i)]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TLanguage language(nullptr, qlEnglish, "tmbiEnglish.txt", "BM_LANG_ENGLISH");
  TMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  try {
    language.Strings()->LoadFromStream(stream);
    CheckEntries(language);
    const int count = language.Strings()->Count();
    if (count > 0) CheckDelete(language, static_cast<int>(size % static_cast<std::size_t>(count)));
  } catch (const Exception& e) {
    Check(typeid(e) == typeid(Exception));
    Check(StartsWith(e.Message(), "Language lgEnglish: The ") ||
          StartsWith(e.Message(), "Language lgEnglish: Found the end of memo"));
    Check(language.StringCount() == 0 && language.MemoCount() == 0);
  }
  Check(language.ParsingEnabled());
  return 0;
}
