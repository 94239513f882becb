// Helpers for 8-bit ANSI texts (Windows code page 1252): case mapping, comparison that
// ignores case, trimming, replacing, lines, number parsing and Windows-style path pieces.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talvo {

char AnsiUpper(char c);
char AnsiLower(char c);
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);

/// Equal ignoring letter case.
bool SameText(std::string_view a, std::string_view b);
/// <0, 0, >0 like strcmp, ignoring letter case.
int CompareText(std::string_view a, std::string_view b);
/// `s` begins with `prefix`, ignoring letter case.
bool StartsText(std::string_view prefix, std::string_view s);
bool EndsText(std::string_view suffix, std::string_view s);
/// Position of `needle` in `s` ignoring case, or npos.
size_t FindText(std::string_view s, std::string_view needle, size_t from = 0);

/// Trimming removes blanks and control characters (every character up to and including ' ').
std::string_view Trim(std::string_view s);
std::string_view TrimLeft(std::string_view s);
std::string_view TrimRight(std::string_view s);

/// Every occurrence of `from` replaced by `to` (left to right, no rescanning of inserted text).
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to);
/// The same, matching `from` without regard to case.
std::string ReplaceAllText(std::string_view s, std::string_view from, std::string_view to);

/// A control's caption as it is shown: every "&" that marks the next letter as the keyboard
/// mnemonic is dropped, "&&" shows as one "&".
std::string StripMnemonic(std::string_view caption);
/// A text for a caption that must show as it is: every "&" doubled, so none marks a mnemonic.
std::string EscapeMnemonic(std::string_view text);
/// `text` as a caption whose mnemonic is the first letter of the first `word` in it (shown as
/// it is, without a mnemonic, when `word` is not in it).
std::string MarkMnemonic(std::string_view text, std::string_view word);

/// Splits a text into lines at CR LF, LF or CR; a final line break adds no empty line.
std::vector<std::string> SplitLines(std::string_view text);
/// Joins lines, each followed by CR LF.
std::string JoinLinesCrLf(const std::vector<std::string>& lines);

/// Whole text as a signed 32-bit decimal (leading blanks allowed, optional sign, "$" or "0x"
/// for hexadecimal), or `def`.
int32_t StrToIntDef(std::string_view s, int32_t def);
/// The same, reporting success.
bool TryStrToInt(std::string_view s, int32_t* out);

/// The text of a fixed-size character field: up to its first zero byte or its end.
std::string FieldText(const unsigned char* p, size_t size);

/// A text as a piece of a link target (a file name, an anchor): letters, digits and "-._~"
/// stay, every other byte is percent-encoded, and a character above 127 as the UTF-8 of what
/// it means in code page 1252 (as a browser reads the same character in a page of that code
/// page). With `keep_folders`, "/" and "\" both become "/" and separate folders.
std::string UrlEncode(std::string_view s, bool keep_folders = false);
/// The reverse as a browser resolves a link: percent escapes decoded as UTF-8 and brought
/// back to code page 1252; other bytes stay as they are. False when an escaped run is not
/// UTF-8 or holds a character that code page lacks.
bool UrlDecode(std::string_view s, std::string* out);

// Windows-style path pieces; both '\' and '/' separate, as on Windows.
std::string ExtractFileName(std::string_view path);
/// Folder part including its trailing separator ("" when there is none).
std::string ExtractFilePath(std::string_view path);
std::string ExtractFileExt(std::string_view path);
std::string ChangeFileExt(std::string_view path, std::string_view ext);
std::string IncludeTrailingBackslash(std::string_view path);
std::string ExcludeTrailingBackslash(std::string_view path);

}  // namespace talvo
