// Shell links: IShellLinkW fields, .lnk files written and read back (through an independent
// reader and through IPersistFile::Load), and malformed files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "shlobj.h"
#include "windows.h"
#include "winplat/text.h"
#include "wintest/shell_link.h"
#include "wintest/test_root.h"

namespace {

std::vector<uint8_t> ReadHost(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class ShellLinkTest : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_.HostPath("Program Files/Vendor"));
    std::ofstream(root_.HostPath("Program Files/Vendor/Scan App.exe")) << "MZ program";
    ASSERT_EQ(S_OK, CoInitialize(nullptr));
  }
  void TearDown() override { CoUninitialize(); }

  IShellLinkW *NewLink() {
    IShellLinkW *link = nullptr;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                     reinterpret_cast<void **>(&link)));
    return link;
  }
  static HRESULT Save(IShellLinkW *link, const char16_t *path) {
    IPersistFile *file = nullptr;
    HRESULT hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file));
    if (FAILED(hr)) return hr;
    hr = file->Save(path, TRUE);
    file->Release();
    return hr;
  }
  static HRESULT Load(IShellLinkW *link, const char16_t *path) {
    IPersistFile *file = nullptr;
    HRESULT hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file));
    if (FAILED(hr)) return hr;
    hr = file->Load(path, STGM_READ);
    file->Release();
    return hr;
  }
  // A shortcut with every field set, saved on the desktop.
  std::vector<uint8_t> SavedFullLink() {
    IShellLinkW *link = NewLink();
    EXPECT_EQ(S_OK, link->SetPath(u"C:\\Program Files\\Vendor\\Scan App.exe"));
    EXPECT_EQ(S_OK, link->SetArguments(u"\"Model \u00c9 200\""));
    EXPECT_EQ(S_OK, link->SetWorkingDirectory(u"C:\\Program Files\\Vendor\\"));
    EXPECT_EQ(S_OK, link->SetDescription(u"Scan with \u626b\u63cf"));
    EXPECT_EQ(S_OK, link->SetShowCmd(SW_SHOW));
    EXPECT_EQ(S_OK, link->SetIconLocation(u"C:\\Program Files\\Vendor\\scan.ico", 2));
    EXPECT_EQ(S_OK, Save(link, kDesktopLink));
    link->Release();
    return ReadHost(root_.HostPath("Users/Ann/Desktop/Scan Model.lnk"));
  }

  static constexpr const char16_t *kDesktopLink = u"C:\\Users\\Ann\\Desktop\\Scan Model.lnk";
  wintest::TestRoot root_{{{"UserName", "Ann"}}};
};

TEST_F(ShellLinkTest, EveryFieldIsWrittenInTheFileFormat) {
  wintest::ShellLinkFile f = wintest::ParseShellLink(SavedFullLink());
  ASSERT_EQ("", f.error);
  // HasLinkTargetIDList, HasLinkInfo, HasName, HasRelativePath, HasWorkingDir, HasArguments,
  // HasIconLocation, IsUnicode.
  EXPECT_EQ(0xFFu, f.linkFlags);
  EXPECT_EQ(u"C:\\Program Files\\Vendor\\Scan App.exe", f.idListPath);
  EXPECT_EQ("C:\\Program Files\\Vendor\\Scan App.exe", f.localBasePath);
  EXPECT_EQ(u"C:\\Program Files\\Vendor\\Scan App.exe", f.localBasePathUnicode);
  EXPECT_EQ(3u, f.driveType);
  EXPECT_EQ(10u, f.fileSize);
  EXPECT_EQ(GetFileAttributesW(u"C:\\Program Files\\Vendor\\Scan App.exe"), f.fileAttributes);
  EXPECT_EQ(u"\"Model \u00c9 200\"", f.arguments);
  EXPECT_EQ(u"C:\\Program Files\\Vendor\\", f.workingDirectory);
  EXPECT_EQ(u"Scan with \u626b\u63cf", f.description);
  EXPECT_EQ(u"..\\..\\..\\Program Files\\Vendor\\Scan App.exe", f.relativePath);
  EXPECT_EQ(u"C:\\Program Files\\Vendor\\scan.ico", f.iconLocation);
  EXPECT_EQ(2, f.iconIndex);
  EXPECT_EQ(1u, f.showCommand);  // SW_SHOW is stored as SW_SHOWNORMAL
  EXPECT_EQ(0u, f.hotkey);
  EXPECT_TRUE(f.extraDataTerminated);
}

