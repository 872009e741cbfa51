// HtmlHelpW: help files opened through the shell's document handler.
#include <mutex>

#include "htmlhelp.h"
#include "shellapi.h"
#include "winplat/shell_requests.h"
#include "winplat/text.h"
#include "winuser.h"

namespace {

std::mutex g_handlerLock;
winplat::HtmlHelpHandler g_handler;

// The file part of "file.chm::/topic.htm>window".
winplat::wstring HelpFilePath(winplat::wstring_view file) {
  size_t cut = std::min(file.find(u"::"), file.find(u'>'));
  return winplat::wstring(file.substr(0, cut));
}

}  // namespace

namespace winplat {

HtmlHelpHandler SetHtmlHelpHandler(HtmlHelpHandler handler) {
  std::lock_guard<std::mutex> hold(g_handlerLock);
  std::swap(handler, g_handler);
  return handler;
}

}  // namespace winplat

HWND WINAPI HtmlHelpW(HWND hwndCaller, LPCWSTR pszFile, UINT uCommand, DWORD_PTR dwData) {
  winplat::HtmlHelpRequest request;
  request.caller = hwndCaller;
  request.file = pszFile ? pszFile : u"";
  request.command = uCommand;
  request.data = dwData;
  if (uCommand == HH_DISPLAY_TOPIC && dwData) request.topic = reinterpret_cast<LPCWSTR>(dwData);
  winplat::HtmlHelpHandler handler;
  {
    std::lock_guard<std::mutex> hold(g_handlerLock);
    handler = g_handler;
  }
  if (handler && handler(request)) return nullptr;
  switch (uCommand) {
    case HH_DISPLAY_TOPIC:
    case HH_DISPLAY_TOC:
    case HH_DISPLAY_INDEX:
    case HH_DISPLAY_SEARCH:
    case HH_HELP_CONTEXT: {
      const winplat::wstring file = HelpFilePath(request.file);
      if (!file.empty()) ShellExecuteW(hwndCaller, u"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
      break;
    }
    default:
      break;
  }
  return nullptr;
}

HWND WINAPI HtmlHelpA(HWND hwndCaller, LPCSTR pszFile, UINT uCommand, DWORD_PTR dwData) {
  winplat::wstring file = pszFile ? winplat::FromAnsi(pszFile) : winplat::wstring();
  winplat::wstring topic;
  if (uCommand == HH_DISPLAY_TOPIC && dwData) {
    topic = winplat::FromAnsi(reinterpret_cast<LPCSTR>(dwData));
    dwData = reinterpret_cast<DWORD_PTR>(topic.c_str());
  }
  return HtmlHelpW(hwndCaller, pszFile ? file.c_str() : nullptr, uCommand, dwData);
}
