// The texts behind diagram types and object type codes, one list each. The program's string
// table is made from these lists (one string resource per entry, see TypeTextId), and the
// headless tools read them directly. The lists are plain macros so that the resource compiler
// can take them too: keep this file free of C++.
//
// DODOZED_LONG_TYPE_NAMES(X): X(type, subtype, "long name")
// DODOZED_OBJECT_TYPE_NAMES(X): X(code, "object type name")
#ifndef DODOZED_CORE_TYPE_TEXT_TABLE_H
#define DODOZED_CORE_TYPE_TEXT_TABLE_H

// String resource ids: long type names at 1000 + 10 * type + subtype, object type names at
// 2000 + code.
#define DODOZED_LONG_TYPE_ID(type, subtype) (1000 + 10 * (type) + (subtype))
// Object type ids run from 2000 to 2985 for the codes listed below, while long type ids reach at
// most 1000 + 10 * 29 + 1 = 1291. The two ranges therefore never overlap. For example, type 14
// subtype 1 is id 1141 and object code 161 is id 2161. Within the long range, a subtype of 10 or
// more would land on the next type's ids.
#define DODOZED_OBJECT_TYPE_ID(code) (2000 + (code))

// One row per (type, subtype) pair that has a long name. Pairs not listed here, such as all of
// type 13 or subtype 6 of any type, get no text, and LongTypeName reports them as unknown.
// LoadTypeTexts stores each row at [type][subtype - 1] in a table of 30 types and 5 subtypes, so a
// row outside types 0..29 or subtypes 1..5 would index past it. Expansion puts the X(...) calls
// side by side with no separator, so each X must bring its own, such as a case label or a
// statement ending in a semicolon.
#define DODOZED_LONG_TYPE_NAMES(X)                \
  X(1, 1, "Communication Diagram")                \
  X(1, 2, "Objecttype Diagram")                   \
  X(2, 1, "Interface Table")                      \
  X(3, 1, "Datatypes")                            \
  X(3, 2, "Entity-Relationship Diagram")          \
  X(3, 3, "Datatype Export Diagram")              \
  X(3, 4, "Entity-Relationship View")             \
  X(4, 1, "Data Table")                           \
  X(4, 2, "Data Export Table")                    \
  X(5, 1, "Process")                              \
  X(5, 2, "Procedure")                            \
  X(5, 3, "Modulecode")                           \
  X(5, 4, "Macro")                                \
  X(5, 5, "Processtype")                          \
  X(6, 1, "Module")                               \
  X(6, 2, "Specification")                        \
  X(7, 1, "IO")                                   \
  X(7, 2, "Menu")                                 \
  X(7, 3, "Select")                               \
  X(8, 1, "Report")                               \
  X(9, 1, "Output Port Table")                    \
  X(9, 2, "Input Port Table")                     \
  X(10, 1, "Defaults")                            \
  X(11, 1, "Access Table")                        \
  X(11, 2, "IO Access Table")                     \
  X(12, 1, "Comment")                             \
  X(14, 1, "Business Process")                    \
  X(15, 1, "Task Details")                        \
  X(16, 1, "Event Table")                         \
  X(17, 1, "Window")                              \
  X(17, 2, "Subwindow")                           \
  X(17, 3, "Dialog")                              \
  X(17, 4, "Graphical Menu")                      \
  X(18, 1, "Organizational Diagram")              \
  X(19, 1, "Attribute Table")                     \
  X(20, 1, "Business Model")                      \
  X(21, 1, "Competence Table")                    \
  X(22, 1, "Class")                               \
  X(22, 2, "Class View")                          \
  X(22, 3, "Dir View")                            \
  X(22, 4, "Package")                             \
  X(22, 5, "Presentation Diagram")                \
  X(23, 1, "Simulation Parameters")               \
  X(24, 1, "Glossary Table")                      \
  X(25, 1, "Picture Table")                       \
  X(26, 1, "Stereotype Table")                    \
  X(27, 1, "Tag Table")                           \
  X(28, 1, "Class Definitions")                   \
  X(29, 1, "External Link Table")

