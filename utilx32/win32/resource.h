// Resource identifiers of utilx32.dll (shared by the resource script and the code).
#pragma once

// The preview panel added to the picture dialog.
#define IDD_PICTURE_PREVIEW 100
#define IDC_PREVIEW_CAPTION 1101
#define IDC_PREVIEW_BOX 1102

// THtmlExportForm.
#define IDD_HTML_EXPORT 200
#define IDC_GROUPBOX1 1201
#define IDC_GROUPBOX2 1202
#define IDC_GROUPBOX3 1203
#define IDC_CB_EXPORT_GLO 1211
#define IDC_CB_EXPORT_STE 1212
#define IDC_CB_EXPORT_TAG 1213
#define IDC_CB_USE_CATALOG 1214
#define IDC_CB_NAVIG_DICT 1215
#define IDC_CB_NAVIG_TD 1216
#define IDC_CB_NAVIG_ORG_NAMES 1217
#define IDC_LABEL_EXTENSION 1220
#define IDC_EDIT_EXTENSION 1221
#define IDC_PANEL1 1230
