// C runtime file calls on Windows paths and path splitting.
#include <gtest/gtest.h>

#include <cerrno>

#include "file_test_util.h"
#include "wintest/test_root.h"

using filetest::Exists;
using filetest::GetFile;
using filetest::PutFile;

namespace {

class CrtFileTest : public ::testing::Test {
 protected:
  CrtFileTest() {
    PutFile(u"C:\\Users\\cfg.dat", "settings");
    PutFile(u"C:\\Users\\ro.dat", "fixed");
    SetFileAttributesW(u"C:\\Users\\ro.dat", FILE_ATTRIBUTE_READONLY);
  }
  wintest::TestRoot root_;
};

TEST_F(CrtFileTest, Access) {
  static const struct {
    const char16_t *path;
    int mode;
    int result;
    int error;
  } cases[] = {
      {u"C:\\Users\\CFG.DAT", 0, 0, 0},
      {u"C:\\Users\\cfg.dat", 6, 0, 0},
      {u"C:\\Users\\ro.dat", 4, 0, 0},
      {u"C:\\Users\\ro.dat", 2, -1, EACCES},
      {u"C:\\Users", 0, 0, 0},
      {u"C:\\Users\\none.dat", 0, -1, ENOENT},
      {u"C:\\none\\x.dat", 0, -1, ENOENT},
      {u"C:\\Users\\cfg.dat", 1, -1, EINVAL},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << filetest::Narrow(c.path) << " mode " << c.mode);
    errno = 0;
    EXPECT_EQ(c.result, _waccess(c.path, c.mode));
    EXPECT_EQ(c.error, errno);
  }
  EXPECT_EQ(0, _access("C:\\Users\\cfg.dat", 0));
}

TEST_F(CrtFileTest, OpenModes) {
  static const struct {
    const char16_t *path;
    const char16_t *mode;
    int error;  // 0: opens
  } cases[] = {
      {u"C:\\Users\\cfg.dat", u"rb", 0},
      {u"C:\\Users\\cfg.dat", u"r+b", 0},
      {u"C:\\Users\\none.dat", u"r+b", ENOENT},
      {u"C:\\none\\x.dat", u"wb", ENOENT},
      {u"C:\\Users\\ro.dat", u"rb", 0},
      {u"C:\\Users\\ro.dat", u"r+b", EACCES},
      {u"C:\\Users\\ro.dat", u"a", EACCES},
      {u"C:\\Users", u"rb", EACCES},
      {u"C:\\Users\\cfg.dat", u"wxb", EEXIST},
      {u"C:\\Users\\cfg.dat", u"rt, ccs=UNICODE", EINVAL},
      {u"C:\\Users\\cfg.dat", u"q", EINVAL},
      {u"C:\\Users\\bad|name", u"wb", EINVAL},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << filetest::Narrow(c.path) << " " << filetest::Narrow(c.mode));
    errno = 0;
    FILE *f = _wfopen(c.path, c.mode);
    EXPECT_EQ(c.error == 0, f != nullptr);
    EXPECT_EQ(c.error, errno);
    if (f) fclose(f);
  }
}

TEST_F(CrtFileTest, StreamsReadAndWriteTheFile) {
  FILE *f = _wfopen(u"c:\\USERS\\Cfg.dat", u"r+b");
  ASSERT_NE(nullptr, f);
  char buf[16] = {};
  EXPECT_EQ(8u, fread(buf, 1, sizeof buf, f));
  EXPECT_STREQ("settings", buf);
  fseek(f, 0, SEEK_SET);
  fwrite("S", 1, 1, f);
  fclose(f);
  EXPECT_EQ("Settings", GetFile(u"C:\\Users\\cfg.dat"));

  FILE *created = nullptr;
  EXPECT_EQ(0, _wfopen_s(&created, u"C:\\Users\\New.dat", u"w+b"));
  ASSERT_NE(nullptr, created);
  fputs("new", created);
  fclose(created);
  EXPECT_EQ("new", GetFile(u"C:\\Users\\new.dat"));
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE), GetFileAttributesW(u"C:\\Users\\New.dat"));

  EXPECT_EQ(ENOENT, _wfopen_s(&created, u"C:\\Users\\none.dat", u"rb"));
  EXPECT_EQ(nullptr, created);
  EXPECT_EQ(EINVAL, _wfopen_s(nullptr, u"C:\\Users\\cfg.dat", u"rb"));
  ASSERT_EQ(0, fopen_s(&created, "C:\\Users\\cfg.dat", "rb"));
  fclose(created);
}

