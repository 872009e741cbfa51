// Programs on the framework (AfxWinMain: InitInstance, Run, ExitInstance and the exit code) and
// the framework's threads.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "afxwin.h"
#include "wintest/test_root.h"

namespace {

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::path to = root_.HostPath("Tools/afxprog.exe");
    std::filesystem::create_directories(to.parent_path());
    std::filesystem::copy_file(wintest::BuildPath("modules/afxprog.exe"), to,
                               std::filesystem::copy_options::overwrite_existing);
    chmod(to.c_str(), 0755);
  }

  // Runs the program with |args|; its exit code.
  DWORD Run(const std::u16string &args) {
    std::u16string line = u"\"C:\\Tools\\afxprog.exe\" " + args;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 0xFFFF;
    WaitForSingleObject(pi.hProcess, 30000);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
  }

  std::string Record() {
    std::ifstream in(root_.HostPath("afxprog.txt"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  wintest::TestRoot root_;
};

TEST_F(ProgramTest, RunEndsWhenTheMainWindowGoes) {
  EXPECT_EQ(40u, Run(u"run"));
  EXPECT_EQ("args=[run] exe=afxprog app=Fixture Program\nExitInstance\n", Record());
}

TEST_F(ProgramTest, FailedInitInstanceGoesToExitInstance) {
  EXPECT_EQ(40u, Run(u"  fail"));
  EXPECT_EQ("args=[fail] exe=afxprog app=Fixture Program\nExitInstance\n", Record());
}

TEST_F(ProgramTest, ModalMainDialogLeavesNoMainWindow) {
  Run(u"dialog");
  EXPECT_EQ("args=[dialog] exe=afxprog app=Fixture Program\ndialog=1 main=0\nExitInstance\n", Record());
}

class CCountingThread : public CWinThread {
  DECLARE_DYNCREATE(CCountingThread)
 public:
  BOOL InitInstance() override { return TRUE; }
  int ExitInstance() override { return CWinThread::ExitInstance() + s_messages; }
  static int s_messages;

 protected:
  void OnCount(WPARAM wParam, LPARAM) {
    s_messages += static_cast<int>(wParam);
    if (s_messages >= 3) PostQuitMessage(100);
  }
  DECLARE_MESSAGE_MAP()
};
int CCountingThread::s_messages = 0;
IMPLEMENT_DYNCREATE(CCountingThread, CWinThread)
BEGIN_MESSAGE_MAP(CCountingThread, CWinThread)
  ON_THREAD_MESSAGE(WM_APP, &CCountingThread::OnCount)
END_MESSAGE_MAP()

UINT AFX_CDECL Worker(LPVOID param) { return *static_cast<UINT *>(param) * 2; }

TEST(AfxThreadTest, WorkerAndUserInterfaceThreads) {
  wintest::TestRoot root;
  UINT input = 21;
  CWinThread *worker = AfxBeginThread(Worker, &input, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(nullptr, worker);
  worker->m_bAutoDelete = FALSE;
  worker->ResumeThread();
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(worker->m_hThread, 10000));
  DWORD code = 0;
  GetExitCodeThread(worker->m_hThread, &code);
  EXPECT_EQ(42u, code);
  delete worker;

  // Thread messages reach ON_THREAD_MESSAGE; WM_QUIT ends Run through ExitInstance.
  CCountingThread::s_messages = 0;
  CWinThread *ui = AfxBeginThread(RUNTIME_CLASS(CCountingThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(nullptr, ui);
  ui->m_bAutoDelete = FALSE;
  ui->ResumeThread();
  // The thread has a queue once it takes its first message.
  for (int i = 0; i < 1000 && !ui->PostThreadMessage(WM_APP, 1, 0); ++i) Sleep(5);
  ui->PostThreadMessage(WM_APP, 2, 0);
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ui->m_hThread, 10000));
  GetExitCodeThread(ui->m_hThread, &code);
  EXPECT_EQ(103u, code);
  delete ui;

  EXPECT_EQ(nullptr, AfxBeginThread(RUNTIME_CLASS(CDialog)));
}

}  // namespace
