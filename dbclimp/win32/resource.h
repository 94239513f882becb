// Control identifiers of the dialogs of dbclimp.dll; the Wine test drives the controls by them.
#pragma once

#define IDD_TFORM2 100
#define IDD_TFORM3 101
#define IDD_TFORM1 102
#define IDD_TFORM4 103

// TForm2
#define IDC_DBNamesListBox 1001
#define IDC_F2Open 1002
#define IDC_F2Close 1003
#define IDC_Button1 1004
#define IDC_F2Label 1005

// TForm3
#define IDC_NamesListBox 1011
#define IDC_ClassTB 1012
#define IDC_RelTB 1013
#define IDC_AtrTB 1014
#define IDC_OpTB 1015
#define IDC_CTE 1016
#define IDC_RTE 1017
#define IDC_ATE 1018
#define IDC_OTE 1019
#define IDC_DelRB 1020
#define IDC_DelATB 1021
#define IDC_DelOTB 1022
#define IDC_TableB 1023
#define IDC_F3OpenB 1024
#define IDC_F3BackB 1025
#define IDC_F3CloseB 1026
#define IDC_F3HelpB 1027
#define IDC_F3Grid 1028
#define IDC_F3Label 1029
#define IDC_F3LabelC 1030
#define IDC_F3LabelR 1031
#define IDC_F3LabelA 1032
#define IDC_F3LabelO 1033

// TForm1: the tab control, per tab (0 Classes, 1 Attributes, 2 Operations, 3 Relations) its list,
// caption line, note and Show Table button; per role (in the order of the roles) its button,
// field, label and Del button.
#define IDC_PageControl 1040
#define IDC_F1HelpB 1041
#define IDC_MoreClassesB 1042
#define IDC_RelationsB 1043
#define IDC_BackB 1044
#define IDC_ExportB 1045
#define IDC_CloseB 1046
#define IDC_F1Grid 1047
#define IDC_TAB_LIST(t) (1050 + (t))
#define IDC_TAB_TITLE(t) (1060 + (t))
#define IDC_TAB_NOTE(t) (1070 + (t))
#define IDC_TAB_SHOW(t) (1080 + (t))
#define IDC_ROLE_BUTTON(r) (1100 + (r))
#define IDC_ROLE_FIELD(r) (1200 + (r))
#define IDC_ROLE_LABEL(r) (1300 + (r))
#define IDC_ROLE_DEL(r) (1400 + (r))

// TForm4
#define IDC_Bar1 1501
#define IDC_Bar2 1502
#define IDC_Bar3 1503
#define IDC_Label1 1504
#define IDC_Label2 1505
#define IDC_Label3 1506
#define IDC_Status 1507
