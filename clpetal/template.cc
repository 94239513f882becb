/*
 * Reads, writes and builds template files. CompileTemplateSource turns the readable source into a
 * raw body, PackTemplate scrambles that body behind the magic and a checksum, and ParseTemplate
 * undoes both and cuts the body into views. A body is three zero-terminated texts, then
 * kSectionCount sections split by 0x01 marks, each holding zero-terminated fragments.
 * RequiredFragments sets the least number of fragments per section, and both the compiler and the
 * parser check it. The checksum is the sum of the unscrambled bytes read as signed chars, so
 * packing and parsing must agree on the key, its starting position and that sum.
 */
#include "clpetal/template.h"

#include <cstdlib>
#include <cstring>

namespace talvo::clpetal {

// Applied cyclically from the first body byte: body byte i uses key byte i % kKeyLength, added
// when packing and subtracted when parsing.
const unsigned char kTemplateKey[kKeyLength] = {0x5A, 0x17, 0xC3, 0x8E, 0x2B};

// Returns 0 for a section outside 0 to kSectionCount - 1 instead of reading past the table.
int RequiredFragments(int section) {
  static const int kCounts[kSectionCount] = {16, 44, 25, 15, 95, 19, 6,  6, 7,  10, 27,
                                             6,  12, 16, 12, 7,  5,  11, 4, 24, 12, 3};
  return section >= 0 && section < kSectionCount ? kCounts[section] : 0;
}

namespace {

// Little-endian: s[0] is the lowest byte. The caller must supply at least four bytes;
// ParseTemplate checks for eight before either of its reads.
uint32_t GetU32(std::string_view s) {
  return static_cast<uint32_t>(static_cast<unsigned char>(s[0])) |
         static_cast<uint32_t>(static_cast<unsigned char>(s[1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(s[2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(s[3])) << 24;
}

// Appends v low byte first, the order GetU32 reads back.
void PutU32(std::string* s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

bool ParseTemplate(std::string_view file, Template* out) {
  // Bytes past the read limit are dropped, not rejected, so they are neither unscrambled nor
  // summed.
  if (file.size() > kTemplateReadLimit) file = file.substr(0, kTemplateReadLimit);
  // Bytes 0 to 3 hold the magic, 4 to 7 the checksum, and the body starts at byte 8.
  if (file.size() < 8 || GetU32(file) != kTemplateMagic) return false;
  std::string& body = out->body;
  // out->body owns the bytes that every view set below points into, so those views stay valid only
  // while body is left unchanged.
  body.assign(file.size() - 8, '\0');
  int32_t sum = 0;
  // Unscrambles and sums in one pass; the key position counts from the body's first byte, not the
  // file's.
  for (size_t i = 8; i < file.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(
        static_cast<unsigned char>(file[i]) - kTemplateKey[(i - 8) % kKeyLength]);
    body[i - 8] = static_cast<char>(b);
    // Each byte counts as a signed char, so 0xFF adds -1 and 0x7F adds 127; the addition is done
    // in uint32_t so that wraparound is defined.
    sum = static_cast<int32_t>(static_cast<uint32_t>(sum) +
                               static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(b))));
  }
  if (static_cast<uint32_t>(sum) != GetU32(file.substr(4))) return false;

  std::string_view b(body);
  size_t pos = 0;
  // The three texts come first, each ended by a zero byte; a missing terminator fails the parse.
  std::string_view* texts[3] = {&out->prologue, &out->separator, &out->epilogue};
  for (auto* t : texts) {
    size_t z = b.find('\0', pos);
    if (z == std::string_view::npos) return false;
    *t = b.substr(pos, z - pos);
    pos = z + 1;
  }
  // starts[s] is the first byte of section s. For body bytes P,0,S,0,E,0,a,0,b,0,1,c,0 the
  // epilogue ends at index 5, so starts[0] = 6; the mark at index 10 gives starts[1] = 11, and
  // section 0 holds a and b.
  size_t starts[kSectionCount + 1];
  starts[0] = pos;
  for (int s = 1; s < kSectionCount; ++s) {
    // Each mark is searched from the previous section's start, so a body with fewer than
    // kSectionCount - 1 marks fails; CompileTemplateSource rejects a 0x01 byte inside any text.
    size_t mark = b.find('\x01', starts[s - 1]);
    if (mark == std::string_view::npos) return false;
    starts[s] = mark + 1;
  }
  // One past the body's size, so the shared starts[s + 1] - 1 gives the body's end for the last
  // section.
  starts[kSectionCount] = b.size() + 1;
  for (int s = 0; s < kSectionCount; ++s) {
    auto& frags = out->sections[s];
    frags.clear();
    size_t end = starts[s + 1] - 1;  // the section mark or the end of the body
    size_t p = starts[s];
    while (p < end) {
      size_t z = b.find('\0', p);
      if (z == std::string_view::npos || z >= end) break;  // an unterminated tail is no fragment
      frags.push_back(b.substr(p, z - p));
      p = z + 1;
    }
    // Only too few fragments fail; extra ones are kept in the section.
    if (static_cast<int>(frags.size()) < RequiredFragments(s)) return false;
  }
  return true;
}

std::string PackTemplate(std::string_view body) {
  std::string out;
  PutU32(&out, kTemplateMagic);
  int32_t sum = 0;
  std::string scrambled(body.size(), '\0');
  for (size_t i = 0; i < body.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(body[i]);
    sum = static_cast<int32_t>(static_cast<uint32_t>(sum) +
                               static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(b))));
    scrambled[i] = static_cast<char>(static_cast<unsigned char>(b + kTemplateKey[i % kKeyLength]));
  }
  PutU32(&out, static_cast<uint32_t>(sum));
  out += scrambled;
  return out;
}

namespace {

// A double-quoted literal with \n \t \" \\ escapes, starting at s[*i] == '"'.
bool ReadQuoted(std::string_view s, size_t* i, std::string* out) {
  ++*i;
  while (*i < s.size()) {
    char c = s[(*i)++];
    if (c == '"') return true;
    if (c == '\\' && *i < s.size()) {
      char e = s[(*i)++];
      switch (e) {
        case 'n': out->push_back('\n'); break;
        case 't': out->push_back('\t'); break;
        case '"': out->push_back('"'); break;
        case '\\': out->push_back('\\'); break;
        default: return false;
      }
    } else {
      out->push_back(c);
    }
  }
  return false;
}

}  // namespace

// Works line by line with a small state machine: mode says whether text lines feed a text or a
// section, texts counts the texts opened, section is the current section (-1 before any) and
// fragment is the number the next fragment line must carry.
bool CompileTemplateSource(std::string_view source, std::string* body, std::string* error) {
  body->clear();
  enum { kNone, kText, kSection } mode = kNone;
  int texts = 0, section = -1, fragment = 0;
  size_t line_no = 0;
  // Every error names the line being read, counted from 1.
  auto fail = [&](const std::string& what) {
    *error = "line " + std::to_string(line_no) + ": " + what;
    return false;
  };
  // Checks the section just finished; with section -1 there is none yet, and it passes.
  auto close_section = [&]() {
    if (section >= 0 && fragment < RequiredFragments(section))
      return fail("section " + std::to_string(section) + " has " + std::to_string(fragment) +
                  " fragments, needs " + std::to_string(RequiredFragments(section)));
    return true;
  };
  size_t pos = 0;
  bool text_open = false;
  // The <= lets a last line without a newline be read; a source ending in a newline yields one
  // more empty line, which is skipped.
  while (pos <= source.size()) {
    size_t eol = source.find('\n', pos);
    if (eol == std::string_view::npos) eol = source.size();
    std::string_view line = source.substr(pos, eol - pos);
    pos = eol + 1;
    ++line_no;
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    // Blank lines and lines whose first non-blank character is # are skipped in any mode.
    if (i == line.size() || line[i] == '#') continue;
    if (line[i] == '%') {
      // Only trailing spaces and carriage returns are trimmed from the directive, so a trailing
      // tab makes it unknown.
      std::string_view word = line.substr(i + 1);
      while (!word.empty() && (word.back() == '\r' || word.back() == ' ')) word.remove_suffix(1);
      // Any directive ends the open text with its zero byte, so a text spans every text line up to
      // the next directive.
      if (text_open) {
        body->push_back('\0');
        text_open = false;
      }
      if (word == "prologue" || word == "separator" || word == "epilogue") {
        static const char* kOrder[3] = {"prologue", "separator", "epilogue"};
        // kOrder forces prologue, separator and epilogue in that order, each once and none after a
        // section: %separator first fails because texts is 0 and kOrder[0] is prologue.
        if (mode == kSection || texts >= 3 || word != kOrder[texts]) return fail("texts out of order");
        ++texts;
        mode = kText;
        text_open = true;
      } else if (word.substr(0, 8) == "section ") {
        if (texts != 3) return fail("a section before the three texts");
        long n = std::strtol(std::string(word.substr(8)).c_str(), nullptr, 10);
        // n must be one more than the last section, so sections run 0, 1, 2 and on with none
        // skipped or repeated.
        if (n != section + 1 || n >= kSectionCount) return fail("sections must come in order");
        if (!close_section()) return false;
        // Section 0 follows the epilogue's zero byte directly; each later section gets a 0x01 mark
        // first, giving the marks ParseTemplate looks for.
        if (n > 0) body->push_back('\x01');
        section = n;
        fragment = 0;
        mode = kSection;
      } else {
        return fail("unknown directive");
      }
      continue;
    }
    if (mode == kNone) return fail("text outside a section");
    std::string piece;
    if (mode == kSection) {
      // "F<n>" names the fragment; it must match its position.
      if (line[i] != 'F') return fail("fragment line must start with F<n>");
      size_t j = i + 1;
      int n = 0;
      while (j < line.size() && line[j] >= '0' && line[j] <= '9') {
        // The number stops growing once it reaches 100000, so a long digit run cannot overflow int
        // and simply fails the match.
        if (n < 100000) n = n * 10 + (line[j] - '0');
        ++j;
      }
      // F with no digits, or any number other than the next one, fails; the first fragment of each
      // section is F0.
      if (j == i + 1 || n != fragment) return fail("expected F" + std::to_string(fragment));
      i = j;
    }
    bool any = false;
    // Several quoted strings on one line are joined with nothing between them; a # after them
    // starts a comment.
    while (true) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
      if (i == line.size() || line[i] == '#') break;
      if (line[i] != '"' || !ReadQuoted(line, &i, &piece)) return fail("bad quoted text");
      any = true;
    }
    // A text line may hold no strings, but a fragment line needs at least one, even an empty "".
    if (mode == kSection && !any) return fail("fragment without text");
    // These bytes end texts and mark sections in the body, so either one inside a piece would
    // shift every later fragment.
    if (piece.find('\0') != std::string::npos || piece.find('\x01') != std::string::npos)
      return fail("control byte in text");
    // Text lines go straight onto the open text with no newline added; a newline must be written
    // as \n inside the quotes.
    body->append(piece);
    if (mode == kSection) {
      body->push_back('\0');
      ++fragment;
    }
  }
  // Also fails a source that opens no section at all.
  if (section != kSectionCount - 1) return fail("the template needs sections 0 to 21");
  // The last section's count is checked here, as no later directive closes it.
  if (!close_section()) return false;
  // The library reads no more of the file than this: a longer template could never load.
  if (body->size() + 8 > kTemplateReadLimit)
    return fail("the template is " + std::to_string(body->size() + 8) + " bytes; the library reads only the first " +
                std::to_string(kTemplateReadLimit));
  return true;
}

}  // namespace talvo::clpetal
