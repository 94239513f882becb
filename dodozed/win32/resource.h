// Resource ids of dodozed.exe (shared by the resource script and the code).
#ifndef DODOZED_WIN32_RESOURCE_H
#define DODOZED_WIN32_RESOURCE_H

#define IDD_MAINFORM 100
#define IDM_TRAY 110

#define IDI_APP 1
#define IDI_HTML 2
#define IDI_WORD 3
#define IDI_PPT 4
#define IDI_CLOSE 5
// Pictures of the disabled buttons: the same ids + 10.
#define IDI_OFF 10

// Main window controls.
#define IDC_PAGES 1001
#define IDC_STATUSBAR 1002
#define IDC_BTN_HTML 1010
#define IDC_BTN_WORD 1011
#define IDC_BTN_POWERPOINT 1012
#define IDC_BTN_CLOSE 1013
#define IDC_BUTTON1 1020
#define IDC_BUTTON4 1021
#define IDC_BUTTON2 1022
#define IDC_BUTTON3 1023
#define IDC_MEMO1 1024
#define IDC_MODEL_TEXT 1030

// Tray menu.
#define IDM_RESTORE 2001
#define IDM_OPTIONS 2002
#define IDM_EXIT 2003

// Texts.
#define IDS_APP_TITLE 10
#define IDS_PAGE_EXPORT 11
#define IDS_PAGE_DEBUG 12
#define IDS_INITIAL 13

#endif