TEST_F(ShellLinkTest, LoadGivesBackEveryField) {
  SavedFullLink();
  IShellLinkW *link = NewLink();
  ASSERT_EQ(S_OK, Load(link, kDesktopLink));
  WCHAR text[MAX_PATH];
  WIN32_FIND_DATAW data{};
  EXPECT_EQ(S_OK, link->GetPath(text, MAX_PATH, &data, 0));
  EXPECT_EQ(std::u16string(u"C:\\Program Files\\Vendor\\Scan App.exe"), text);
  EXPECT_EQ(std::u16string(u"Scan App.exe"), data.cFileName);
  EXPECT_EQ(10u, data.nFileSizeLow);
  EXPECT_EQ(S_OK, link->GetArguments(text, MAX_PATH));
  EXPECT_EQ(std::u16string(u"\"Model \u00c9 200\""), text);
  EXPECT_EQ(S_OK, link->GetWorkingDirectory(text, MAX_PATH));
  EXPECT_EQ(std::u16string(u"C:\\Program Files\\Vendor\\"), text);
  EXPECT_EQ(S_OK, link->GetDescription(text, MAX_PATH));
  EXPECT_EQ(std::u16string(u"Scan with \u626b\u63cf"), text);
  int icon = -1, show = -1;
  EXPECT_EQ(S_OK, link->GetIconLocation(text, MAX_PATH, &icon));
  EXPECT_EQ(std::u16string(u"C:\\Program Files\\Vendor\\scan.ico"), text);
  EXPECT_EQ(2, icon);
  EXPECT_EQ(S_OK, link->GetShowCmd(&show));
  EXPECT_EQ(SW_SHOWNORMAL, show);
  PIDLIST_ABSOLUTE pidl = nullptr;
  ASSERT_EQ(S_OK, link->GetIDList(&pidl));
  EXPECT_EQ(S_OK, SHGetPathFromIDListW(pidl, text) ? S_OK : E_FAIL);
  EXPECT_EQ(std::u16string(u"C:\\Program Files\\Vendor\\Scan App.exe"), text);
  ILFree(pidl);

  // Short buffers get what fits, terminated.
  EXPECT_EQ(S_OK, link->GetPath(text, 4, nullptr, 0));
  EXPECT_EQ(std::u16string(u"C:\\"), text);

  IPersistFile *file = nullptr;
  ASSERT_EQ(S_OK, link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file)));
  EXPECT_EQ(S_FALSE, file->IsDirty());
  LPOLESTR current = nullptr;
  EXPECT_EQ(S_OK, file->GetCurFile(&current));
  EXPECT_EQ(std::u16string(kDesktopLink), current);
  CoTaskMemFree(current);
  EXPECT_EQ(S_OK, link->SetArguments(u"x"));
  EXPECT_EQ(S_OK, file->IsDirty());
  file->Release();
  link->Release();
}

