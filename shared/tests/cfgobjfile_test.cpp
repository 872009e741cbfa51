// The config-object file: byte-exact files, malformed input, and the tree operations.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "cfgobjfile.h"
#include "wintest/test_root.h"

namespace {

using namespace std::string_literals;

class CfgObjFileTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(root_.HostPath("data")); }
  void Write(const std::string &bytes) {
    std::ofstream(root_.HostPath("data/f.dat"), std::ios::binary) << bytes;
  }
  std::string Read() {
    std::ifstream in(root_.HostPath("data/f.dat"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static constexpr LPCWSTR kPath = TEXT("C:\\data\\f.dat");
  wintest::TestRoot root_;
};

TEST_F(CfgObjFileTest, DefaultFileIsWrittenByteForByte) {
  ASSERT_TRUE(CfgFile_CreateDefault(kPath, "1.0.0"));
  EXPECT_EQ("<object:cfgobj,type:null,len:0,childobjs:1>\n"
            "<object:version,type:string,len:6,childobjs:0>1.0.0\0<endobj>\n"
            "<endobj>\n"s,
            Read());
  // The version keeps 19 bytes and its NUL.
  ASSERT_TRUE(CfgFile_CreateDefault(kPath, "0123456789abcdefghijKLMN"));
  EXPECT_EQ("<object:cfgobj,type:null,len:0,childobjs:1>\n"
            "<object:version,type:string,len:20,childobjs:0>0123456789abcdefghi\0<endobj>\n"
            "<endobj>\n"s,
            Read());
  EXPECT_FALSE(std::filesystem::exists(root_.HostPath("data/f.dat.new")));
}

TEST_F(CfgObjFileTest, MissingFileIsCreatedAsTheDefault) {
  CfgObjFile *file = CfgFile_Load(kPath, "2.5");
  ASSERT_NE(nullptr, file);
  CfgFileHlper h;
  CfgObj *version = h.GetObj(file->root, TEXT("version"), true);
  ASSERT_NE(nullptr, version);
  EXPECT_EQ(4, version->len);
  EXPECT_STREQ("2.5", reinterpret_cast<char *>(version->payload));
  CfgFile_Free(file);
  // A folder that does not exist: no default file, no tree.
  EXPECT_EQ(nullptr, CfgFile_Load(TEXT("C:\\nowhere\\f.dat"), "2.5"));
}

TEST_F(CfgObjFileTest, HandWrittenFileLoadsAndSavesBack) {
  // Garbage after a header, a payload holding an end tag, a name with '>' and one made only of
  // commas, a wrong child count, a missing last end tag.
  const std::string payload = "ab<endobj>\ncd"s;
  Write("<object:cfgobj,type:null,len:0,childobjs:7>\nGARBAGE\r\n"
        "<object:a>b,type:null,len:0,childobjs:1>\n"
        "<object:,,,type:binary,len:" + std::to_string(payload.size()) + ",childobjs:0>" + payload +
        "<endobj>\n"
        "<endobj>\n"
        "<object:empty,type:string,len:0,childobjs:0>\n<endobj>\n");
  CfgObjFile *file = CfgFile_Load(kPath, "x");
  ASSERT_NE(nullptr, file);
  CfgObj *root = file->root;
  EXPECT_STREQ("cfgobj", root->name);
  ASSERT_EQ(2u, root->children.size());
  EXPECT_EQ(2, root->childobjs);
  CfgObj *a = root->children[0];
  EXPECT_STREQ("a>b", a->name);
  EXPECT_EQ(root, a->parent);
  ASSERT_EQ(1u, a->children.size());
  CfgObj *commas = a->children[0];
  EXPECT_STREQ(",,", commas->name);
  EXPECT_STREQ("binary", commas->type);
  ASSERT_EQ(static_cast<int>(payload.size()), commas->len);
  EXPECT_EQ(payload, std::string(reinterpret_cast<char *>(commas->payload), payload.size()));
  EXPECT_STREQ("empty", root->children[1]->name);

  ASSERT_TRUE(CfgFile_Save(file));
  CfgFile_Free(file);
  EXPECT_EQ("<object:cfgobj,type:null,len:0,childobjs:2>\n"
            "<object:a>b,type:null,len:0,childobjs:1>\n"
            "<object:,,,type:binary,len:13,childobjs:0>ab<endobj>\ncd<endobj>\n"
            "<endobj>\n"
            "<object:empty,type:string,len:0,childobjs:0>\n<endobj>\n"
            "<endobj>\n"s,
            Read());
}

TEST_F(CfgObjFileTest, MalformedFilesFailToLoad) {
  static const struct {
    const char *name;
    std::string bytes;
  } cases[] = {
      {"tag over 255 bytes", "<object:" + std::string(250, 'n') + ",type:null,len:0,childobjs:0>\n<endobj>\n"},
      {"value over 127 bytes", "<object:" + std::string(128, 'n') + ",type:null,len:0,childobjs:0>\n"},
      {"header not starting with object", "<thing:a,type:null,len:0,childobjs:0>\n"},
      {"header missing a ':'", "<object:a,type:null,len0,childobjs:0>\n"},
      {"header missing a ','", "<object:a type:null len:0 childobjs:0>\n"},
      {"len not a number", "<object:a,type:null,len:x1,childobjs:0>\n"},
      {"len beyond the file", "<object:a,type:binary,len:100,childobjs:0>abc<endobj>\n"},
      {"len at INT_MAX", "<object:a,type:binary,len:2147483647,childobjs:0>abc<endobj>\n"},
      {"len beyond int", "<object:a,type:binary,len:99999999999,childobjs:0>abc<endobj>\n"},
      {"second header broken", "<object:r,type:null,len:0,childobjs:1>\n<object:c,type:null,len:0,childobjs>\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.bytes);
    CfgObjFile *file = CfgFile_Load(kPath, "x");
    EXPECT_EQ(nullptr, file);
    CfgFile_Free(file);
  }
  // Missing end tags are no error.
  Write("<object:r,type:null,len:0,childobjs:1>\n<object:c,type:binary,len:2,childobjs:0>xy");
  CfgObjFile *file = CfgFile_Load(kPath, "x");
  ASSERT_NE(nullptr, file);
  ASSERT_EQ(1u, file->root->children.size());
  EXPECT_EQ('y', file->root->children[0]->payload[1]);
  CfgFile_Free(file);
}

TEST_F(CfgObjFileTest, TreeOperations) {
  ASSERT_TRUE(CfgFile_CreateDefault(kPath, "1"));
  CfgObjFile *file = CfgFile_Load(kPath, "1");
  ASSERT_NE(nullptr, file);
  CfgFileHlper h;
  CfgObj *root = file->root;
  CfgObj *list = h.AddObj(root, TEXT("list"), "null", nullptr, 0);
  ASSERT_NE(nullptr, list);
  EXPECT_EQ(2, root->childobjs);
  CfgObj *first = h.AddObj(list, TEXT("dup"), "binary", "one", 3);
  CfgObj *second = h.AddObj(list, TEXT("dup"), "binary", "two", 3);
  CfgObj *deep = h.AddObj(second, TEXT("deep"), "null", nullptr, 0);
  ASSERT_TRUE(first && second && deep);
  EXPECT_EQ(first, h.GetObj(list, TEXT("dup"), true));
  EXPECT_EQ(nullptr, h.GetObj(root, TEXT("deep"), true));
  EXPECT_EQ(deep, h.GetObj(root, TEXT("deep"), false));
  EXPECT_EQ(list, h.GetObj(list, TEXT("list"), false));  // the node itself
  EXPECT_EQ(nullptr, h.GetObj(list, TEXT("list"), true));

  EXPECT_TRUE(h.DelObj(list, TEXT("dup"), true));
  ASSERT_EQ(1u, list->children.size());
  EXPECT_EQ(second, list->children[0]);
  EXPECT_EQ(1, list->childobjs);
  EXPECT_TRUE(h.DelObj(root, deep, false));
  EXPECT_EQ(0, second->childobjs);
  EXPECT_FALSE(h.DelObj(root, TEXT("deep"), false));

  // 127 UTF-8 bytes fit, 128 do not (two-byte characters count twice).
  std::basic_string<WCHAR> fits(125, 'a'), tooLong(63, u'\u00e9');
  fits += u"\u00e9";
  tooLong += u"a\u00e9";
  EXPECT_NE(nullptr, h.AddObj(root, fits.c_str(), "null", nullptr, 0));
  EXPECT_EQ(nullptr, h.AddObj(root, tooLong.c_str(), "null", nullptr, 0));
  EXPECT_EQ(nullptr, h.GetObj(root, tooLong.c_str(), false));
  // Names the loader could not read back.
  for (LPCWSTR bad : {TEXT("A,B"), TEXT("x endobj> y"), TEXT("childobjs>")}) EXPECT_EQ(nullptr, h.AddObj(root, bad, "null", nullptr, 0));
  EXPECT_NE(nullptr, h.AddObj(root, TEXT("<a>"), "null", nullptr, 0));

  WCHAR names[8][128];
  ASSERT_EQ(2, h.GetChildNames(root, names, 2));
  EXPECT_EQ(std::basic_string<WCHAR>(TEXT("version")), names[0]);
  EXPECT_EQ(std::basic_string<WCHAR>(TEXT("list")), names[1]);
  EXPECT_EQ(4, h.GetChildNames(root, names, 8));

  // What was saved loads back as the same tree.
  ASSERT_TRUE(CfgFile_Save(file));
  std::string saved = Read();
  CfgFile_Free(file);
  file = CfgFile_Load(kPath, "1");
  ASSERT_NE(nullptr, file);
  CfgObj *two = h.GetObj(file->root, TEXT("dup"), false);
  ASSERT_NE(nullptr, two);
  EXPECT_EQ("two", std::string(reinterpret_cast<char *>(two->payload), 3));
  EXPECT_NE(nullptr, h.GetObj(file->root, fits.c_str(), true));
  EXPECT_NE(nullptr, h.GetObj(file->root, TEXT("<a>"), true));
  ASSERT_TRUE(CfgFile_Save(file));
  EXPECT_EQ(saved, Read());
  CfgFile_Free(file);
}

TEST_F(CfgObjFileTest, SaveReportsAFailedWriteAndKeepsTheOldFile) {
  ASSERT_TRUE(CfgFile_CreateDefault(kPath, "1"));
  std::string before = Read();
  CfgObjFile *file = CfgFile_Load(kPath, "1");
  ASSERT_NE(nullptr, file);
  CfgFileHlper h;
  ASSERT_NE(nullptr, h.AddObj(file->root, TEXT("n"), "null", nullptr, 0));
  // The temporary file cannot be made: a folder of its name is in the way.
  std::filesystem::create_directories(root_.HostPath("data/f.dat.new"));
  EXPECT_FALSE(CfgFile_Save(file));
  EXPECT_EQ(before, Read());
  std::filesystem::remove(root_.HostPath("data/f.dat.new"));
  EXPECT_TRUE(CfgFile_Save(file));
  EXPECT_NE(before, Read());
  lstrcpynW(file->path, TEXT("C:\\nowhere\\f.dat"), MAX_PATH);
  EXPECT_FALSE(CfgFile_Save(file));
  CfgFile_Free(file);
}

}  // namespace
