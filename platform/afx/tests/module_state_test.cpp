// Module state: two DLLs built on the framework in one process, each with its own application
// object, instance, resources and classes; their entry points, windows and threads see theirs.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "afxwin.h"
#include "fixtures/fixture_module.h"
#include "winplat/debug.h"
#include "winplat/message_box.h"
#include "winplat/text.h"
#include "wintest/test_root.h"

namespace {

class ModuleStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winplat::SetDebugOutputCapture([this](const std::string &line) {
      std::lock_guard<std::mutex> lock(lock_);
      traces_.push_back(line);
    });
    for (const char *name : {"afxmoda.dll", "afxmodb.dll", "afxmodrefuse.dll"}) {
      std::filesystem::path to = root_.HostPath(std::string("Windows/System32/") + name);
      std::filesystem::copy_file(wintest::BuildPath(std::string("modules/") + name), to,
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }
  void TearDown() override { winplat::SetDebugOutputCapture(nullptr); }

  std::vector<std::string> Traces() {
    std::lock_guard<std::mutex> lock(lock_);
    return traces_;
  }

  template <typename F>
  F Export(HMODULE module, const char *name) {
    return reinterpret_cast<F>(GetProcAddress(module, name));
  }

  wintest::TestRoot root_;
  std::mutex lock_;
  std::vector<std::string> traces_;
};

TEST_F(ModuleStateTest, EachDllSeesItsOwnApplicationAndResources) {
  HMODULE a = LoadLibraryW(u"afxmoda.dll");
  HMODULE b = LoadLibraryW(u"afxmodb.dll");
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);
  EXPECT_EQ((std::vector<std::string>{"afxmoda: InitInstance\n", "afxmodb: InitInstance\n"}), Traces());

  struct Module {
    HMODULE handle;
    const char *name;
  } modules[] = {{a, "module A"}, {b, "module B"}};
  for (const Module &m : modules) {
    SCOPED_TRACE(m.name);
    auto app = Export<CWinApp *(*)()>(m.handle, "FixtureApp");
    auto own = Export<CWinApp *(*)()>(m.handle, "FixtureOwnApp");
    ASSERT_TRUE(app && own);
    EXPECT_EQ(own(), app());
    EXPECT_EQ(m.handle, own()->m_hInstance);
    EXPECT_EQ(m.handle, Export<HINSTANCE (*)()>(m.handle, "FixtureInstanceHandle")());
    EXPECT_EQ(m.handle, Export<HINSTANCE (*)()>(m.handle, "FixtureResourceHandle")());
    WCHAR text[32] = {};
    EXPECT_LT(0, Export<int (*)(UINT, LPWSTR, int)>(m.handle, "FixtureLoadString")(IDS_MODULE_NAME, text, 32));
    EXPECT_EQ(m.name, winplat::ToUtf8(text));
    // The application's name is the module's when it has no AFX_IDS_APP_TITLE.
    EXPECT_EQ(std::string(m.handle == a ? "afxmoda" : "afxmodb"),
              winplat::ToUtf8(Export<LPCWSTR (*)()>(m.handle, "FixtureAppName")()));
    // A class of the same name: each module finds its own.
    EXPECT_EQ(Export<CRuntimeClass *(*)()>(m.handle, "FixtureOwnClass")(),
              Export<CRuntimeClass *(*)()>(m.handle, "FixtureClassByName")());
    // A thread started by the module's code runs with the module's state.
    EXPECT_EQ(1u, Export<DWORD (*)()>(m.handle, "FixtureThreadSeesOwnApp")());
  }
  // Code that does not switch states answers with the caller's: this program has no
  // application object.
  EXPECT_EQ(nullptr, Export<CWinApp *(*)()>(a, "FixtureAppUnmanaged")());
  EXPECT_EQ(nullptr, AfxGetApp());
  EXPECT_EQ(GetModuleHandleW(nullptr), AfxGetResourceHandle());

  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_EQ("afxmoda: ExitInstance\n", Traces().back());
  // The unloaded module's class is gone from the list.
  EXPECT_EQ(Export<CRuntimeClass *(*)()>(b, "FixtureOwnClass")(), CRuntimeClass::FromName("CModuleThing"));
  EXPECT_TRUE(FreeLibrary(b));
  EXPECT_EQ(nullptr, CRuntimeClass::FromName("CModuleThing"));
}