TEST_F(ShellLinkTest, ShowCommandsAsStored) {
  static const struct {
    int set;
    uint32_t stored;
  } cases[] = {{SW_SHOWNORMAL, 1}, {SW_SHOW, 1}, {SW_SHOWMAXIMIZED, 3}, {SW_SHOWMINNOACTIVE, 7},
               {SW_SHOWMINIMIZED, 7}, {SW_HIDE, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.set);
    IShellLinkW *link = NewLink();
    EXPECT_EQ(S_OK, link->SetPath(u"C:\\Program Files\\Vendor\\Scan App.exe"));
    EXPECT_EQ(S_OK, link->SetShowCmd(c.set));
    int show = -1;
    EXPECT_EQ(S_OK, link->GetShowCmd(&show));
    EXPECT_EQ(c.set, show);
    ASSERT_EQ(S_OK, Save(link, u"C:\\show.lnk"));
    link->Release();
    EXPECT_EQ(c.stored, wintest::ReadShellLinkFile(root_.HostPath("show.lnk")).showCommand);
  }
}

TEST_F(ShellLinkTest, TargetsThatAreFoldersOrMissing) {
  IShellLinkW *link = NewLink();
  // A folder: the printer driver's folder stands in for a help file that was not found.
  std::filesystem::create_directories(root_.HostPath("Windows/System32/spool/drivers/x64"));
  EXPECT_EQ(S_OK, link->SetPath(u"C:\\Windows\\System32\\spool\\drivers\\x64"));
  ASSERT_EQ(S_OK, Save(link, u"C:\\folder.lnk"));
  wintest::ShellLinkFile f = wintest::ReadShellLinkFile(root_.HostPath("folder.lnk"));
  EXPECT_EQ("", f.error);
  EXPECT_TRUE(f.fileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(u"C:\\Windows\\System32\\spool\\drivers\\x64", f.idListPath);
  EXPECT_EQ(u".\\Windows\\System32\\spool\\drivers\\x64", f.relativePath);

  // A missing target is kept by its path: link information without an item list.
  EXPECT_EQ(S_FALSE, link->SetPath(u"C:\\Program Files\\Vendor\\Gone.exe"));
  WCHAR text[MAX_PATH];
  EXPECT_EQ(S_OK, link->GetPath(text, MAX_PATH, nullptr, 0));
  EXPECT_EQ(std::u16string(u"C:\\Program Files\\Vendor\\Gone.exe"), text);
  ASSERT_EQ(S_OK, Save(link, u"C:\\gone.lnk"));
  f = wintest::ReadShellLinkFile(root_.HostPath("gone.lnk"));
  EXPECT_EQ("", f.error);
  EXPECT_EQ(0u, f.linkFlags & 0x1);
  EXPECT_EQ(u"C:\\Program Files\\Vendor\\Gone.exe", f.localBasePathUnicode);
  IShellLinkW *loaded = NewLink();
  ASSERT_EQ(S_OK, Load(loaded, u"C:\\gone.lnk"));
  EXPECT_EQ(S_OK, loaded->GetPath(text, MAX_PATH, nullptr, 0));
  EXPECT_EQ(std::u16string(u"C:\\Program Files\\Vendor\\Gone.exe"), text);
  PIDLIST_ABSOLUTE pidl = reinterpret_cast<PIDLIST_ABSOLUTE>(1);
  EXPECT_EQ(S_FALSE, loaded->GetIDList(&pidl));
  EXPECT_EQ(nullptr, pidl);
  loaded->Release();

  // No target at all.
  EXPECT_EQ(S_OK, link->SetPath(u""));
  EXPECT_EQ(S_FALSE, link->GetPath(text, MAX_PATH, nullptr, 0));
  EXPECT_EQ(0, text[0]);
  EXPECT_EQ(E_INVALIDARG, link->SetPath(nullptr));
  link->Release();
}

TEST_F(ShellLinkTest, SaveFailuresLeaveNoFile) {
  IShellLinkW *link = NewLink();
  EXPECT_EQ(S_OK, link->SetPath(u"C:\\Program Files\\Vendor\\Scan App.exe"));
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), Save(link, u"C:\\No Such Folder\\x.lnk"));
  EXPECT_FALSE(std::filesystem::exists(root_.HostPath("No Such Folder")));
  IPersistFile *file = nullptr;
  ASSERT_EQ(S_OK, link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file)));
  EXPECT_EQ(E_INVALIDARG, file->Save(nullptr, TRUE));  // no file to save to yet
  EXPECT_EQ(S_OK, file->IsDirty());
  // Save without remembering keeps the object dirty; a remembered file is saved again by NULL.
  EXPECT_EQ(S_OK, file->Save(u"C:\\a.lnk", FALSE));
  EXPECT_EQ(S_OK, file->IsDirty());
  EXPECT_EQ(S_OK, file->Save(u"C:\\b.lnk", TRUE));
  EXPECT_EQ(S_FALSE, file->IsDirty());
  std::filesystem::remove(root_.HostPath("b.lnk"));
  EXPECT_EQ(S_OK, file->Save(nullptr, TRUE));
  EXPECT_TRUE(std::filesystem::exists(root_.HostPath("b.lnk")));
  CLSID clsid{};
  EXPECT_EQ(S_OK, file->GetClassID(&clsid));
  EXPECT_TRUE(IsEqualCLSID(CLSID_ShellLink, clsid));
  file->Release();
  link->Release();
}

