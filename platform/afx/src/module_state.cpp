// Module states, the per-thread state, and the Afx functions that answer from them.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "afx_private.h"

namespace afx {

namespace {

std::mutex &StatesLock() {
  static std::mutex lock;
  return lock;
}

// States outlive their modules: a module loaded again gets its old state back, reset.
std::map<HMODULE, AFX_MODULE_STATE *> &States() {
  static auto *states = new std::map<HMODULE, AFX_MODULE_STATE *>;
  return *states;
}

struct RegisteredClass {
  std::u16string name;
  HINSTANCE instance;
};

std::map<AFX_MODULE_STATE *, std::vector<RegisteredClass>> &RegisteredClasses() {
  static auto *classes = new std::map<AFX_MODULE_STATE *, std::vector<RegisteredClass>>;
  return *classes;
}

template <class Map>
void DeleteTemps(Map &map) {
  Map temps;
  temps.swap(map);
  for (auto &[handle, object] : temps) {
    (void)handle;
    delete object;
  }
}

}  // namespace

ThreadState::~ThreadState() { DeleteTempMaps(); }

ThreadState &Thread() {
  thread_local ThreadState state;
  return state;
}

// Temporary objects never own their handles: the handles are cleared before the objects go.
void DeleteTempMaps() {
  ThreadState &ts = Thread();
  for (auto &[h, w] : ts.tempWnds) w->m_hWnd = nullptr;
  for (auto &[h, dc] : ts.tempDCs) dc->m_hDC = dc->m_hAttribDC = nullptr;
  for (auto &[h, o] : ts.tempGdiObjects) o->m_hObject = nullptr;
  for (auto &[h, m] : ts.tempMenus) m->m_hMenu = nullptr;
  DeleteTemps(ts.tempWnds);
  DeleteTemps(ts.tempDCs);
  DeleteTemps(ts.tempGdiObjects);
  DeleteTemps(ts.tempMenus);
}

void RememberClass(AFX_MODULE_STATE *state, LPCTSTR className, HINSTANCE instance) {
  if (!state || !state->m_bDLL || !className || IS_INTRESOURCE(className)) return;
  std::lock_guard<std::mutex> lock(StatesLock());
  RegisteredClasses()[state].push_back({className, instance});
}

void UnregisterClasses(AFX_MODULE_STATE *state) {
  std::vector<RegisteredClass> classes;
  {
    std::lock_guard<std::mutex> lock(StatesLock());
    auto it = RegisteredClasses().find(state);
    if (it == RegisteredClasses().end()) return;
    classes.swap(it->second);
    RegisteredClasses().erase(it);
  }
  for (const RegisteredClass &c : classes) UnregisterClassW(c.name.c_str(), c.instance);
}

}  // namespace afx

using afx::Thread;

AFX_MODULE_STATE *AFXAPI AfxGetModuleStateOf(HMODULE hModule) {
  std::lock_guard<std::mutex> lock(afx::StatesLock());
  AFX_MODULE_STATE *&state = afx::States()[hModule];
  if (!state) {
    state = new AFX_MODULE_STATE{};
    state->m_hModule = hModule;
    state->m_hCurrentInstanceHandle = hModule;
    state->m_hCurrentResourceHandle = hModule;
    state->m_bDLL = hModule != GetModuleHandleW(nullptr);
  }
  return state;
}

AFX_MODULE_STATE *AFXAPI AfxGetModuleStateFromAddress(const void *address) {
  HMODULE module = nullptr;
  if (address && GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                    static_cast<LPCWSTR>(address), &module))
    return AfxGetModuleStateOf(module);
  return AfxGetAppModuleState();
}

AFX_MODULE_STATE *AFXAPI AfxGetAppModuleState() {
  static AFX_MODULE_STATE *const state = AfxGetModuleStateOf(GetModuleHandleW(nullptr));
  return state;
}

AFX_MODULE_STATE *AFXAPI AfxGetModuleState() {
  AFX_MODULE_STATE *state = Thread().moduleState;
  return state ? state : AfxGetAppModuleState();
}

AFX_MODULE_STATE *AFXAPI AfxSetModuleState(AFX_MODULE_STATE *pNewState) {
  AFX_MODULE_STATE *previous = AfxGetModuleState();
  Thread().moduleState = pNewState;
  return previous;
}

CWinApp *AFXAPI AfxGetApp() { return AfxGetModuleState()->m_pCurrentWinApp; }

CWinThread *AFXAPI AfxGetThread() {
  CWinThread *thread = Thread().thread;
  if (thread && thread->m_pModuleState == AfxGetModuleState()) return thread;
  return AfxGetApp();
}

CWnd *AFXAPI AfxGetMainWnd() {
  CWinThread *thread = AfxGetThread();
  return thread ? thread->GetMainWnd() : nullptr;
}

HINSTANCE AFXAPI AfxGetInstanceHandle() { return AfxGetModuleState()->m_hCurrentInstanceHandle; }
HINSTANCE AFXAPI AfxGetResourceHandle() { return AfxGetModuleState()->m_hCurrentResourceHandle; }
void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource) { AfxGetModuleState()->m_hCurrentResourceHandle = hInstResource; }
LPCTSTR AFXAPI AfxGetAppName() { return AfxGetModuleState()->m_lpszCurrentAppName; }

BOOL AFXAPI AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow) {
  AFX_MODULE_STATE *state = hInstance ? AfxGetModuleStateOf(hInstance) : AfxGetModuleState();
  state->m_hCurrentInstanceHandle = hInstance;
  state->m_hCurrentResourceHandle = hInstance;
  if (CWinApp *app = state->m_pCurrentWinApp) {
    app->m_hInstance = hInstance;
    app->m_hPrevInstance = hPrevInstance;
    app->m_lpCmdLine = lpCmdLine;
    app->m_nCmdShow = nCmdShow;
    app->SetCurrentHandles();
    if (!state->m_bDLL) {
      app->m_hThread = GetCurrentThread();
      app->m_nThreadID = GetCurrentThreadId();
    }
  }
  return TRUE;
}

void AFXAPI AfxWinTerm() { afx::DeleteTempMaps(); }

BOOL AFXAPI AfxDllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
  AFX_MODULE_STATE *state = AfxGetModuleStateOf(hInstance);
  AFX_MANAGE_STATE(state);
  static TCHAR empty[1] = {0};
  if (dwReason == DLL_PROCESS_ATTACH) {
    AfxWinInit(hInstance, nullptr, empty, 0);
    CWinApp *app = state->m_pCurrentWinApp;
    if (app && !app->InitInstance()) {
      app->ExitInstance();
      afx::UnregisterClasses(state);
      return FALSE;  // the loader's DLL_PROCESS_DETACH that follows finds nothing to end
    }
    state->m_bInstanceOpen = app != nullptr;
  } else if (dwReason == DLL_PROCESS_DETACH) {
    CWinApp *app = state->m_pCurrentWinApp;
    if (app && state->m_bInstanceOpen) app->ExitInstance();
    state->m_bInstanceOpen = FALSE;
    afx::DeleteTempMaps();
    afx::UnregisterClasses(state);
  }
  return TRUE;
}
