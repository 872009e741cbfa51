// Security descriptors (absolute and from SDDL text), SIDs and DACLs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sddl.h"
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

// A SID's text form, as the tests write them.
std::string SidText(const BYTE *sid) {
  uint64_t authority = 0;
  for (int i = 2; i < 8; ++i) authority = authority << 8 | sid[i];
  std::string text = "S-" + std::to_string(sid[0]) + "-" + std::to_string(authority);
  for (int i = 0; i < sid[1]; ++i) {
    DWORD sub;
    std::memcpy(&sub, sid + 8 + 4 * i, 4);
    text += "-" + std::to_string(sub);
  }
  return text;
}

struct AceSeen {
  int type, flags;
  DWORD mask;
  std::string sid;
  bool operator==(const AceSeen &o) const {
    return type == o.type && flags == o.flags && mask == o.mask && sid == o.sid;
  }
};

std::vector<AceSeen> AcesOf(const ACL *acl) {
  std::vector<AceSeen> out;
  const BYTE *p = reinterpret_cast<const BYTE *>(acl) + sizeof(ACL);
  for (WORD i = 0; i < acl->AceCount; ++i) {
    ACE_HEADER h;
    std::memcpy(&h, p, sizeof h);
    DWORD mask;
    std::memcpy(&mask, p + 4, 4);
    out.push_back({h.AceType, h.AceFlags, mask, SidText(p + 8)});
    p += h.AceSize;
  }
  return out;
}

TEST(SecurityDescriptorTest, FromSddlText) {
  static const struct {
    const char16_t *text;
    WORD control;  // besides SE_SELF_RELATIVE
    bool nullDacl;
    std::vector<AceSeen> aces;
    const char *owner = "", *group = "";
  } cases[] = {
      {u"D:(A;;0x00120000;;;WD)(A;;GA;;;OW)",
       SE_DACL_PRESENT,
       false,
       {{0, 0, 0x00120000, "S-1-1-0"}, {0, 0, GENERIC_ALL, "S-1-3-4"}}},
      {u"O:BAG:SYD:P(D;OICI;GRGW;;;AU)(A;ID;RCSDWDWO;;;S-1-5-21-1-2-3-1001)",
       SE_DACL_PRESENT | SE_DACL_PROTECTED,
       false,
       {{1, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, GENERIC_READ | GENERIC_WRITE, "S-1-5-11"},
        {0, INHERITED_ACE, READ_CONTROL | DELETE | WRITE_DAC | WRITE_OWNER, "S-1-5-21-1-2-3-1001"}},
       "S-1-5-32-544",
       "S-1-5-18"},
      {u"D:", SE_DACL_PRESENT, false, {}},
      {u"D:NO_ACCESS_CONTROL", SE_DACL_PRESENT, true, {}},
      {u"O:SY", 0, false, {}, "S-1-5-18"},
      {u" D: ( A ; ; GX ; ; ; BU ) ", SE_DACL_PRESENT, false, {{0, 0, GENERIC_EXECUTE, "S-1-5-32-545"}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    PSECURITY_DESCRIPTOR sd = nullptr;
    ULONG size = 0;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(c.text, SDDL_REVISION_1, &sd, &size));
    SECURITY_DESCRIPTOR_RELATIVE rel;
    std::memcpy(&rel, sd, sizeof rel);
    EXPECT_EQ(SECURITY_DESCRIPTOR_REVISION, rel.Revision);
    EXPECT_EQ(SE_SELF_RELATIVE | c.control, rel.Control);
    BOOL present = FALSE, defaulted = TRUE;
    PACL dacl = reinterpret_cast<PACL>(1);
    ASSERT_TRUE(GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted));
    EXPECT_EQ((c.control & SE_DACL_PRESENT) != 0, present != 0);
    EXPECT_FALSE(defaulted);
    if (present && !c.nullDacl) {
      ASSERT_NE(nullptr, dacl);
      EXPECT_EQ(ACL_REVISION, dacl->AclRevision);
      EXPECT_EQ(size, rel.Dacl + dacl->AclSize);  // the DACL comes last
      EXPECT_EQ(c.aces, AcesOf(dacl));
    } else {
      EXPECT_EQ(nullptr, dacl);
    }
    EXPECT_EQ(c.owner, rel.Owner ? SidText(static_cast<BYTE *>(sd) + rel.Owner) : "");
    EXPECT_EQ(c.group, rel.Group ? SidText(static_cast<BYTE *>(sd) + rel.Group) : "");
    LocalFree(sd);
  }
}