TEST_F(ShellLinkTest, MalformedFilesAreRefusedAndLeaveTheLinkAsItWas) {
  const std::vector<uint8_t> good = SavedFullLink();
  ASSERT_GT(good.size(), 0x4Cu);
  const size_t end = good.size() - 4;  // before the closing extra-data block

  auto withBytes = [&](std::initializer_list<std::pair<size_t, uint8_t>> changes) {
    std::vector<uint8_t> b = good;
    for (auto [at, value] : changes) b[at] = value;
    return b;
  };
  const size_t idListSize = good[0x4C] | (good[0x4D] << 8);
  const size_t linkInfo = 0x4C + 2 + idListSize;
  const size_t iconCount = end - 2 - 2 * std::u16string(u"C:\\Program Files\\Vendor\\scan.ico").size();
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases = {
      {"empty", {}},
      {"header size", withBytes({{0, 0x4D}})},
      {"class id", withBytes({{4, 0x02}})},
      {"id list size past the end", withBytes({{0x4D, 0xFF}})},
      {"id list without terminator", withBytes({{0x4C, static_cast<uint8_t>(idListSize - 1)}})},
      {"link info size past the end", withBytes({{linkInfo + 3, 0x7F}})},
      {"link info header past its size", withBytes({{linkInfo + 4, 0xF0}, {linkInfo + 5, 0xFF}})},
      {"local path offset past the block", withBytes({{linkInfo + 28, 0xFF}, {linkInfo + 29, 0xFF}})},
      {"string count past the end", withBytes({{iconCount, 0xFF}})},
  };
  for (size_t n = 0; n < end; n += 7) cases.push_back({"cut at " + std::to_string(n), {good.begin(), good.begin() + n}});

  IShellLinkW *link = NewLink();
  ASSERT_EQ(S_OK, link->SetDescription(u"before"));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(root_.HostPath("bad.lnk"), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
    EXPECT_EQ(E_FAIL, Load(link, u"C:\\bad.lnk"));
    WCHAR text[MAX_PATH];
    EXPECT_EQ(S_OK, link->GetDescription(text, MAX_PATH));
    EXPECT_EQ(std::u16string(u"before"), text);
  }
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), Load(link, u"C:\\missing.lnk"));

  // A file that stops right after its strings (no extra-data end) still loads.
  std::ofstream(root_.HostPath("short.lnk"), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char *>(good.data()), static_cast<std::streamsize>(end));
  EXPECT_EQ(S_OK, Load(link, u"C:\\short.lnk"));
  link->Release();
}

