// Resource ids of the dialog fixture module (dialogs.dll).
#pragma once

#define IDD_SAMPLE 100
#define IDC_OPTIONS 101
#define IDC_FIRST 102
#define IDC_SECOND 103
#define IDC_THIRD 104
#define IDC_ENABLE 105
#define IDC_NAME_LABEL 106
#define IDC_NAME 107
#define IDC_COLOUR_LABEL 108
#define IDC_COLOUR 109
#define IDC_LIST 110
#define IDC_PICTURE 111
#define IDC_RULE 112
#define IDC_SCROLL 113
#define IDC_TRISTATE 114
#define IDC_NOTE 115

#define IDD_NAV 200
#define IDC_NAV_LABEL 201
#define IDC_NAV_EDIT 202
#define IDC_NAV_A 203
#define IDC_NAV_B 204
#define IDC_NAV_C 205
#define IDC_NAV_CHECK 206
#define IDC_NAV_APPLY 207
#define IDC_NAV_DISABLED 208
#define IDC_NAV_HIDDEN 209

#define IDD_MISSING_CLASS 300
#define IDD_OWN_CLASS 310
#define IDD_HOST 320
#define IDC_HOST_EDIT 321
#define IDC_HOST_BUTTON 322
#define IDD_CHILD 330
#define IDC_CHILD_EDIT 331
#define IDC_CHILD_CHECK 332
#define IDD_CLASSIC 340
#define IDC_CLASSIC_LABEL 341

#define IDB_PICTURE 400
#define IDI_APP 401
#define IDC_POINTER 402