TEST_F(ModuleStateTest, WindowsOfADllHandleMessagesWithItsState) {
  HMODULE a = LoadLibraryW(u"afxmoda.dll");
  ASSERT_NE(nullptr, a);
  HWND probe = Export<HWND (*)()>(a, "FixtureCreateProbe")();
  ASSERT_NE(nullptr, probe);
  // Sent from this program's code, handled with the DLL's state.
  EXPECT_EQ(reinterpret_cast<LRESULT>(a), SendMessageW(probe, WM_APP, 0, 0));
  EXPECT_EQ(GetModuleHandleW(nullptr), AfxGetResourceHandle());
  // This program's pre-translation passes the DLL's window by; the DLL's own reaches it.
  MSG msg{probe, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
  EXPECT_FALSE(CWnd::WalkPreTranslateTree(nullptr, &msg));
  auto preTranslate = Export<int (*)(MSG *)>(a, "FixturePreTranslate");
  EXPECT_EQ(1, preTranslate(&msg));
  DestroyWindow(probe);

  // The dialog's template is the DLL's, found through the DLL's resource handle.
  HWND dialog = Export<HWND (*)()>(a, "FixtureCreateDialog")();
  ASSERT_NE(nullptr, dialog);
  WCHAR caption[64] = {};
  GetWindowTextW(dialog, caption, 64);
  EXPECT_EQ("Dialog of module A", winplat::ToUtf8(caption));
  DestroyWindow(dialog);
  EXPECT_TRUE(FreeLibrary(a));
}

TEST_F(ModuleStateTest, MessageBoxesAndClassesOfADll) {
  HMODULE a = LoadLibraryW(u"afxmoda.dll");
  ASSERT_NE(nullptr, a);
  std::vector<std::string> shown;
  winplat::MessageBoxHandler previous = winplat::SetMessageBoxHandler([&](const winplat::MessageBoxShown &box) {
    shown.push_back(winplat::ToUtf8(box.caption) + "|" + winplat::ToUtf8(box.text) + "|" +
                    std::to_string(box.type));
    return box.defaultId;
  });
  auto messageBox = Export<int (*)(LPCWSTR, UINT)>(a, "FixtureMessageBox");
  EXPECT_EQ(IDOK, messageBox(u"Saved.", MB_OK));
  EXPECT_EQ(IDYES, messageBox(u"Replace?", MB_YESNO));
  EXPECT_EQ(IDOK, messageBox(u"Stop.", MB_OK | MB_ICONSTOP));
  winplat::SetMessageBoxHandler(previous);
  EXPECT_EQ((std::vector<std::string>{"afxmoda|Saved.|" + std::to_string(MB_OK | MB_ICONEXCLAMATION),
                                      "afxmoda|Replace?|" + std::to_string(MB_YESNO | MB_ICONQUESTION),
                                      "afxmoda|Stop.|" + std::to_string(MB_OK | MB_ICONSTOP)}),
            shown);

  auto registerClass = Export<BOOL (*)(LPCWSTR)>(a, "FixtureRegisterDialogClass");
  EXPECT_TRUE(registerClass(u"AfxTestDllClass"));
  EXPECT_TRUE(registerClass(u"AfxTestDllClass"));  // already there: still success
  WNDCLASSW wc{};
  EXPECT_TRUE(GetClassInfoW(a, u"AfxTestDllClass", &wc));
  HWND made = CreateWindowExW(0, u"AfxTestDllClass", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, a, nullptr);
  EXPECT_NE(nullptr, made);
  DestroyWindow(made);
  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_FALSE(GetClassInfoW(a, u"AfxTestDllClass", &wc));
}

TEST_F(ModuleStateTest, DllWhoseInitInstanceFailsDoesNotLoad) {
  SetLastError(0xdeadbeef);
  EXPECT_EQ(nullptr, LoadLibraryW(u"afxmodrefuse.dll"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_DLL_INIT_FAILED), GetLastError());
  EXPECT_EQ((std::vector<std::string>{"afxmodrefuse: InitInstance\n", "afxmodrefuse: ExitInstance\n"}), Traces());
}

}  // namespace
