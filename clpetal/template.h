// The template file: every piece of literal text of the class model file. Stored scrambled
// behind a version magic and a checksum; the body holds the prologue, the package separator,
// the epilogue and 22 sections of zero-terminated fragments.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talvo::clpetal {

constexpr uint32_t kTemplateMagic = 0x016057AB;
constexpr size_t kTemplateReadLimit = 25000;
constexpr int kSectionCount = 22;
constexpr size_t kKeyLength = 5;
/// The scrambling key; whatever packs a template uses the same bytes.
extern const unsigned char kTemplateKey[kKeyLength];

enum Section : int {
  kClassSection = 0,
  kAssociationSection = 1,
  kClassViewSection = 2,
  kNoteViewSection = 3,
  kAssociationViewSection = 4,
  kAnchorLineViewSection = 5,
  kNoteLinkViewSection = 6,
  kClassLinkViewSection = 7,
  kFreeTextViewSection = 8,
  kUsesSection = 9,
  kDependencyViewSection = 10,
  kSuperclassSection = 11,
  kInheritanceViewSection = 12,
  kAttributeSection = 13,
  kOperationSection = 14,
  kParameterSection = 15,
  kDiagramSection = 16,
  kPackageSection = 17,
  kImportSection = 18,
  kPackageViewSection = 19,
  kPackageDependencyViewSection = 20,
  kAttributePropertySection = 21,
};

/// The number of fragments the writer uses from a section.
int RequiredFragments(int section);

struct Template {
  Template() = default;
  Template(const Template&) = delete;  // the views below point into `body`
  Template& operator=(const Template&) = delete;

  std::string body;  // unscrambled
  std::string_view prologue, separator, epilogue;
  std::vector<std::string_view> sections[kSectionCount];
};

/// Checks and cuts the bytes of a template file (at most kTemplateReadLimit of them). False
/// when the magic or checksum is wrong, a text or section mark is missing, or a section holds
/// fewer fragments than the writer needs.
bool ParseTemplate(std::string_view file, Template* out);

/// The file for a raw body: magic, checksum and the scrambled body.
std::string PackTemplate(std::string_view body);

/// Builds a raw body from the readable template source (see template/pwrite.tpl). On failure
/// returns false with a message naming the line.
bool CompileTemplateSource(std::string_view source, std::string* body, std::string* error);

}  // namespace talvo::clpetal
