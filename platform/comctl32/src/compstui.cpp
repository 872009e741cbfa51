// CommonPropertySheetUIW: runs a driver's PROPSHEETUI function through its reasons, collects the
// pages it adds with pfnComPropSheet and shows them as one property sheet.
#include <algorithm>
#include <memory>
#include <vector>

#include "compstui.h"
#include "propsheet_private.h"

namespace comctl {
namespace {

struct Session;

struct Group {
  Session *session;
  Group *parent;
  PFNPROPSHEETUI pfn;
  LPARAM lParam;
  PROPSHEETUI_INFO info{};
  bool initialised = false;
};

struct Session {
  std::vector<std::unique_ptr<Group>> groups;  // in the order they were added
  std::vector<HPROPSHEETPAGE> pages;
  std::vector<Group *> pageOwner;
  int startPage = 0;
  Group *Find(HANDLE h) {
    for (auto &g : groups)
      if (reinterpret_cast<HANDLE>(g.get()) == h) return g.get();
    for (size_t i = 0; i < pages.size(); ++i)
      if (reinterpret_cast<HANDLE>(pages[i]) == h) return pageOwner[i];
    return nullptr;
  }
};

thread_local std::vector<Session *> t_sessions;

Group *GroupOf(HANDLE h) {
  for (Session *s : t_sessions)
    if (Group *g = s->Find(h)) return g;
  return nullptr;
}

LONG Call(Group *g, WORD reason, LPARAM lParam) {
  g->info.Reason = reason;
  return g->pfn(&g->info, lParam);
}

LONG_PTR CALLBACK ComPropSheet(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2);

Group *AddGroup(Session *s, Group *parent, PFNPROPSHEETUI pfn, LPARAM lParam) {
  auto g = std::make_unique<Group>();
  g->session = s;
  g->parent = parent;
  g->pfn = pfn;
  g->lParam = lParam;
  g->info.cbSize = sizeof(PROPSHEETUI_INFO);
  g->info.Version = PROPSHEETUI_INFO_VERSION;
  g->info.Flags = PSUIINFO_UNICODE;
  g->info.hComPropSheet = reinterpret_cast<HANDLE>(g.get());
  g->info.pfnComPropSheet = ComPropSheet;
  g->info.lParamInit = lParam;
  Group *raw = g.get();
  s->groups.push_back(std::move(g));
  if (Call(raw, PROPSHEETUI_REASON_INIT, lParam) <= 0) {
    // A function that fails its INIT is done with; its pages go too.
    for (size_t i = s->pages.size(); i-- > 0;)
      if (s->pageOwner[i] == raw) {
        DestroyPropertySheetPage(s->pages[i]);
        s->pages.erase(s->pages.begin() + static_cast<std::ptrdiff_t>(i));
        s->pageOwner.erase(s->pageOwner.begin() + static_cast<std::ptrdiff_t>(i));
      }
    Call(raw, PROPSHEETUI_REASON_DESTROY, FALSE);
    s->groups.erase(std::find_if(s->groups.begin(), s->groups.end(), [&](auto &p) { return p.get() == raw; }));
    return nullptr;
  }
  raw->initialised = true;
  return raw;
}

LONG_PTR CALLBACK ComPropSheet(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2) {
  Group *g = GroupOf(hComPropSheet);
  if (!g) return ERR_CPSUI_INVALID_PDATA;
  Session *s = g->session;
  switch (function) {
    case CPSFUNC_ADD_PROPSHEETPAGEW:
    case CPSFUNC_ADD_HPROPSHEETPAGE: {
      HPROPSHEETPAGE page = function == CPSFUNC_ADD_HPROPSHEETPAGE
                                ? reinterpret_cast<HPROPSHEETPAGE>(lParam1)
                                : CreatePropertySheetPageW(reinterpret_cast<LPCPROPSHEETPAGEW>(lParam1));
      if (!page || !ValidPage(page)) return function == CPSFUNC_ADD_HPROPSHEETPAGE ? 0 : ERR_CPSUI_CREATEPROPPAGE_FAILED;
      s->pages.push_back(page);
      s->pageOwner.push_back(g);
      return reinterpret_cast<LONG_PTR>(page);
    }
    case CPSFUNC_ADD_PFNPROPSHEETUIW: {
      auto pfn = reinterpret_cast<PFNPROPSHEETUI>(lParam1);
      if (!pfn) return 0;
      Group *child = AddGroup(s, g, pfn, lParam2);
      return reinterpret_cast<LONG_PTR>(child);
    }
    case CPSFUNC_GET_PAGECOUNT: return static_cast<LONG_PTR>(s->pages.size());
    case CPSFUNC_SET_HSTARTPAGE: {
      for (size_t i = 0; i < s->pages.size(); ++i)
        if (reinterpret_cast<LPARAM>(s->pages[i]) == lParam1) {
          s->startPage = static_cast<int>(i);
          return 1;
        }
      return 0;
    }
    case CPSFUNC_SET_RESULT: {
      Group *from = lParam1 ? GroupOf(reinterpret_cast<HANDLE>(lParam1)) : g;
      if (!from) return ERR_CPSUI_INVALID_LPARAM;
      if (!from->parent) {
        from->info.Result = static_cast<ULONG_PTR>(lParam2);
        return 1;
      }
      SETRESULT_INFO sr = {sizeof(sr), 0, reinterpret_cast<HANDLE>(from), static_cast<LRESULT>(lParam2)};
      return Call(from->parent, PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&sr));
    }
    case CPSFUNC_DELETE_HCOMPROPSHEET: return 0;
  }
  return ERR_CPSUI_INVALID_PDATA;
}

}  // namespace
}  // namespace comctl

