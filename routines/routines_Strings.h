// Text routines for paths and separated lists: trailing backslashes, tokens, file-name cleaning,
// blanks and case. All are pure functions over 8-bit ANSI texts and never raise.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class TStrings;

// The text with exactly one "\" at its end; the empty text stays empty.
std::string AddTrailingBackslash(std::string_view text);
// The text without one trailing "\" (only one is removed).
std::string RemoveTrailingBackslash(std::string_view text);

// Number of separator-delimited tokens: a trailing separator opens no empty last token, a
// leading or doubled one does produce empty tokens; the empty text has none.
std::int32_t CountTokens(std::string_view text, char separator);
// The index-th token, counted from 1 (an index of 0 or less gives the first); the empty text
// when there are fewer tokens.
std::string GetToken(std::string_view text, std::int32_t index, char separator);
// Clears list and adds every token of text in order, empty tokens as empty lines.
void SplitString(std::string_view text, char separator, TStrings& list);

// The text after its first ":" ('C:\Windows' gives '\Windows'). A text without ":" carries no
// drive, so it is returned whole: it already is the path without its drive.
std::string TextAfterColon(std::string_view text);

// The text with "/" turned into "-" and the characters " * : ; < > ? \ | dropped; every other
// character is kept.
std::string MakeValidFileName(std::string_view text);

// A whole decimal number with an optional sign that fits 32 bits, nothing else (no
// blanks, no second sign); nullopt for any other text.
std::optional<std::int32_t> StrictInt32(std::string_view text);

// A blank is the space or a control character (a byte up to 0x20).
bool IsBlankChar(char c);
// The text without the blanks at both ends.
std::string_view Trimmed(std::string_view text);
// True for a text that is empty once trimmed (the empty text too).
bool IsBlank(std::string_view text);

// The lower case of a Windows-1252 byte: the ASCII letters, the accented Latin capitals
// 0xC0..0xDE (but the multiplication sign 0xD7), S and Z with caron, OE, and Y with
// diaeresis (to 0xFF); every other byte is itself.
unsigned char FoldCase(unsigned char c);
// Whether two texts are equal once every byte is folded (FoldCase).
bool SameFoldedText(std::string_view a, std::string_view b);
// File-name parts. A path's separators are "\", "/" and ":"; the extension is the part of the
// last name from its last "." on (the dot included), and a dot inside a folder name is no
// extension.
// The extension with its dot; empty when the last name has no ".".
std::string ExtractFileExt(std::string_view path);
// path with its extension replaced by extension (which brings its own dot, or is empty to drop
// it); a path without extension gets extension appended.
std::string ChangeFileExt(std::string_view path, std::string_view extension);
// The folder part of path up to and including its last separator; empty when it has none.
std::string ExtractFilePath(std::string_view path);