TEST(SecurityDescriptorTest, MalformedSddlIsRefused) {
  static const char16_t *const cases[] = {
      u"D:(A;;GA;;;XX)",        // unknown alias
      u"D:(A;;GA;;WD)",         // five fields
      u"D:(Q;;GA;;;WD)",        // unknown entry type
      u"D:(A;;ZZ;;;WD)",        // unknown right
      u"D:(A;;0x1G;;;WD)",      // not hex
      u"D:(A;;0x123456789;;;WD)",
      u"D:(A;XY;GA;;;WD)",      // unknown flag
      u"D:(A;;GA;guid;;WD)",    // object entries are not offered
      u"D:(A;;GA;;;WD",         // unclosed
      u"D:(A;;GA;;;S-1-5-99999999999)",
      u"D:(A;;GA;;;S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16)",
      u"D:(A;;GA;;;S-1)",
      u"S:(AU;SA;GA;;;WD)",     // no SACL here
      u"D:D:",
      u"X:WD",
      u"O:",
      u"D:NO_ACCESS_CONTROL(A;;GA;;;WD)",
  };
  for (const char16_t *text : cases) {
    SCOPED_TRACE(std::string(text, text + std::char_traits<char16_t>::length(text)));
    PSECURITY_DESCRIPTOR sd = reinterpret_cast<PSECURITY_DESCRIPTOR>(1);
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(ConvertStringSecurityDescriptorToSecurityDescriptorW(text, SDDL_REVISION_1, &sd, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  }
  PSECURITY_DESCRIPTOR sd = nullptr;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(ConvertStringSecurityDescriptorToSecurityDescriptorW(u"D:", 2, &sd, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_UNKNOWN_REVISION), GetLastError());
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(ConvertStringSecurityDescriptorToSecurityDescriptorW(nullptr, SDDL_REVISION_1, &sd, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST(SecurityDescriptorTest, BuildsDaclsFromSids) {
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID everyone = nullptr, users = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS, 0, 0, 0, 0, 0, 0,
                                       &users));
  EXPECT_EQ("S-1-1-0", SidText(static_cast<BYTE *>(everyone)));
  EXPECT_EQ(12u, GetLengthSid(everyone));
  EXPECT_EQ(16u, GetLengthSid(users));
  EXPECT_TRUE(IsValidSid(users));
  EXPECT_FALSE(EqualSid(everyone, users));
  EXPECT_TRUE(EqualSid(everyone, everyone));
  BYTE bad[12] = {2, 1};
  EXPECT_FALSE(IsValidSid(bad));
  EXPECT_EQ(0u, GetLengthSid(bad));

  // Room for the header and one entry of each SID.
  alignas(4) BYTE buffer[sizeof(ACL) + 8 + 12 + 8 + 16];
  PACL acl = reinterpret_cast<PACL>(buffer);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(InitializeAcl(acl, 4, ACL_REVISION));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  ASSERT_TRUE(InitializeAcl(acl, sizeof buffer, ACL_REVISION));
  EXPECT_TRUE(AddAccessDeniedAce(acl, ACL_REVISION, SYNCHRONIZE, everyone));
  EXPECT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_READ, users));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_READ, everyone));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ALLOTTED_SPACE_EXCEEDED), GetLastError());
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_READ, bad));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_SID), GetLastError());
  EXPECT_EQ((std::vector<AceSeen>{{1, 0, SYNCHRONIZE, "S-1-1-0"}, {0, 0, GENERIC_READ, "S-1-5-32-545"}}), AcesOf(acl));

  SECURITY_DESCRIPTOR sd;
  ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE));
  BOOL present = FALSE, defaulted = TRUE;
  PACL got = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(&sd, &present, &got, &defaulted));
  EXPECT_TRUE(present);
  EXPECT_FALSE(defaulted);
  EXPECT_EQ(acl, got);
  FreeSid(everyone);
  FreeSid(users);
}

}  // namespace