LONG WINAPI CommonPropertySheetUIW(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam, LPDWORD pResult) {
  using namespace comctl;
  if (!pfnPropSheetUI) return ERR_CPSUI_INVALID_PDATA;
  Session session;
  t_sessions.push_back(&session);
  struct Pop {
    ~Pop() { t_sessions.pop_back(); }
  } pop;
  Group *top = AddGroup(&session, nullptr, pfnPropSheetUI, lParam);
  if (!top) return ERR_CPSUI_GETLASTERROR;
  WCHAR title[256] = {};
  PROPSHEETUI_INFO_HEADER header = {sizeof(header)};
  header.pTitle = title;
  header.hWndParent = hWndOwner;
  LONG ok = Call(top, PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&header));
  LONG result = CPSUI_CANCEL;
  if (ok <= 0 || session.pages.empty()) {
    result = ok <= 0 ? ERR_CPSUI_GETLASTERROR : ERR_CPSUI_NO_PROPSHEETPAGE;
    for (HPROPSHEETPAGE p : session.pages) DestroyPropertySheetPage(p);
  } else {
    PROPSHEETHEADERW psh = {sizeof(psh)};
    psh.dwFlags = ((header.Flags & PSUIHDRF_NOAPPLYNOW) ? PSH_NOAPPLYNOW : 0) |
                  ((header.Flags & PSUIHDRF_PROPTITLE) ? PSH_PROPTITLE : 0);
    psh.hwndParent = header.hWndParent ? header.hWndParent : hWndOwner;
    psh.hInstance = header.hInst;
    psh.pszCaption = header.pTitle;
    psh.nPages = static_cast<UINT>(session.pages.size());
    psh.nStartPage = static_cast<UINT>(session.startPage);
    psh.phpage = session.pages.data();
    INT_PTR r = PropertySheetW(&psh);  // destroys the pages
    if (r < 0) result = ERR_CPSUI_GETLASTERROR;
    else if (r == ID_PSREBOOTSYSTEM) result = CPSUI_REBOOTSYSTEM;
    else if (r == ID_PSRESTARTWINDOWS) result = CPSUI_RESTARTWINDOWS;
    else result = r > 0 ? CPSUI_OK : CPSUI_CANCEL;
  }
  session.pages.clear();
  // Children are told first, the caller's function last.
  for (size_t i = session.groups.size(); i-- > 0;)
    Call(session.groups[i].get(), PROPSHEETUI_REASON_DESTROY, result == CPSUI_OK);
  if (pResult) *pResult = static_cast<DWORD>(top->info.Result);
  return result;
}