// One row per object type code. Codes index an array of 986 texts in LoadTypeTexts, so every code
// must stay below 986. The same text may sit under several codes, for example "Field" at 62, 100
// and 110. Codes from 0 to 985 that are not listed get an empty text without an error box. Codes
// above 1000 are never listed, because ObjectTypeName maps them onto diagram types.
#define DODOZED_OBJECT_TYPE_NAMES(X)              \
  X(0, "no type")                                 \
  X(10, "Class")                                  \
  X(11, "Association")                            \
  X(12, "Role")                                   \
  X(13, "Object")                                 \
  X(14, "Attribute")                              \
  X(15, "Operation")                              \
  X(16, "Stereotype")                             \
  X(17, "Tag")                                    \
  X(18, "Package")                                \
  X(19, "Diagram")                                \
  X(20, "Communications Object")                  \
  X(22, "Database")                               \
  X(23, "Communication path")                     \
  X(24, "Access path")                            \
  X(26, "Typed object")                           \
  X(27, "Activation path")                        \
  X(28, "Alternative object name")                \
  X(29, "Alternative database name")              \
  X(43, "Input plug")                             \
  X(44, "Output plug")                            \
  X(45, "Channel")                                \
  X(49, "Access rights")                          \
  X(50, "Macro exit")                             \
  X(60, "Datatype")                               \
  X(61, "Entity")                                 \
  X(62, "Field")                                  \
  X(63, "Enumeration value")                      \
  X(64, "Relation")                               \
  X(65, "Relationship")                           \
  X(66, "Value")                                  \
  X(67, "Primary key")                            \
  X(68, "Foreign key")                            \
  X(70, "Secondary index")                        \
  X(80, "Variable")                               \
  X(81, "Constant")                               \
  X(82, "Based variable")                         \
  X(87, "Category")                               \
  X(91, "Procedure")                              \
  X(92, "Exp type")                               \
  X(93, "Exp value")                              \
  X(94, "Formal parameter")                       \
  X(95, "Function")                               \
  X(100, "Field")                                 \
  X(101, "Array")                                 \
  X(110, "Field")                                 \
  X(150, "Event")                                 \
  X(153, "Input event")                           \
  X(154, "Output event")                          \
  X(155, "Employee")                              \
  X(156, "Competence")                            \
  X(157, "Performer")                             \
  X(160, "Decision")                              \
  X(161, "Organizational unit")                   \
  X(162, "Position")                              \
  X(163, "Resource")                              \
  X(164, "Data object")                           \
  X(165, "Data store")                            \
  X(166, "Simulation parameter")                  \
  X(168, "Access path")                           \
  X(169, "Task attribute")                        \
  X(180, "Alt. name of task")                     \
  X(181, "Alt. name of event")                    \
  X(182, "Alt. name of organizational unit")      \
  X(183, "Alt. name of position")                 \
  X(184, "Alt. name of resource")                 \
  X(189, "Alt. name of diagram")                  \
  X(208, "Task")                                  \
  X(209, "External task")                         \
  X(210, "Task reference")                        \
  X(341, "Function")                              \
  X(342, "Alternative name for person")           \
  X(343, "Alternative name for function")         \
  X(344, "Performer attribute")                   \
  X(345, "Data store in ORG")                     \
  X(346, "Data store alt name in ORG")            \
  X(350, "Business process diagram")              \
  X(351, "Organizational diagram")                \
  X(352, "Data diagram")                          \
  X(353, "Entity-relationship diagram")           \
  X(901, "Database reference")                    \
  X(903, "Output plug datatype")                  \
  X(904, "Input plug datatype")                   \
  X(905, "Input plug transfer mode")              \
  X(906, "Output plug transfer mode")             \
  X(907, "Event transfer mode")                   \
  X(910, "Owner name")                            \
  X(911, "Manager name")                          \
  X(950, "Expression component")                  \
  X(970, "Error")                                 \
  X(971, "Warning")                               \
  X(980, "WMF picture")                           \
  X(981, "Glossary entry")                        \
  X(982, "HTML link")                             \
  X(985, "External link")

#endif