TEST_F(CrtFileTest, RemoveRenameAndMakeFolders) {
  EXPECT_EQ(0, _wmkdir(u"C:\\Users\\dir"));
  errno = 0;
  EXPECT_EQ(-1, _wmkdir(u"C:\\Users\\DIR"));
  EXPECT_EQ(EEXIST, errno);
  errno = 0;
  EXPECT_EQ(-1, _wmkdir(u"C:\\none\\dir"));
  EXPECT_EQ(ENOENT, errno);

  errno = 0;
  EXPECT_EQ(-1, _wrename(u"C:\\Users\\cfg.dat", u"C:\\Users\\ro.dat"));
  EXPECT_EQ(EACCES, errno);
  EXPECT_EQ(0, _wrename(u"C:\\Users\\cfg.dat", u"C:\\Users\\dir\\cfg2.dat"));
  EXPECT_EQ("settings", GetFile(u"C:\\Users\\dir\\cfg2.dat"));
  errno = 0;
  EXPECT_EQ(-1, _wrename(u"C:\\Users\\cfg.dat", u"C:\\Users\\x.dat"));
  EXPECT_EQ(ENOENT, errno);

  errno = 0;
  EXPECT_EQ(-1, _wremove(u"C:\\Users\\ro.dat"));
  EXPECT_EQ(EACCES, errno);
  errno = 0;
  EXPECT_EQ(-1, _wremove(u"C:\\Users\\dir"));
  EXPECT_EQ(EACCES, errno);
  EXPECT_EQ(0, _wremove(u"C:\\Users\\dir\\cfg2.dat"));
  EXPECT_FALSE(Exists(u"C:\\Users\\dir\\cfg2.dat"));
  errno = 0;
  EXPECT_EQ(-1, _wunlink(u"C:\\Users\\dir\\cfg2.dat"));
  EXPECT_EQ(ENOENT, errno);
}

TEST(SplitPathTest, Table) {
  static const struct {
    const char16_t *path;
    const char16_t *drive, *dir, *fname, *ext;
  } cases[] = {
      {u"C:\\Windows\\system32\\kernel32.dll", u"C:", u"\\Windows\\system32\\", u"kernel32", u".dll"},
      {u"C:\\Windows", u"C:", u"\\", u"Windows", u""},
      {u"C:", u"C:", u"", u"", u""},
      {u"file", u"", u"", u"file", u""},
      {u"d:name.tar.gz", u"d:", u"", u"name.tar", u".gz"},
      {u"dir.x/sub/.profile", u"", u"dir.x/sub/", u"", u".profile"},
      {u"\\\\server\\share\\f.txt", u"", u"\\\\server\\share\\", u"f", u".txt"},
      {u"", u"", u"", u"", u""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(filetest::Narrow(c.path));
    WCHAR drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
    _wsplitpath(c.path, drive, dir, fname, ext);
    EXPECT_EQ(std::u16string(c.drive), drive);
    EXPECT_EQ(std::u16string(c.dir), dir);
    EXPECT_EQ(std::u16string(c.fname), fname);
    EXPECT_EQ(std::u16string(c.ext), ext);
    WCHAR drive2[_MAX_DRIVE] = {u'#'}, ext2[_MAX_EXT] = {u'#'};
    EXPECT_EQ(0, _wsplitpath_s(c.path, drive2, _MAX_DRIVE, nullptr, 0, nullptr, 0, ext2, _MAX_EXT));
    EXPECT_EQ(std::u16string(c.drive), drive2);
    EXPECT_EQ(std::u16string(c.ext), ext2);

    WCHAR joined[MAX_PATH];
    EXPECT_EQ(0, _wmakepath_s(joined, MAX_PATH, drive, dir, fname, ext));
    EXPECT_EQ(std::u16string(c.path), joined);
  }
}

TEST(SplitPathTest, SecureFormsCheckTheirBuffers) {
  WCHAR drive[_MAX_DRIVE], dir[4], fname[_MAX_FNAME], ext[_MAX_EXT];
  EXPECT_EQ(ERANGE, _wsplitpath_s(u"C:\\long\\name.txt", drive, _MAX_DRIVE, dir, 4, fname, _MAX_FNAME, ext, _MAX_EXT));
  EXPECT_EQ(u"", std::u16string(drive));
  EXPECT_EQ(u"", std::u16string(fname));
  EXPECT_EQ(EINVAL, _wsplitpath_s(u"C:\\a.txt", nullptr, 3, nullptr, 0, nullptr, 0, nullptr, 0));
  EXPECT_EQ(EINVAL, _wsplitpath_s(nullptr, drive, _MAX_DRIVE, nullptr, 0, nullptr, 0, nullptr, 0));

  WCHAR out[8];
  EXPECT_EQ(ERANGE, _wmakepath_s(out, 8, u"C", u"folder", u"file", u"txt"));
  EXPECT_EQ(u"", std::u16string(out));
  WCHAR path[MAX_PATH];
  EXPECT_EQ(0, _wmakepath_s(path, MAX_PATH, u"C", u"folder", u"file", u"txt"));
  EXPECT_EQ(u"C:folder\\file.txt", std::u16string(path));
  _wmakepath(path, nullptr, u"a/", u"b", nullptr);
  EXPECT_EQ(u"a/b", std::u16string(path));
}

}  // namespace
