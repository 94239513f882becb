// The exporter's in-memory model: what the host sends, as the exports read it.
//
// API overview
//   TDataDictionary (data_dictionary.h): the names and their occurrences.
//     Reset(), Prepare(n), AddName(NameRecord), AddDefRef(DefRefRecord) fill it;
//     GetNameByISN(isn) (first match, "" when unknown), FindName(isn) (position or 0);
//     NameCount()/Names(i), DefRefCount()/DefRefs(i), FullDefRefCount()/FullDefRefs(i),
//     DocRefCount()/DocRefs(i)/AddDocRef(): 1-based lists (i = 1..Count);
//     TNameRec::Listed is a work flag the dictionary pages may set;
//     entries of name i are DefRefs(FirstEntry .. FirstEntry + EntryCount - 1);
//     DumpNames(fs, file), DumpText(fs, file), SaveCsv(fs, folder): the debug dumps.
//   TModelData (model_data.h): the header texts, the diagrams, the description.
//     AddDiagram(DiagramRecord); GetDiagram(1..Count()); FindDiagram(isn) (first match or
//     nullptr); Clear(); Set/ModelName, ModelPath, HtmlFolder, PictureFolder;
//     SetDescription(lines) / Description() (nullptr when none);
//     DumpText(fs, file), SaveCsv(fs, folder).
//   TDiagramData (model_data.h): public fields named as the record's (ISN, ParentISN,
//     DiagramType, SubType, Name, AltName, Title, Owner, Manager, ...);
//     GetName(), GetAltName(), GetTitle(), GetLongTypeName(), GetShortTypeName(), HasPicture().
//   Type texts (type_texts.h): LoadTypeTexts() once at start; ShortTypeName, LongTypeName,
//     ObjectTypeName, UnderscoreToSpace, HtmlText; unknown diagram types show the error box
//     set with SetTypeTextMessageBox.
//   Records (records.h): Decode*/Encode* of the host's wire records.
//   Dumps write through the talvo::FileSystem port and return its Status.
#pragma once

#include "dodozed/core/data_dictionary.h"
#include "dodozed/core/model_data.h"
#include "dodozed/core/records.h"
#include "dodozed/core/type_texts.h"