// A file as another writer may make it: ANSI strings, link information without Unicode paths and a
// path suffix, no item list, and extra-data blocks before the end.
TEST_F(ShellLinkTest, LoadsAnsiFilesWithExtraData) {
  std::vector<uint8_t> b;
  auto u16 = [&](uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  auto text = [&](const std::string &s) { b.insert(b.end(), s.begin(), s.end()); };
  u32(0x4C);
  b.insert(b.end(), {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46});
  u32(0x2 | 0x4 | 0x20);  // HasLinkInfo, HasName, HasArguments; not IsUnicode
  u32(FILE_ATTRIBUTE_ARCHIVE);
  b.resize(0x3C, 0);
  u32(3);  // SW_SHOWMAXIMIZED
  b.resize(0x4C, 0);
  const size_t info = b.size();
  const std::string base = "C:\\Program Files\\", suffix = "Vendor\\Scan App.exe";
  u32(0), u32(0x1C), u32(1), u32(0x1C), u32(0x1C + 0x11), u32(0), u32(0x1C + 0x11 + uint32_t(base.size()) + 1);
  u32(0x11), u32(3), u32(0x1234), u32(0x10), b.push_back(0);
  text(base), b.push_back(0), text(suffix), b.push_back(0);
  b[info] = uint8_t(b.size() - info);
  u16(8), text("Scan \xe9t\xe9");  // "Scan été" in Windows-1252
  u16(3), text("/x1");
  u32(12), u32(0xA0000003), u32(0);  // an extra-data block of another kind
  u32(0);
  std::ofstream(root_.HostPath("ansi.lnk"), std::ios::binary).write(reinterpret_cast<const char *>(b.data()),
                                                                   static_cast<std::streamsize>(b.size()));

  IShellLinkW *link = NewLink();
  ASSERT_EQ(S_OK, Load(link, u"C:\\ansi.lnk"));
  WCHAR value[MAX_PATH];
  EXPECT_EQ(S_OK, link->GetPath(value, MAX_PATH, nullptr, 0));
  EXPECT_EQ(std::u16string(u"C:\\Program Files\\Vendor\\Scan App.exe"), value);
  EXPECT_EQ(S_OK, link->GetDescription(value, MAX_PATH));
  EXPECT_EQ(std::u16string(u"Scan \u00e9t\u00e9"), value);
  EXPECT_EQ(S_OK, link->GetArguments(value, MAX_PATH));
  EXPECT_EQ(std::u16string(u"/x1"), value);
  int show = 0;
  EXPECT_EQ(S_OK, link->GetShowCmd(&show));
  EXPECT_EQ(SW_SHOWMAXIMIZED, show);
  link->Release();
}

TEST_F(ShellLinkTest, ObjectsCountTheirReferences) {
  IShellLinkW *link = NewLink();
  ASSERT_NE(nullptr, link);
  IPersistFile *file = nullptr;
  ASSERT_EQ(S_OK, link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file)));
  EXPECT_EQ(3u, link->AddRef());
  EXPECT_EQ(2u, link->Release());
  IUnknown *fromFile = nullptr, *fromLink = nullptr;
  ASSERT_EQ(S_OK, file->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&fromFile)));
  ASSERT_EQ(S_OK, link->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&fromLink)));
  EXPECT_EQ(fromFile, fromLink);  // one identity
  EXPECT_EQ(3u, fromFile->Release());
  EXPECT_EQ(2u, fromLink->Release());
  void *none = reinterpret_cast<void *>(1);
  EXPECT_EQ(E_NOINTERFACE, link->QueryInterface(IID_IShellFolder, &none));
  EXPECT_EQ(nullptr, none);
  EXPECT_EQ(1u, file->Release());
  EXPECT_EQ(0u, link->Release());

  CoUninitialize();
  void *object = reinterpret_cast<void *>(1);
  EXPECT_EQ(CO_E_NOTINITIALIZED,
            CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, &object));
  EXPECT_EQ(nullptr, object);
  ASSERT_EQ(S_OK, CoInitialize(nullptr));
}

}  // namespace
