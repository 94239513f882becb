// Texts for diagram types and object type codes, and two small text helpers of the exports.
// The tables are filled once at start by LoadTypeTexts and only read afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/messagebox.h"

namespace dodozed {

/// Resource id of a long type name (type 0..29, subtype 1..5) and of an object type name.
int LongTypeTextId(int type, int subtype);
int ObjectTypeTextId(int code);

/// Loads one string resource by id; an empty text when there is none.
using TypeTextLoader = std::function<std::string(int id)>;

/// The texts compiled into the program, by resource id (the same lists the string table is made
/// from). Used where there are no string resources (the headless tools, tests).
std::string BuiltInTypeText(int id);

/// Empties both tables and loads every listed entry through `load`.
void LoadTypeTexts(const TypeTextLoader& load = BuiltInTypeText);

/// Where the "unknown diagram type" error goes. Not owned; nullptr restores the default
/// (a line on standard error). The box is shown with the caption given here.
void SetTypeTextMessageBox(talvo::MessageBoxPort* box);
extern const char kTypeTextErrorCaption[];

/// "BP", "ORG", ...; empty with an error box for type 0 and types above 29.
std::string ShortTypeName(int type, int subtype);
/// "Business Process", ...; "unknown" with an error box for a pair without a text.
std::string LongTypeName(int type, int subtype);
/// Text of an object type code; codes above 1000 encode a diagram type as 1000 + 8*type + subtype.
std::string ObjectTypeName(uint16_t code);
/// Whether ShortTypeName and LongTypeName of the pair show no error box.
bool KnownDiagramType(int type, int subtype);
/// Whether ObjectTypeName of the code shows no error box.
bool KnownObjectType(uint16_t code);

/// Every "_" replaced by a blank.
std::string UnderscoreToSpace(std::string_view text);
/// Every "_" replaced by "&nbsp;" and every double quote doubled (names in the tree script).
std::string HtmlText(std::string_view text);

}  // namespace dodozed
