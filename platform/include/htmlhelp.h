// HTML Help: HtmlHelpW and its commands.
#pragma once

#include "windef.h"

#define HH_DISPLAY_TOPIC 0x0000
#define HH_HELP_FINDER 0x0000
#define HH_DISPLAY_TOC 0x0001
#define HH_DISPLAY_INDEX 0x0002
#define HH_DISPLAY_SEARCH 0x0003
#define HH_HELP_CONTEXT 0x000F
#define HH_TP_HELP_CONTEXTMENU 0x0010
#define HH_TP_HELP_WM_HELP 0x0011
#define HH_CLOSE_ALL 0x0012
#define HH_INITIALIZE 0x001C
#define HH_UNINITIALIZE 0x001D

// Shows a help file: HH_DISPLAY_TOPIC (|dwData| a topic path or NULL) and HH_HELP_CONTEXT (|dwData| a
// context number) open the file named by |pszFile| (its "::/topic" and ">window" parts taken off)
// with the shell's document handler; HH_CLOSE_ALL closes nothing here. Tests see every request (see
// winplat/shell_requests.h). The help viewer is another program, so no help window is returned:
// the result is always NULL.
WINBASEAPI HWND WINAPI HtmlHelpW(HWND hwndCaller, LPCWSTR pszFile, UINT uCommand, DWORD_PTR dwData);
WINBASEAPI HWND WINAPI HtmlHelpA(HWND hwndCaller, LPCSTR pszFile, UINT uCommand, DWORD_PTR dwData);
#define HtmlHelp HtmlHelpW
