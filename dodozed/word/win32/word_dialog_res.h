// Resource ids of the "Export to Word" dialog and of the PowerPoint dialog that shares its
// controls (kept apart from the main window's and the HTML dialog's ids).
#ifndef DODOZED_WORD_WIN32_WORD_DIALOG_RES_H
#define DODOZED_WORD_WIN32_WORD_DIALOG_RES_H

#define IDD_WORDEXPORT 3100
#define IDD_PPTEXPORT 3101
#define IDC_RADIOGROUP1 3110
#define IDC_RADIO_NEW 3111
#define IDC_RADIO_EXISTING 3112
#define IDC_EDITWORDDOCPATH 3113
#define IDC_BTNSELECTWORDDOC 3114
#define IDC_BTNSTARTWORDEXPORT 3115
#define IDC_BTNCLOSE 3116
#define IDC_STATUSBAR1 3117

#endif
