// InitializeSecurityDescriptor and SetSecurityDescriptorDacl on absolute descriptors.
#include <gtest/gtest.h>

#include <cstring>

#include "windows.h"

namespace {

TEST(SecurityDescriptorTest, InitializeAndSetDacl) {
  SECURITY_DESCRIPTOR sd;
  std::memset(&sd, 0xCC, sizeof sd);
  ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
  EXPECT_EQ(SECURITY_DESCRIPTOR_REVISION, sd.Revision);
  EXPECT_EQ(0, sd.Control);
  EXPECT_EQ(nullptr, sd.Owner);
  EXPECT_EQ(nullptr, sd.Dacl);

  ACL acl = {ACL_REVISION, 0, sizeof(ACL), 0, 0};
  static const struct {
    const char *name;
    BOOL present;
    PACL dacl;
    BOOL defaulted;
    WORD control;
  } cases[] = {
      {"NULL DACL", TRUE, nullptr, FALSE, SE_DACL_PRESENT},
      {"defaulted DACL", TRUE, &acl, TRUE, SE_DACL_PRESENT | SE_DACL_DEFAULTED},
      {"explicit DACL", TRUE, &acl, FALSE, SE_DACL_PRESENT},
      {"no DACL", FALSE, &acl, TRUE, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0xdeadbeef);
    EXPECT_TRUE(SetSecurityDescriptorDacl(&sd, c.present, c.dacl, c.defaulted));
    EXPECT_EQ(0xdeadbeefu, GetLastError());
    EXPECT_EQ(c.control, sd.Control);
    EXPECT_EQ(c.present ? c.dacl : nullptr, sd.Dacl);
  }
}

TEST(SecurityDescriptorTest, Failures) {
  SECURITY_DESCRIPTOR sd;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(InitializeSecurityDescriptor(&sd, 2));
  EXPECT_EQ(static_cast<DWORD>(ERROR_UNKNOWN_REVISION), GetLastError());
  std::memset(&sd, 0, sizeof sd);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(SetSecurityDescriptorDacl(&sd, TRUE, nullptr, FALSE));  // never initialised
  EXPECT_EQ(static_cast<DWORD>(ERROR_UNKNOWN_REVISION), GetLastError());
  ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
  sd.Control = SE_SELF_RELATIVE;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(SetSecurityDescriptorDacl(&sd, TRUE, nullptr, FALSE));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_SECURITY_DESCR), GetLastError());
}

}  // namespace
