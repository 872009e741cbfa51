// The framework's private state: what each thread keeps, and the maps from handles to objects.
#pragma once

#include <mutex>
#include <unordered_map>

#include "afxwin.h"

namespace afx {

// A handle's object for the whole process (attached objects).
template <class Handle, class Object>
class PermanentMap {
 public:
  Object *Lookup(Handle h) {
    std::lock_guard<std::mutex> lock(lock_);
    auto it = map_.find(h);
    return it == map_.end() ? nullptr : it->second;
  }
  // False when the handle already has another object.
  bool Set(Handle h, Object *object) {
    std::lock_guard<std::mutex> lock(lock_);
    auto [it, inserted] = map_.emplace(h, object);
    return inserted || it->second == object;
  }
  void Remove(Handle h, Object *object) {
    std::lock_guard<std::mutex> lock(lock_);
    auto it = map_.find(h);
    if (it != map_.end() && it->second == object) map_.erase(it);
  }

 private:
  std::mutex lock_;
  std::unordered_map<Handle, Object *> map_;
};

PermanentMap<HWND, CWnd> &PermanentWindows();
PermanentMap<HDC, CDC> &PermanentDCs();
PermanentMap<HGDIOBJ, CGdiObject> &PermanentGdiObjects();
PermanentMap<HMENU, CMenu> &PermanentMenus();

struct ThreadState {
  AFX_MODULE_STATE *moduleState = nullptr;  // null: the program's
  CWinThread *thread = nullptr;             // the object running this thread (AfxBeginThread)
  MSG msgCur{};                             // the message PumpMessage got last
  MSG lastSentMsg{};                        // the message being handled (Default, reflection)
  POINT ptCursorLast{-1, -1};               // of the last mouse move that counted as idle
  UINT nMsgLast = 0;
  CWnd *wndInit = nullptr;  // the object the window being created is attached to
  HHOOK cbtHook = nullptr;
  int cbtDepth = 0;
  HWND lockoutNotifyWindow = nullptr;  // UpdateData in progress: its controls' notifications are dropped
  // Temporary objects, freed when the thread is idle or ends.
  std::unordered_map<HWND, CWnd *> tempWnds;
  std::unordered_map<HDC, CDC *> tempDCs;
  std::unordered_map<HGDIOBJ, CGdiObject *> tempGdiObjects;
  std::unordered_map<HMENU, CMenu *> tempMenus;
  TCHAR wndClassName[96] = {};  // AfxRegisterWndClass's answer

  ThreadState() = default;
  ThreadState(const ThreadState &) = delete;
  ThreadState &operator=(const ThreadState &) = delete;
  ~ThreadState();
};

ThreadState &Thread();
void DeleteTempMaps();

// Temporary objects have the class of what they wrap (a "Button" window is a CButton, a font a
// CFont), so that code may use them as that class.
typedef CWnd *(*TempWndFactory)();
void RegisterTempWndClass(LPCWSTR windowClass, TempWndFactory factory);
CWnd *NewTempWnd(HWND hWnd);
CGdiObject *NewTempGdiObject(HGDIOBJ hObject);

// A DLL's window classes, unregistered when it is freed.
void RememberClass(AFX_MODULE_STATE *state, LPCTSTR className, HINSTANCE instance);
void UnregisterClasses(AFX_MODULE_STATE *state);

// Makes the next window this thread creates (CreateWindowEx, CreateDialogIndirectParam) be
// attached to pWnd and subclassed before it gets its first message.
void HookWindowCreate(CWnd *pWnd);
// False when the hook was not used (no window was created).
bool UnhookWindowCreate();

}  // namespace afx
