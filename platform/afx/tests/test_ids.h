// Resource ids shared by the tests and their resource script.
#pragma once

#define IDS_GREETING 100
#define IDS_PLAIN 101
#define IDS_EMPTYISH 102
#define IDS_FORMAT_NUMBER 103

#define IDD_FORM 200
#define IDC_NAME 201
#define IDC_AGREE 202
#define IDC_SIZE_SMALL 203
#define IDC_SIZE_MEDIUM 204
#define IDC_SIZE_LARGE 205
#define IDC_COUNT 206
#define IDC_ACTION 207
#define IDC_LABEL 208
#define IDC_PAINTED 209
#define IDC_CHOICE 210
#define IDC_OTHER 211

#define IDD_PANEL 300
#define IDC_PANEL_BUTTON 301
#define IDC_PANEL_EDIT 302
